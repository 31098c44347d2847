// The about box, the busy note and the animated splash.
#include "about.h"
#include "csplashscreen.h"
#include "modalanswerer.h"
#include "progressdialog.h"
#include "waitingdialog.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

// Checks the short-lived windows around the main one: that they hide and come back, refuse to be
// closed, or follow their animation. The windows are built on the stack, most with a plain owner
// widget, and the results are read from visibility, modality and pixmaps. One test concerns the
// answerer itself, which must leave progress windows alone and act on the message box.
class TestSmallWindows : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { Q_INIT_RESOURCE(picture); }
    void aboutOkHidesForReuse();
    void busyNoteOnlyLeavesOnRequest();
    void answererPassesOverProgressWindows();
    void splashFollowsAnimation();
};

void TestSmallWindows::aboutOkHidesForReuse()
{
    QWidget owner;
    about box(&owner);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    // OK must hide the box and not delete it: it lives on the stack and is shown again below.
    QTest::mouseClick(box.findChild<QPushButton *>(QStringLiteral("pushButton")), Qt::LeftButton);
    QVERIFY(!box.isVisible());
    box.show();
    QVERIFY(box.isVisible());
    QCOMPARE(box.findChild<QLabel *>(QStringLiteral("label_6"))->text(), QStringLiteral("vxScan"));
}

void TestSmallWindows::busyNoteOnlyLeavesOnRequest()
{
    QWidget owner;
    owner.show();
    WaitingDialog note(&owner);
    QVERIFY(!note.windowFlags().testFlag(Qt::WindowCloseButtonHint));

    note.mshow(true);
    // Shown twice but hidden once further down: requests are not counted, so one mshow(false) is
    // enough.
    note.mshow(true);
    QVERIFY(QTest::qWaitForWindowExposed(&note));
    QCOMPARE(QApplication::activeModalWidget(), &note);

    QTest::keyClick(&note, Qt::Key_Escape);
    // close() returns false when the window refuses the close event.
    QVERIFY(!note.close());
    QVERIFY(note.isVisible());

    note.mshow(false);
    QVERIFY(!note.isVisible());
    QVERIFY(!QApplication::activeModalWidget());
}

void TestSmallWindows::answererPassesOverProgressWindows()
{
    // Slow work shows the busy note or the export progress before its error
    // box; the tests' answer belongs to the box.
    QWidget owner;
    owner.show();
    WaitingDialog note(&owner);
    ProgressDialog progress(&owner);
    ModalAnswerer answerer;
    answerer.press("OK");
    for (QDialog *window : {static_cast<QDialog *>(&note), static_cast<QDialog *>(&progress)}) {
        window->show();
        // Leaves the answerer time to act, so a window still visible afterwards was really passed
        // over.
        QTest::qWait(100);
        QVERIFY(window->isVisible());
        window->hide();
    }
    // critical() blocks until the queued OK is pressed. A count of one afterwards shows that
    // neither progress window was recorded.
    QCOMPARE(QMessageBox::critical(&owner, QStringLiteral("错误"), QStringLiteral("保存失败")), QMessageBox::Ok);
    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(answerer.seen().at(0).text, QStringLiteral("保存失败"));
}

void TestSmallWindows::splashFollowsAnimation()
{
    CSplashScreen splash(QStringLiteral(":/tessaro/picture/tessaro/loading.gif"));
    // No frame exists until the event loop has run; the polling below lets the animation deliver
    // one.
    QVERIFY(splash.pixmap().isNull());
    QTRY_VERIFY(!splash.pixmap().isNull());
    QCOMPARE(splash.pixmap().size(), QSize(662, 662));
}

QTEST_MAIN(TestSmallWindows)
#include "tst_smallwindows.moc"
