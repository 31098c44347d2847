// Start-up and scanner selection, through the real libsane with the project's
// fake backend and SANE's own test backend. Each function runs in its own
// process (see CMakeLists.txt).
#include "devicelist.h"
#include "killedchild.h"
#include "modalanswerer.h"
#include "pagecatalogue.h"
#include "sanesandbox.h"
#include "scanstate.h"
#include "searchwarring.h"
#include "stagedfile.h"
#include "tessaromainwindow.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QtTest>

#include <memory>

#include <sane/sane.h>

namespace {

// Hidden windows are included: an empty list means that no such window exists, not just that none
// is visible.
template <typename T>
QList<T *> topLevels()
{
    QList<T *> found;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *t = qobject_cast<T *>(w))
            found.append(t);
    return found;
}

// Counts how often a widget of class T is shown.
template <typename T>
class ShowCounter : public QObject
{
public:
    int count = 0;
    // Installed on the application, it sees the events of its widgets before they do. Returning
    // false lets each event go on to its receiver.
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Show && qobject_cast<T *>(o))
            ++count;
        return false;
    }
};

// A failing QVERIFY returns from this helper only and the calling test runs on, which is why
// oneDevice() checks for the file again.
void leaveCatalogueOfEarlierRun()
{
    QVERIFY(PageCatalogue::ensureFolder());
    PageCatalogue catalogue;
    QVERIFY(catalogue.open());
    QVERIFY(catalogue.createTable());
    QVERIFY(catalogue.insertPage("/old", "/old/p.jpg", "jpg", 300));
}

// Closing the window stops its workers and closes the scanner.
void closeMainWindow()
{
    // Exactly one window is required before at(0) is used.
    const auto windows = topLevels<TessaroMainwindow>();
    QCOMPARE(windows.size(), 1);
    // Set up before close(), which does not return until its question has been answered.
    ModalAnswerer answerer;
    answerer.press("Yes");
    windows.at(0)->close();
    // value(0) gives an empty entry when no question appeared, so the comparison fails instead of
    // reading past the end of the list.
    QCOMPARE(answerer.seen().value(0).text, QString("是否确认关闭"));
    QVERIFY(device == nullptr);
}

QString rowText(QListWidget *list, int i)
{
    return list->item(i)->text();
}

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT
private slots:
    // Runs after each data row too. The two rows of noDevice() share a process, so libsane has to
    // be shut down before the second row's sane_init() can start it afresh with other backends.
    void cleanup() { sane_exit(); }

    void noDevice_data();
    void noDevice();
    void oneDevice();
    void twoDevices();
    void testBackendDevices();
    void openFailsThenSucceeds();
    void killedRunsLeftoversGo();
};

void TestStartup::noDevice_data()
{
    QTest::addColumn<QStringList>("backends");
    QTest::addColumn<QString>("scenario");
    QTest::newRow("no backend") << QStringList() << QString();
    // The backend has a device, but listing the devices returns an error. The user has to see the
    // same notice as with no backend at all.
    QTest::newRow("search fails") << QStringList{"fakescan"}
                                  << QString("device a | V | M | scanner\nget_devices_status IO_ERROR\n");
}

void TestStartup::noDevice()
{
    QFETCH(QStringList, backends);
    QFETCH(QString, scenario);
    SaneSandbox sandbox(backends, scenario);
    sane_init(nullptr, nullptr);

    ModalAnswerer answerer;
    // Prepared for the message that the help button opens further down.
    answerer.press("OK");

    Devicelist devicelist;
    // Notices of earlier rows stay allocated (hidden); take the shown one.
    SearchWarring *notice = nullptr;
    // QTRY_VERIFY calls this again and again while events are handled, until a visible notice has
    // been found.
    auto shownNotice = [&notice] {
        for (SearchWarring *w : topLevels<SearchWarring>())
            if (w->isVisible())
                notice = w;
        return notice != nullptr;
    };
    QTRY_VERIFY(shownNotice());
    auto *tabs = notice->findChild<QTabWidget *>("tabWidget");
    QTRY_COMPARE(tabs->currentIndex(), 1);
    QVERIFY(notice->isVisible());
    QVERIFY(!devicelist.isVisible());
    QVERIFY(!(notice->windowFlags() & Qt::WindowCloseButtonHint));

    // The program ends once the notice is gone: run the real event loop and
    // let "帮助" be pressed from inside it.
    bool timedOut = false;
    // A zero timer fires only when events are handled, so the click happens inside exec() below.
    QTimer::singleShot(0, notice->findChild<QPushButton *>("help"), &QPushButton::click);
    QTimer::singleShot(10000, qApp, [&timedOut] {
        timedOut = true;
        qApp->exit(1);
    });
    // exec() returns 0 when the application quits normally, which is how the end of the program
    // shows here.
    QCOMPARE(qApp->exec(), 0);
    QVERIFY(!timedOut);
    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(answerer.seen().at(0).title, QString("没有可用的扫描仪"));
    QCOMPARE(answerer.seen().at(0).text,
             QString("可能的原因：\n1、扫描仪未连接或未开机\n2、驱动不支持当前设备或安装失败\n3、驱动缺少必要的依赖文件\n"));
    QVERIFY(!notice->isVisible());
    QVERIFY(topLevels<TessaroMainwindow>().isEmpty());
}

// A single device is opened at once, without the list being offered. The test also checks the
// order of the two signals, the user log and the removal of an earlier run's page catalogue.
void TestStartup::oneDevice()
{
    SaneSandbox sandbox({"fakescan"}, "device docscan | 奔图 | 扫描仪 M7 | sheetfed scanner\n");
    sane_init(nullptr, nullptr);
    leaveCatalogueOfEarlierRun();
    QVERIFY(QFile::exists(PageCatalogue::filePath()));

    // Counts show events, so a list that appears only for a moment is noticed too; isVisible()
    // afterwards would miss it. It is installed before the Devicelist is made.
    ShowCounter<Devicelist> listShown;
    qApp->installEventFilter(&listShown);

    Devicelist devicelist;
    QStringList order;
    // Can only go from true to false, so one signal sent without a visible main window is enough
    // to fail the test.
    bool windowVisibleAtEmission = true;
    auto note = [&](const char *what, const QByteArray &name, const QString &model) {
        order << QString("%1 %2 %3").arg(what, QString::fromUtf8(name), model);
        const auto windows = topLevels<TessaroMainwindow>();
        windowVisibleAtEmission = windowVisibleAtEmission && windows.size() == 1 && windows.at(0)->isVisible();
    };
    // Connected before events are handled again, so that neither signal is missed.
    connect(&devicelist, &Devicelist::mopendevice, this,
            [&](QByteArray n, QString m) { note("open", n, m); });
    connect(&devicelist, &Devicelist::mcurrentdeviceinfo, this,
            [&](QByteArray n, QString m) { note("info", n, m); });

    QTRY_COMPARE(order.size(), 2);
    QCOMPARE(order, QStringList({"open fakescan:docscan 扫描仪 M7", "info fakescan:docscan 扫描仪 M7"}));
    QVERIFY(windowVisibleAtEmission);
    QCOMPARE(listShown.count, 0);
    QVERIFY(device != nullptr);
    QCOMPARE(current_model, QString("扫描仪 M7"));
    QCOMPARE(current_name, QString("fakescan:docscan"));
    QVERIFY(!QFile::exists(PageCatalogue::filePath()));

    const QStringList log = sandbox.userLogLines();
    QCOMPARE(log.size(), 1);
    // leftJustified(10) pads a short user name with blanks, "root" with six of them, and leaves a
    // longer one whole. endsWith() allows for text in front of this part.
    QVERIFY2(log.at(0).endsWith("用户名:" + QString(qgetenv("LOGNAME")).leftJustified(10) + "打开扫描仪：扫描仪 M7"),
             qPrintable(log.at(0)));
    QVERIFY(sandbox.calls().contains("open docscan GOOD"));

    closeMainWindow();
}

void TestStartup::twoDevices()
{
    SaneSandbox sandbox({"fakescan"}, "device x | V | Short One | scanner\n"
                                      "device scanner-with-long-name | V | Long Two | scanner\n");
    sane_init(nullptr, nullptr);

    Devicelist devicelist;
    QTRY_VERIFY(devicelist.isVisible());
    auto *list = devicelist.findChild<QListWidget *>("devicelist");
    QCOMPARE(list->count(), 2);
    // The first 10 characters go, the backend prefix "fakescan:" among them;
    // "fakescan:x" leaves nothing between the brackets.
    QCOMPARE(rowText(list, 0), QString("Short One  [ ] "));
    // "fakescan:" has nine characters, so cutting ten also takes the first letter of
    // "scanner-with-long-name".
    QCOMPARE(rowText(list, 1), QString("Long Two  [canner-with-long-name ] "));
    QVERIFY(topLevels<SearchWarring>().at(0)->isHidden());

    // No row is chosen first, so the button has to take the first device.
    devicelist.findChild<QPushButton *>("select")->click();
    QCOMPARE(current_name, QString("fakescan:x"));
    QVERIFY(sandbox.calls().contains("open x GOOD"));
    QCOMPARE(topLevels<TessaroMainwindow>().size(), 1);
    QVERIFY(!devicelist.isVisible());

    closeMainWindow();
}

// Names such as "test:1" are shorter than the ten characters cut off, so both rows read the same.
// Opening the second and finding "test:1" shows that the device is chosen by its row, not by its
// text.
void TestStartup::testBackendDevices()
{
    SaneSandbox sandbox({"test"});
    sane_init(nullptr, nullptr);

    Devicelist devicelist;
    QTRY_VERIFY(devicelist.isVisible());
    auto *list = devicelist.findChild<QListWidget *>("devicelist");
    QCOMPARE(list->count(), 2);
    QCOMPARE(rowText(list, 0), QString("frontend-tester  [ ] "));
    QCOMPARE(rowText(list, 1), QString("frontend-tester  [ ] "));

    list->setCurrentRow(1);
    devicelist.findChild<QPushButton *>("select")->click();
    QCOMPARE(current_name, QString("test:1"));
    QVERIFY(device != nullptr);

    closeMainWindow();
}

// The scenario makes the first open fail and the next succeed. A failure has to leave the list
// usable, with no main window, no open device and no line in the user log.
void TestStartup::openFailsThenSucceeds()
{
    SaneSandbox sandbox({"fakescan"}, "device docscan | V | Demo | scanner\nopen_fail 1\n");
    sane_init(nullptr, nullptr);
    leaveCatalogueOfEarlierRun();

    // Held by pointer so that it can be removed before closeMainWindow() sets up an answerer of
    // its own.
    auto answerer = std::make_unique<ModalAnswerer>();
    answerer->press("OK");
    Devicelist devicelist;

    // The only device is taken at once; its failed open shows the list.
    QTRY_VERIFY(devicelist.isVisible());
    QCOMPARE(answerer->seen().size(), 1);
    QCOMPARE(answerer->seen().at(0).title, QString("提示"));
    QCOMPARE(answerer->seen().at(0).text, QString("打开失败，请重试"));
    // The earlier run's catalogue is gone even though the open failed.
    QVERIFY(!QFile::exists(PageCatalogue::filePath()));
    QVERIFY(topLevels<TessaroMainwindow>().isEmpty());
    QVERIFY(device == nullptr);
    QVERIFY(sandbox.userLogLines().isEmpty());

    auto *select = devicelist.findChild<QPushButton *>("select");
    select->click();
    QCOMPARE(topLevels<TessaroMainwindow>().size(), 1);
    QVERIFY(device != nullptr);
    // A further click while the main window exists must not open the scanner again: still one
    // window and one log line, and two opens in all, the failed one and the good one.
    select->click();
    QCOMPARE(topLevels<TessaroMainwindow>().size(), 1);
    QCOMPARE(sandbox.userLogLines().size(), 1);
    QCOMPARE(sandbox.calls().filter(QRegularExpression("^open ")).size(), 2);

    answerer.reset();
    closeMainWindow();
}

// A run killed during an export left its hidden staged file; the next run
// removes it as its window opens.
void TestStartup::killedRunsLeftoversGo()
{
    // The child runs this same function, so the branch comes before the sandbox: the child works
    // in the parent's home folder. If the staged file cannot be created, the child simply returns
    // and start() reports false in the parent.
    if (KilledChild::inChild()) {
        StagedFile file;
        if (file.create(QFile::encodeName(qEnvironmentVariable("HOME") + "/exports/report.pdf").toStdString()))
            KilledChild::readyToBeKilled();
        return;
    }
    SaneSandbox sandbox({"fakescan"}, "device docscan | V | Demo | scanner\n");
    const QString folder = sandbox.home() + "/exports";
    // Made before the child starts, as the child creates its file in it.
    QVERIFY(QDir().mkpath(folder));
    {
        // The inner block ends the child: its destructor kills it and waits, so the file's owner
        // is gone before the folder is looked at.
        KilledChild child;
        QVERIFY(child.start(sandbox.root()));
    }
    // Without QDir::Hidden the staged file would not be listed, and the later check for an empty
    // folder would prove nothing.
    const auto hidden = [folder] { return QDir(folder).entryList(QDir::Files | QDir::Hidden); };
    QCOMPARE(hidden().size(), 1);

    sane_init(nullptr, nullptr);
    Devicelist devicelist;
    QTRY_COMPARE(topLevels<TessaroMainwindow>().size(), 1);
    QTRY_COMPARE(hidden(), QStringList());
    closeMainWindow();
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
