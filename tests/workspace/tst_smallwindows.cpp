// The about box, the busy note and the animated splash.
#include "about.h"
#include "csplashscreen.h"
#include "waitingdialog.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

class TestSmallWindows : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { Q_INIT_RESOURCE(picture); }
    void aboutOkHidesForReuse();
    void busyNoteOnlyLeavesOnRequest();
    void splashFollowsAnimation();
};

void TestSmallWindows::aboutOkHidesForReuse()
{
    QWidget owner;
    about box(&owner);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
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
    note.mshow(true);
    QVERIFY(QTest::qWaitForWindowExposed(&note));
    QCOMPARE(QApplication::activeModalWidget(), &note);

    QTest::keyClick(&note, Qt::Key_Escape);
    QVERIFY(!note.close());
    QVERIFY(note.isVisible());

    note.mshow(false);
    QVERIFY(!note.isVisible());
    QVERIFY(!QApplication::activeModalWidget());
}

void TestSmallWindows::splashFollowsAnimation()
{
    CSplashScreen splash(QStringLiteral(":/tessaro/picture/tessaro/loading.gif"));
    QVERIFY(splash.pixmap().isNull());
    QTRY_VERIFY(!splash.pixmap().isNull());
    QCOMPARE(splash.pixmap().size(), QSize(662, 662));
}

QTEST_MAIN(TestSmallWindows)
#include "tst_smallwindows.moc"
