// A scan job from the main window's scan action to the thumbnails, through
// the real libsane and the project's fake scanner. One window per process.
#include "csaveimagethread.h"
#include "cscanthread.h"
#include "mainwindowaccess.h"
#include "modalanswerer.h"
#include "pagecatalogue.h"
#include "sanesandbox.h"
#include "scanstate.h"
#include "setparam.h"
#include "tessaroglobals.h"
#include "tessaromainwindow.h"
#include "ui_tessaromainwindow.h"

#include <QDir>
#include <QElapsedTimer>
#include <QtTest>

#include <sane/sane.h>
#include <sqlite3.h>

// Runs whole scan jobs through a real main window, with a sandbox supplying the scanner and
// recording the calls that reach it. Each test sets up the sandbox, then libsane, then the window,
// and triggers the scan action. Results are read from the page list, the catalogue and the
// sandbox's records. The open scanner is the global device, which the tests and the window share,
// so its value after closing shows whether the window released it.
class TestScanJob : public QObject
{
    Q_OBJECT
private slots:
    void feederJobEndToEnd();
    void failedReopenStartsNothing();
    void closeWithStuckWorkerKeepsDevice();
    void catalogueUnavailableShowsError();

private:
    void closeWindow(TessaroMainwindow *window);
};

// close() blocks in a question, so the answer is queued first. The question depends on the list:
// with pages present the button is 不删除, with an empty list it is Yes.
void TestScanJob::closeWindow(TessaroMainwindow *window)
{
    ModalAnswerer answerer;
    TessaroMainwindow::TestAccess in(window);
    answerer.press(in.ui->listWidget->count() > 0 ? "不删除" : "Yes");
    QVERIFY(window->close());
}

void TestScanJob::feederJobEndToEnd()
{
    Q_INIT_RESOURCE(picture);
    SaneSandbox sandbox({"fakescan"}, "device docscan | Pellion | DemoScan 100 | sheetfed scanner\nfeeder 3\n");
    sane_init(nullptr, nullptr);
    // The test opens the scanner itself and leaves the handle in the global; at the end the window
    // is expected to have closed it and reset the pointer to null.
    QCOMPARE(sane_open("fakescan:docscan", &device), SANE_STATUS_GOOD);

    auto *window = new TessaroMainwindow;
    TessaroMainwindow::TestAccess in(window);
    window->show();
    window->getsetparam()->opendevice("fakescan:docscan", "DemoScan 100");
    window->curdeviceinfo("fakescan:docscan", "DemoScan 100");

    QStringList announced;
    // With this as context object, the lambda runs in the test's thread even if the signal comes
    // from another one, so the list needs no lock.
    connect(in.m_saveImageThread, &CSaveImageThread::scanAPage, this,
            [&announced](int index, QString file, bool first) {
                announced << QString("%1 %2 %3").arg(index).arg(QFileInfo(file).suffix()).arg(first);
            });

    in.ui->scan_action->trigger();
    // The trigger does not wait for the pages, so the list is polled. The third entry does not yet
    // prove that the worker has finished, hence the separate wait for idle.
    QTRY_COMPARE_WITH_TIMEOUT(in.ui->listWidget->count(), 3, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(in.m_scanThread->isIdle(), 10000);

    // The last number is the first-page flag, set for page 1 and clear for the two after it.
    QCOMPARE(announced, QStringList({"1 jpg 1", "2 jpg 0", "3 jpg 0"}));
    QList<CatalogueRow> rows;
    PageCatalogue catalogue;
    QVERIFY(catalogue.open() && catalogue.allRows(&rows));
    QCOMPARE(rows.size(), 3);
    // Catalogue ids start at 1 and list rows at 0: row 0 carries id 1 and the label 00001.
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(rows.at(i).id, i + 1);
        QVERIFY(QFile::exists(rows.at(i).filename));
        QCOMPARE(in.ui->listWidget->item(i)->toolTip(), rows.at(i).filename);
        QCOMPARE(in.ui->listWidget->item(i)->text(), QString::asprintf("%05d", i + 1));
    }
    const QStringList log = sandbox.userLogLines();
    QCOMPARE(log.size(), 3);
    for (int i = 0; i < 3; ++i)
        QVERIFY(log.at(i).endsWith("扫描件：" + rows.at(i).filename + "      状态：已保存"));
    // The first page stays the shown one although two more arrived after it.
    QCOMPARE(in.itemname, rows.at(0).filename);
    // A lower bound, because a job may start once more to learn that the feeder is empty.
    QVERIFY(sandbox.calls().filter(QRegularExpression("^start ")).size() >= 3);

    closeWindow(window);
    QVERIFY(device == nullptr);
}

void TestScanJob::failedReopenStartsNothing()
{
    Q_INIT_RESOURCE(picture);
    // With no backend configured, the scanner that the window is told about below cannot be
    // opened.
    SaneSandbox sandbox({});
    sane_init(nullptr, nullptr);
    auto *window = new TessaroMainwindow;
    TessaroMainwindow::TestAccess in(window);
    window->show();
    window->curdeviceinfo("fakescan:docscan", "DemoScan 100");
    current_model = "DemoScan 100";

    {
        // The block ends this answerer before closeWindow brings its own for the next question.
        ModalAnswerer answerer;
        answerer.press("OK");
        in.ui->scan_action->trigger();
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen().at(0).title, QString("提示"));
        QCOMPARE(answerer.seen().at(0).text, QString("没有可用的扫描仪，请连接扫描仪！！！"));
    }
    QVERIFY(in.m_scanThread->isIdle());
    // Neither an option nor a scan start may reach a backend after the refusal.
    QVERIFY(sandbox.calls().filter(QRegularExpression("^(set|start) ")).isEmpty());

    closeWindow(window);
}

void TestScanJob::closeWithStuckWorkerKeepsDevice()
{
    Q_INIT_RESOURCE(picture);
    SaneSandbox sandbox({"fakescan"}, "device docscan | Pellion | DemoScan 100 | sheetfed scanner\nfeeder 3\n");
    sane_init(nullptr, nullptr);
    QCOMPARE(sane_open("fakescan:docscan", &device), SANE_STATUS_GOOD);
    auto *window = new TessaroMainwindow;
    TessaroMainwindow::TestAccess in(window);
    window->show();
    window->getsetparam()->opendevice("fakescan:docscan", "DemoScan 100");
    window->curdeviceinfo("fakescan:docscan", "DemoScan 100");

    // Another program holds the catalogue: the job's first step waits on it
    // for the whole busy timeout.
    PageCatalogue::ensureFolder();
    {
        // The table is made and the block left before the lock is taken, so the lock meets an
        // existing database.
        PageCatalogue catalogue;
        QVERIFY(catalogue.open() && catalogue.createTable());
    }
    sqlite3 *db = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(PageCatalogue::filePath()).constData(), &db), SQLITE_OK);
    // EXCLUSIVE takes the lock at once; a plain BEGIN would wait until the first access.
    QCOMPARE(sqlite3_exec(db, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr), SQLITE_OK);
    in.ui->scan_action->trigger();
    QTRY_VERIFY(!in.m_scanThread->isIdle());
    // Gives the busy worker time to reach its wait on the catalogue.
    QTest::qWait(200);

    QElapsedTimer clock;
    clock.start();
    {
        ModalAnswerer answerer;
        answerer.press("Yes");
        QVERIFY(window->close());
    }
    // Closing has to give up on the worker after a bounded time while the lock is still held.
    QVERIFY2(clock.elapsed() < 4000, qPrintable(QString::number(clock.elapsed())));
    // The device stays open under the worker that may still use it.
    QVERIFY(in.m_scanThread->isRunning());
    QVERIFY(device != nullptr);
    QVERIFY(!sandbox.calls().contains("close"));

    sqlite3_exec(db, "ROLLBACK;", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    // Letting go of the lock frees the worker, which must then end by itself. The thread is still
    // read here, so it has to outlive the window's close.
    QTRY_VERIFY_WITH_TIMEOUT(in.m_scanThread->isFinished(), 10000);
    QVERIFY(!sandbox.calls().contains("close"));
}

void TestScanJob::catalogueUnavailableShowsError()
{
    Q_INIT_RESOURCE(picture);
    SaneSandbox sandbox({"fakescan"}, "device docscan | Pellion | DemoScan 100 | sheetfed scanner\nfeeder 3\n");
    // The catalogue's folder cannot be made: a file has its name.
    QFile blocker(sandbox.home() + "/scan-image");
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    sane_init(nullptr, nullptr);
    QCOMPARE(sane_open("fakescan:docscan", &device), SANE_STATUS_GOOD);
    auto *window = new TessaroMainwindow;
    TessaroMainwindow::TestAccess in(window);
    window->show();
    window->getsetparam()->opendevice("fakescan:docscan", "DemoScan 100");
    window->curdeviceinfo("fakescan:docscan", "DemoScan 100");

    {
        ModalAnswerer answerer;
        answerer.press("OK");
        in.ui->scan_action->trigger();
        // The error may appear after the trigger has returned, so the answerer is kept alive and
        // polled.
        QTRY_COMPARE_WITH_TIMEOUT(answerer.seen().size(), 1, 10000);
        QCOMPARE(answerer.seen().at(0).title, QString("错误"));
        QCOMPARE(answerer.seen().at(0).text, "无法打开或创建扫描记录文件：" + sandbox.home()
                                                 + "/scan-image/scanimage.db\n请检查主目录（HOME）是否存在并可写入");
    }
    QVERIFY(in.m_scanThread->isIdle());
    QCOMPARE(in.ui->listWidget->count(), 0);
    // The job must end before the scanner is started, or sheets would be fed with nowhere to
    // record them.
    QVERIFY(sandbox.calls().filter(QRegularExpression("^start ")).isEmpty());

    closeWindow(window);
}

QTEST_MAIN(TestScanJob)
#include "tst_scanjob.moc"
