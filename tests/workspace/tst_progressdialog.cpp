// The conversion progress dialog: remaining-time texts, the item counter, the
// reset between conversions, the cancel button and the close question.
#include "modalanswerer.h"
#include "progressdialog.h"

#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <limits>

// Drives the conversion progress dialog and reads the results back from its child widgets, found
// by object name. Each data-driven test takes its rows from the function with the _data suffix,
// and each test builds a dialog of its own, so no state passes from one to the next.
// Remaining-time texts are polled because they need not change within the setter call. The close
// question blocks its caller, so the answerer is prepared before the dialog is asked to close.
class TestProgressDialog : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { Q_INIT_RESOURCE(picture); }
    void remainTimeText_data();
    void remainTimeText();
    void itemCounter();
    void endResetsForNextConversion();
    void cancelButton();
    void closeQuestion_data();
    void closeQuestion();
};

// A missing label ends the whole test program through qFatal, so callers use the result without a
// null check.
static QLabel *label(ProgressDialog &dlg, const char *name)
{
    auto *l = dlg.findChild<QLabel *>(QString::fromLatin1(name));
    if (!l)
        qFatal("no label %s", name);
    return l;
}

void TestProgressDialog::remainTimeText_data()
{
    // The input counts microseconds: 61000000 is 61 s, which is raised to the next multiple of 5
    // and shown as 1 minute 5 seconds.
    QTest::addColumn<qint64>("micro");
    QTest::addColumn<QString>("text");
    // Zero, less than a second and a negative value share the smallest text, 5 seconds.
    QTest::newRow("none") << qint64(0) << "  大约  5 秒";
    QTest::newRow("under a second") << qint64(999999) << "  大约  5 秒";
    QTest::newRow("wrapped worker product") << qint64(std::numeric_limits<int>::min()) << "  大约  5 秒";
    QTest::newRow("raised to 15") << qint64(12300000) << "  大约  15 秒";
    QTest::newRow("multiple of 5 kept") << qint64(15000000) << "  大约  15 秒";
    // Rounding comes before the choice of form: 59 s becomes 60 s and is shown as 1 minute 0
    // seconds, not as 60 seconds.
    QTest::newRow("raised into a minute") << qint64(59000000) << "   1 分钟   0 秒";
    QTest::newRow("61 s") << qint64(61000000) << "   1 分钟   5 秒";
    // 2147483647 microseconds are 2147 whole seconds, raised to 2150, which is 35 minutes 50
    // seconds.
    QTest::newRow("int max") << qint64(std::numeric_limits<int>::max()) << "   35 分钟   50 秒";
    QTest::newRow("one hour, past 32 bits") << qint64(3600000000LL) << "   1 小时   0 分钟   0 秒";
    QTest::newRow("hours form") << qint64(3725000000LL) << "   1 小时   2 分钟   5 秒";
    // Hours are the largest unit and keep growing; there is no form with days.
    QTest::newRow("100 hours") << qint64(360000000000LL) << "   100 小时   0 分钟   0 秒";
    // Seconds beyond int: held at the largest multiple of 5 that fits.
    QTest::newRow("qint64 max") << std::numeric_limits<qint64>::max() << "   596523 小时   14 分钟   5 秒";
}

void TestProgressDialog::remainTimeText()
{
    QFETCH(qint64, micro);
    QFETCH(QString, text);
    ProgressDialog dlg;
    dlg.setRemainTime(micro);
    QTRY_COMPARE(label(dlg, "remain_time")->text(), text);
}

void TestProgressDialog::itemCounter()
{
    ProgressDialog dlg;
    dlg.setCount(10);
    dlg.setProgressLabel(3);
    auto *bar = dlg.findChild<QProgressBar *>(QStringLiteral("progressBar"));
    QCOMPARE(label(dlg, "progressLabel")->text(), QStringLiteral("3/10"));
    // remain_index shows what is left, 10 - 3 = 7, while the bar counts what is done.
    QCOMPARE(label(dlg, "remain_index")->text(), QStringLiteral("7"));
    QCOMPARE(bar->value(), 3);
    QCOMPARE(bar->maximum(), 10);
}

void TestProgressDialog::endResetsForNextConversion()
{
    ProgressDialog dlg;
    auto *bar = dlg.findChild<QProgressBar *>(QStringLiteral("progressBar"));
    QLabel *remain = label(dlg, "remain_time");
    dlg.setCount(10);
    dlg.setProgressLabel(4);
    dlg.setRemainTime(61000000);
    QTRY_COMPARE(remain->text(), QStringLiteral("   1 分钟   5 秒"));
    // A newer estimate replaces the older one.
    dlg.setRemainTime(12300000);
    QTRY_COMPARE(remain->text(), QStringLiteral("  大约  15 秒"));

    // What the main window does when a conversion ends.
    dlg.setValue(0);
    // The text has to be back at its waiting form without polling, and no estimate given earlier
    // may return during the wait below.
    dlg.setProgressEnd();
    QTest::qWait(30); // a timer still running would rewrite the text
    QCOMPARE(remain->text(), QStringLiteral("正在计算..."));

    // The new count replaces the maximum of 10, and the value of 4 from the first conversion must
    // not carry over.
    dlg.setCount(3);
    QCOMPARE(bar->value(), 0);
    QCOMPARE(bar->maximum(), 3);
}

void TestProgressDialog::cancelButton()
{
    ProgressDialog dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    auto *button = dlg.findChild<QPushButton *>(QStringLiteral("cancleButton"));
    QVERIFY(button->isVisible());
    QCOMPARE(button->text(), QStringLiteral("取消"));
    // geometry() is relative to the button's parent, so this comparison relies on the button
    // sitting directly on the dialog.
    QVERIFY(dlg.rect().contains(button->geometry()));
    QVERIFY(button->fontMetrics().horizontalAdvance(button->text()) < button->width());
    // Enter in the dialog must not cancel a conversion.
    QVERIFY(!button->isDefault());
    QVERIFY(!button->autoDefault());
    // Without focus the button also gets no Space key, which would otherwise press it.
    QCOMPARE(button->focusPolicy(), Qt::NoFocus);

    // The spy must exist before the click, as it records just the signals sent during its
    // lifetime.
    QSignalSpy cancelled(&dlg, &ProgressDialog::convert_cancled);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(cancelled.count(), 1);
    QCOMPARE(label(dlg, "titleName")->text(), QStringLiteral("正在取消..."));
}

void TestProgressDialog::closeQuestion_data()
{
    // Both ways of closing are crossed with both answers; the outcome depends on the answer alone.
    QTest::addColumn<bool>("byEscape");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("cancels");
    QTest::newRow("close, no") << false << "否" << false;
    QTest::newRow("close, yes") << false << "是" << true;
    QTest::newRow("escape, no") << true << "否" << false;
    QTest::newRow("escape, yes") << true << "是" << true;
}

void TestProgressDialog::closeQuestion()
{
    QFETCH(bool, byEscape);
    QFETCH(QString, answer);
    QFETCH(bool, cancels);

    ProgressDialog dlg;
    // Shown without its own modality so that the only modal window the
    // answerer meets is the question.
    dlg.setWindowModality(Qt::NonModal);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    dlg.setTitle(QStringLiteral("正在合成 a.pdf"));
    QSignalSpy cancelled(&dlg, &ProgressDialog::convert_cancled);

    QString defaultText;
    bool escapeLeftBoxOpen = false;
    ModalAnswerer answerer;
    // This runs while the close below is blocked in the question, so the captured locals are
    // filled by the time that call returns. A failed QVERIFY in here leaves the lambda, not the
    // test.
    answerer.act([&](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        QVERIFY(box);
        // A box without a default button gives an empty text, which then fails the comparison with
        // 否.
        defaultText = box->defaultButton() ? box->defaultButton()->text() : QString();
        // Escape is no answer: the box waits for 是 or 否.
        QTest::keyClick(box, Qt::Key_Escape);
        // Both halves matter: the box must still be on screen, and Escape must not have counted as
        // a click on one of its buttons.
        escapeLeftBoxOpen = box->isVisible() && !box->clickedButton();
        for (QAbstractButton *b : box->buttons()) {
            if (b->text() == answer)
                b->click();
        }
    });
    if (byEscape)
        QTest::keyClick(&dlg, Qt::Key_Escape);
    else
        dlg.close();

    QCOMPARE(answerer.seen().size(), 1);
    const SeenDialog &seen = answerer.seen().first();
    QCOMPARE(seen.title, QStringLiteral("提示"));
    QCOMPARE(seen.text, QStringLiteral("是否取消当前操作?"));
    QCOMPARE(seen.buttons, QStringList({QStringLiteral("是"), QStringLiteral("否")}));
    QCOMPARE(defaultText, QStringLiteral("否"));
    QVERIFY(escapeLeftBoxOpen);

    // 是 sends the signal once and hides the dialog; 否 leaves the signal unsent, the dialog visible
    // and its title as it was.
    QCOMPARE(cancelled.count(), cancels ? 1 : 0);
    QCOMPARE(dlg.isVisible(), !cancels);
    QCOMPARE(label(dlg, "titleName")->text(),
             cancels ? QStringLiteral("正在取消...") : QStringLiteral("正在合成 a.pdf"));
}

QTEST_MAIN(TestProgressDialog)
#include "tst_progressdialog.moc"
