// The scan-progress dialog and the repeat countdown, offscreen, with modal
// boxes answered by ModalAnswerer.
#include "scandelay.h"
#include "scanprogress.h"
#include "scanstate.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

namespace {

// The status box is one object reused for every status: answer whatever
// modal box is up next and record what it showed.
struct Seen
{
    QString title;
    QString text;
};

// Call this before the code that opens the box: a modal box blocks its caller, and the timer then
// fires from the box's own event loop. seen must outlive the timer, which polls until a box
// appears.
void answerNextBox(QList<Seen> *seen, std::function<void()> before = {})
{
    auto *poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, seen, before] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // The active modal widget can also be the dialog under test; the cast then gives null and
        // the next tick tries again.
        if (!box || !box->isVisible())
            return;
        // Stopped first, so a nested event loop started by before cannot fire this poll again.
        // deleteLater keeps the timer and the lambda's captures alive until the lambda has
        // returned.
        poll->stop();
        poll->deleteLater();
        seen->append({box->windowTitle(), box->text()});
        if (before)
            before();
        box->accept();
    });
    poll->start();
}

} // namespace

class TestScanDialogs : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { Q_INIT_RESOURCE(picture); }
    void statusMessages();
    void secondStatusIsDropped();
    void jobView();
    void creepTimer();
    void delayOffOrCancelled();
    void delayCountsDown();
    void delayCancelButton();
    void delayCloseOrEscapeStopsTimer();
};

void TestScanDialogs::statusMessages()
{
    ScanProgress dlg;
    // The calls are stored rather than made here, so that the loop can arm a poller ahead of each
    // one.
    const QList<QPair<std::function<void()>, QString>> table{
        {[&] { dlg.solt_sane_status_unsupported(); }, "操作不支持"},
        {[&] { dlg.solt_sane_status_cancelled(); }, "操作被取消"},
        {[&] { dlg.solt_sane_status_device_busy(); }, "设备忙,稍后再试"},
        {[&] { dlg.solt_sane_status_inval(); }, "数据是无效的"},
        {[&] { dlg.solt_sane_status_eof(); }, "没有可用数据"},
        {[&] { dlg.solt_sane_status_jammed(); }, "自动进稿器卡纸"},
        {[&] { dlg.solt_sane_status_no_docs(); }, "自动进稿器无纸"},
        {[&] { dlg.solt_sane_status_cover_open(); }, "扫描仪盖打开"},
        {[&] { dlg.solt_sane_status_io_error(); }, "数据通信异常，请重新扫描"},
        {[&] { dlg.solt_sane_status_no_mem(); }, "内存出错"},
        {[&] { dlg.solt_sane_status_access_denied(); }, "访问资源一直不存在"},
        {[&] { dlg.solt_sane_status_length_detection(); }, "纸张大小错误"},
        {[&] { dlg.solt_sane_status_unknowen_error(42); }, "未知的错误,错误码:42"},
        {[&] { dlg.solt_invalid_path(); }, "无效路径或没有写入权限，请重新选择文件保存路径"},
    };
    for (const auto &row : table) {
        QList<Seen> seen;
        answerNextBox(&seen);
        // Shown first, as otherwise the isHidden() check below could pass without the status call
        // having hidden anything.
        dlg.show();
        row.first();
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen.first().title, QStringLiteral("提示"));
        QCOMPARE(seen.first().text, row.second);
        // The invalid-path row is exempt from the hidden check and is recognised by its text, so a
        // change to that message in the table has to be repeated here.
        if (row.second != QStringLiteral("无效路径或没有写入权限，请重新选择文件保存路径"))
            QVERIFY(dlg.isHidden());
    }
}

void TestScanDialogs::secondStatusIsDropped()
{
    ScanProgress dlg;
    QList<Seen> seen;
    bool returned = false;
    // The second status is raised inside the first box's event loop. The poller has already
    // stopped, so a second modal box would find nobody to answer it and the test would hang.
    answerNextBox(&seen, [&] {
        dlg.solt_sane_status_jammed(); // a box is open: returns at once
        returned = true;
    });
    dlg.solt_sane_status_no_docs();
    QVERIFY(returned);
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen.first().text, QStringLiteral("自动进稿器无纸"));
    // The next status after the box closed is shown again.
    answerNextBox(&seen);
    dlg.solt_sane_status_jammed();
    QCOMPARE(seen.size(), 2);
    QCOMPARE(seen.last().text, QStringLiteral("自动进稿器卡纸"));
}

void TestScanDialogs::jobView()
{
    ScanProgress dlg;
    QVERIFY(QFile::exists(":/tessaro/picture/tessaro/tessaro.ico"));
    QCOMPARE(dlg.windowTitle(), QStringLiteral("提示"));
    QCOMPARE(dlg.size(), QSize(367, 241));
    auto *label2 = dlg.findChild<QLabel *>("label_2");
    auto *label3 = dlg.findChild<QLabel *>("label_3");
    auto *bar = dlg.findChild<QProgressBar *>("progressBar");
    QVERIFY(label2 && label3 && bar);

    // Starts as true so that the check after the loop fails if the lambda never reached close().
    bool closedDuringJob = true;
    // Arrives inside the modal loop, like the worker's queued signals.
    QTimer::singleShot(0, &dlg, [&] {
        dlg.set_scanProgress(2, 1);
        dlg.solt_scanNum(1);
        QCOMPARE(label3->text(), QStringLiteral("2"));
        QCOMPARE(label2->text(), QStringLiteral("1"));
        QVERIFY(dlg.findChild<QPushButton *>("pushButton_2")->isHidden());
        QVERIFY(dlg.findChild<QPushButton *>("pushButton")->isHidden());
        // close() returns false when the dialog refuses the close event, as it must while a job
        // runs.
        closedDuringJob = dlg.close();
        QVERIFY(dlg.isVisible());
        dlg.test_view_progress(false);
    });
    QElapsedTimer clock;
    clock.start();
    // Blocks in the modal loop until the lambda has ended the job. The call must last at least
    // 1000 ms although the lambda ends the job almost at once.
    dlg.test_view_progress(true);
    QVERIFY(clock.elapsed() >= 1000);
    QVERIFY(!closedDuringJob);
    QVERIFY(dlg.isHidden());
    QCOMPARE(bar->value(), 100);
    // isHidden() reads the label's own state; isVisible() would be false for both labels now that
    // the dialog itself is hidden.
    QVERIFY(!dlg.findChild<QLabel *>("scanend")->isHidden());
    QVERIFY(dlg.findChild<QLabel *>("scanning")->isHidden());
    dlg.show();
    QVERIFY(dlg.close());

    // The hidden cancel button still sets the request.
    cancel_scan = false;
    dlg.findChild<QPushButton *>("pushButton_2")->click();
    QVERIFY(cancel_scan);
    cancel_scan = false;
}

void TestScanDialogs::creepTimer()
{
    ScanProgress dlg;
    auto *bar = dlg.findChild<QProgressBar *>("progressBar");
    dlg.set_scanProgress(3, 1);
    QList<int> seen;
    // Ticks are made by direct calls, so the sequence does not depend on real time.
    for (int k = 0; k < 22; ++k) {
        dlg.timerDone();
        seen << bar->value();
    }
    // Ten ticks go from 5 to 41 in steps of 4, seven more reach 97 in steps of 8, and the last
    // five stay at 97, since another 8 would pass 100.
    const QList<int> expected{5, 9, 13, 17, 21, 25, 29, 33, 37, 41, 49, 57, 65, 73, 81, 89, 97, 97, 97, 97, 97, 97};
    QCOMPARE(seen, expected);
    // A negative first argument leaves the shown number alone, so the 3 set earlier remains.
    dlg.set_scanProgress(-1, 100);
    QCOMPARE(dlg.findChild<QLabel *>("label_3")->text(), QStringLiteral("3"));
    // With 0 as the second argument a tick must leave the bar at 0 instead of creeping on.
    dlg.set_scanProgress(4, 0);
    dlg.timerDone();
    QCOMPARE(bar->value(), 0);
}

void TestScanDialogs::delayOffOrCancelled()
{
    scanDelay dlg;
    QSignalSpy spy(&dlg, &scanDelay::start_delayScan);
    dlg.setDelayScanConfig(false, 1);
    dlg.startDelayTime(false);
    dlg.setDelayScanConfig(true, 1);
    dlg.startDelayTime(true);
    // Longer than the configured 1 second, so a countdown started by either call would have
    // signalled by now.
    QTest::qWait(1300);
    QCOMPARE(spy.count(), 0);
    QVERIFY(dlg.isHidden());
}

void TestScanDialogs::delayCountsDown()
{
    QWidget parent;
    auto *dlg = new scanDelay(&parent);
    QCOMPARE(dlg->windowTitle(), QStringLiteral("延时扫描"));
    QSignalSpy spy(dlg, &scanDelay::start_delayScan);
    dlg->setDelayScanConfig(true, 1);
    auto *label = dlg->findChild<QLabel *>("label_remain");
    QCOMPARE(label->text(), QStringLiteral("1秒"));
    QElapsedTimer clock;
    clock.start();
    // Returns when the countdown has ended, so the signal is already counted on the next lines
    // without a further wait.
    dlg->startDelayTime(false);
    const qint64 ms = clock.elapsed();
    QCOMPARE(spy.count(), 1);
    QVERIFY2(ms >= 1050 && ms < 2500, qPrintable(QString::number(ms)));
    QCOMPARE(label->text(), QStringLiteral("0秒"));
    QVERIFY(dlg->isHidden());
}

void TestScanDialogs::delayCancelButton()
{
    scanDelay dlg;
    QSignalSpy spy(&dlg, &scanDelay::start_delayScan);
    dlg.setDelayScanConfig(true, 3);
    QTimer::singleShot(300, &dlg, [&] { dlg.findChild<QPushButton *>("cancel")->click(); });
    dlg.startDelayTime(false);
    QVERIFY(dlg.isHidden());
    // The series is over until the next job start configures it again.
    dlg.startDelayTime(false);
    // Outlasts the full 3 seconds, so a countdown restarted by the second call would show up in
    // the spy.
    QTest::qWait(3500);
    QCOMPARE(spy.count(), 0);
}

void TestScanDialogs::delayCloseOrEscapeStopsTimer()
{
    scanDelay dlg;
    QSignalSpy spy(&dlg, &scanDelay::start_delayScan);
    dlg.setDelayScanConfig(true, 1);
    QTimer::singleShot(200, &dlg, [&] { dlg.close(); });
    dlg.startDelayTime(false);
    // The close came 200 ms into a 1 second countdown; a timer still running would fire within
    // this wait.
    QTest::qWait(1500);
    QCOMPARE(spy.count(), 0);

    // Escape is a close, not a hide.
    dlg.setDelayScanConfig(true, 1);
    QTimer::singleShot(200, &dlg, [&] { QTest::keyClick(&dlg, Qt::Key_Escape); });
    dlg.startDelayTime(false);
    QVERIFY(dlg.isHidden());
    QTest::qWait(1500);
    QCOMPARE(spy.count(), 0);

    // A countdown left open is ended by the next job start's configuration.
    dlg.setDelayScanConfig(true, 1);
    QTimer::singleShot(200, &dlg, [&] {
        dlg.hide(); // the modal loop ends, the timer would run on
        dlg.setDelayScanConfig(true, 1);
    });
    // No start follows the configuration made inside the lambda, so a signal could come only from
    // the old countdown.
    dlg.startDelayTime(false);
    QTest::qWait(1500);
    QCOMPARE(spy.count(), 0);
}

QTEST_MAIN(TestScanDialogs)
#include "tst_scandialogs.moc"
