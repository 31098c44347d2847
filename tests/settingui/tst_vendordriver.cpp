// The scanner maker's driver library: looked up in its fixed folder by the
// device name, called for the usage counters in its newer or older form,
// and never loaded from anywhere else. The fake driver libraries are copied
// into the folder under names of this run and removed again, so the test
// needs root (as in CI) and is skipped otherwise.

#include "fakedevicefixture.h"
#include "vendordriver.h"

#include <QDir>
#include <QFileInfo>
#include <QTextEdit>
#include <QtTest>

#include <dlfcn.h>
#include <unistd.h>

namespace {

// The pad and roller values, 1520 and 3040, come back in kFromOptions. No option here gives a
// flatbed count, so its third line reads 0.
const char kScenario[] = R"(device dev | Pellion | PS-286 | sheetfed scanner
option source        | Source   | STRING | NONE | 32 |             | list:Flatbed,Automatic,ADF Front | ADF Front
option padscan-count | Pad      | INT    | NONE | 4  | SOFT_DETECT | none                             | 1520
option roller-count  | Roller   | INT    | NONE | 4  | SOFT_DETECT | none                             | 3040
)";

// The counters the device options give, and those of the two driver forms.
const QString kFromOptions = QStringLiteral("自动分纸滚轮/垫片次数：1520\n自动进纸滚轮次数：3040\n平台扫描次数：0\n");
// The three texts differ from each other, so comparing the shown counters also tells which source
// they came from.
const QString kFromNewer = QStringLiteral("自动分纸滚轮/垫片次数：12\n自动进纸滚轮次数：12\n平台扫描次数：56\n");
const QString kFromOlder = QStringLiteral("自动分纸滚轮/垫片次数：7\n自动进纸滚轮次数：7\n平台扫描次数：9\n");

} // namespace

class TestVendorDriver : public QObject
{
    Q_OBJECT

private slots:
    // Installs the fake drivers, links and folder that the test functions address by name. Each
    // path goes into m_created only once it has been made, so after a failure half way
    // cleanupTestCase() removes just what this run added.
    void initTestCase();
    void cleanupTestCase();
    void init();

    void counters_data();
    void counters();
    void anotherDeviceDropsTheEarlierLibrary();
    void loadsOnlyInsideTheFolder_data();
    void loadsOnlyInsideTheFolder();
    void linkOutOfTheFolderLoadsNothing();

private:
    QString installed(const QString &name) const;
    QStringList driverCalls() const;
    QString countersShown();

    FakeDeviceFixture *m_scanner = nullptr;
    QTemporaryDir m_work;
    QString m_prefix;
    QStringList m_created; // files and folders to remove, last first
    QString m_log;
};

void TestVendorDriver::initTestCase()
{
    if (geteuid() != 0)
        QSKIP("installing into the driver folder needs root");

    // Folders that do not exist yet are removed again at the end.
    const QString folder = QString::fromLatin1(pellion::vendorDriverFolder);
    // cleanPath() drops a trailing slash, without which path() would first return the same folder
    // again. If /a exists and the folder is /a/b/c, missing becomes /a/b, /a/b/c. Prepending these
    // in turn leaves /a/b/c ahead of /a/b in m_created, so the inner folder is removed first.
    QStringList missing;
    for (QString dir = QDir::cleanPath(folder); !QFileInfo::exists(dir); dir = QFileInfo(dir).path())
        missing.prepend(dir);
    QVERIFY(QDir().mkpath(folder));
    for (const QString &dir : missing)
        m_created.prepend(dir);

    // The process id keeps two runs at the same time apart. It also matters because QFile::copy()
    // and QFile::link() fail when the target name exists.
    m_prefix = QStringLiteral("vxtest%1").arg(getpid());
    const QList<QPair<QString, QString>> forms = {{QStringLiteral("full"), QStringLiteral(FAKEVENDOR_FULL)},
                                                  {QStringLiteral("older"), QStringLiteral(FAKEVENDOR_OLDER)},
                                                  {QStringLiteral("noread"), QStringLiteral(FAKEVENDOR_NO_READ)}};
    for (const auto &form : forms) {
        const QString target = installed(m_prefix + form.first);
        QVERIFY2(QFile::copy(form.second, target), qPrintable(target));
        m_created.prepend(target);
    }
    // A link inside the folder to a library outside it, and one to a library inside.
    const QString outside = m_work.filePath(QStringLiteral("outside.so"));
    // This copy lies in m_work, which deletes itself, so it is not entered in m_created.
    QVERIFY(QFile::copy(QStringLiteral(FAKEVENDOR_FULL), outside));
    QVERIFY(QFile::link(outside, installed(m_prefix + QStringLiteral("out"))));
    m_created.prepend(installed(m_prefix + QStringLiteral("out")));
    QVERIFY(QFile::link(installed(m_prefix + QStringLiteral("full")), installed(m_prefix + QStringLiteral("in"))));
    m_created.prepend(installed(m_prefix + QStringLiteral("in")));
    // A folder with a library's full file name, for the row that expects a folder not to be
    // loaded.
    QVERIFY(QDir().mkdir(installed(m_prefix + QStringLiteral("dir"))));
    m_created.prepend(installed(m_prefix + QStringLiteral("dir")));

    m_log = m_work.filePath(QStringLiteral("driver.log"));
    // The fake libraries run inside this process, so the environment can tell them where to log.
    // It has to be set before the first of them is called.
    qputenv("FAKEVENDOR_LOG", QFile::encodeName(m_log));
    m_scanner = new FakeDeviceFixture;
}

void TestVendorDriver::cleanupTestCase()
{
    // Still null when initTestCase() stopped early; deleting null does nothing.
    delete m_scanner;
    for (const QString &path : qAsConst(m_created)) {
        // isDir() follows links, so the second test sends a link to a folder to QFile::remove(),
        // which takes away the link itself.
        if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink())
            QDir().rmdir(path); // only when empty: another run may use the folder
        else
            QFile::remove(path);
    }
}

// Runs before each data row. Without it, a row would find the calls logged by the row before, and
// a failing row would make the later ones fail as well.
void TestVendorDriver::init()
{
    QFile::remove(m_log);
    qunsetenv("FAKEVENDOR_FAIL");
}

// The name is appended with no separator, so the folder constant has to end in a slash. The name
// "vxtest42full" gives vxtest42full_x64.so.1.0 in that folder.
QString TestVendorDriver::installed(const QString &name) const
{
    return QString::fromLatin1(pellion::vendorDriverFolder) + name + QStringLiteral("_x64.so.1.0");
}

QStringList TestVendorDriver::driverCalls() const
{
    return SaneSandbox::readLines(m_log);
}

// Refreshing the dialog is what makes the driver calls, so tests read driverCalls() after this.
QString TestVendorDriver::countersShown()
{
    m_scanner->dialog->setScannerInfo();
    return afterSystemText(m_scanner->widget<QTextEdit>("scanner_info")->toPlainText());
}

void TestVendorDriver::counters_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<bool>("failing");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QString>("counters");

    // The calls in the order expected, compared as a whole list: an extra, missing or swapped call
    // fails the row. The driver is terminated before the device is initialised.
    const QStringList newer = {QStringLiteral("FULL KXInitializeDriver 292"), QStringLiteral("FULL KXTerminateDriver 292"),
                               QStringLiteral("FULL KXInitializeDevice 292 0 slot"),
                               QStringLiteral("FULL KXReadNVMData 292 device buffer 0 length=0")};
    QTest::newRow("newer form only") << "full" << false << newer << kFromNewer;
    // The same calls as in the row above: the failed read is not repeated, and the counters come
    // from the device options instead.
    QTest::newRow("newer form, reading fails") << "full" << true << newer << kFromOptions;
    QTest::newRow("older form") << "older" << false << QStringList{QStringLiteral("OLDER ReadNVMData buffer")}
                                << kFromOlder;
    QTest::newRow("older form, reading fails")
        << "older" << true << QStringList{QStringLiteral("OLDER ReadNVMData buffer")} << kFromOptions;
    // This library takes the three preparing calls but is not asked to read, so the options supply
    // the counters.
    QTest::newRow("newer form without a reader")
        << "noread" << false
        << QStringList{QStringLiteral("NO_READ KXInitializeDriver 292"), QStringLiteral("NO_READ KXTerminateDriver 292"),
                       QStringLiteral("NO_READ KXInitializeDevice 292 0 slot")}
        << kFromOptions;
    // No file was installed under this name, so the bound device has no driver.
    QTest::newRow("no library") << "none" << false << QStringList() << kFromOptions;
}

void TestVendorDriver::counters()
{
    QFETCH(QString, form);
    QFETCH(bool, failing);
    QFETCH(QStringList, calls);
    QFETCH(QString, counters);

    // The device name alone selects the library: prefix plus form is the name initTestCase()
    // installed it under.
    QCOMPARE(m_scanner->bind(kScenario, (m_prefix + form).toUtf8()), 1);
    QVERIFY(driverCalls().isEmpty()); // binding only looks the library up
    if (failing)
        qputenv("FAKEVENDOR_FAIL", "1");
    QCOMPARE(countersShown(), counters);
    QCOMPARE(driverCalls(), calls);
}

void TestVendorDriver::anotherDeviceDropsTheEarlierLibrary()
{
    // The older driver is bound but its counters are not asked for, so an OLDER line in the log
    // could only come from using it after the change of device.
    QCOMPARE(m_scanner->bind(kScenario, (m_prefix + QStringLiteral("older")).toUtf8()), 1);
    QCOMPARE(m_scanner->rebind((m_prefix + QStringLiteral("full")).toUtf8()), 1);
    QCOMPARE(countersShown(), kFromNewer);
    QCOMPARE(driverCalls().filter(QStringLiteral("OLDER")), QStringList());

    // The newer driver's calls are in the log by now; they have to go before the check that the
    // third device calls nothing.
    QFile::remove(m_log);
    QCOMPARE(m_scanner->rebind("nodriver"), 1);
    m_scanner->dialog->setScannerInfo();
    QCOMPARE(driverCalls(), QStringList());
}

void TestVendorDriver::loadsOnlyInsideTheFolder_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected"); // the installed name loaded, or empty

    const QString full = m_prefix + QStringLiteral("full");
    QTest::newRow("plain name") << full << full;
    // The link leads to the "full" library, and the path expected is that of the real file, not of
    // the link.
    QTest::newRow("link inside the folder") << m_prefix + QStringLiteral("in") << full;
    QTest::newRow("link out of the folder") << m_prefix + QStringLiteral("out") << QString();
    QTest::newRow("a folder") << m_prefix + QStringLiteral("dir") << QString();
    QTest::newRow("no such library") << m_prefix + QStringLiteral("none") << QString();
    // Read as a path, this name and the next may lead back to the installed library, yet an empty
    // result is expected for both.
    QTest::newRow("through a subfolder") << QStringLiteral("x/../") + full << QString();
    QTest::newRow("up and back") << QStringLiteral("../sane/") + full << QString();
    QTest::newRow("dot dot") << QStringLiteral("..") << QString();
    QTest::newRow("empty") << QString() << QString();
    // In many regular expressions a closing $ also matches before a final line feed, so a name
    // check can let this one through.
    QTest::newRow("line feed") << full + QStringLiteral("\n") << QString();
}

void TestVendorDriver::loadsOnlyInsideTheFolder()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    const QString loaded = pellion::vendorDriverToLoad(name);
    // The expected path is made canonical too, since the driver folder may itself be reached
    // through a link.
    QCOMPARE(loaded, expected.isEmpty() ? QString() : QFileInfo(installed(expected)).canonicalFilePath());
}

void TestVendorDriver::linkOutOfTheFolderLoadsNothing()
{
    // The library behind the link is a full driver: called, it would log.
    QCOMPARE(m_scanner->bind(kScenario, (m_prefix + QStringLiteral("out")).toUtf8()), 1);
    QCOMPARE(countersShown(), kFromOptions);
    QVERIFY(driverCalls().isEmpty());
    const QString outside = m_work.filePath(QStringLiteral("outside.so"));
    // With RTLD_NOLOAD, dlopen() gives a handle only for a library already in the process. Null
    // therefore shows that the file was not left loaded, which an empty log alone would not prove.
    QVERIFY(!dlopen(QFile::encodeName(outside).constData(), RTLD_LAZY | RTLD_NOLOAD));
}

QTEST_MAIN(TestVendorDriver)
#include "tst_vendordriver.moc"
