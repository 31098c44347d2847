// A host program for the settings-dialog library: it loads the built library
// by its soname path, finds every function by its mangled name, opens the
// fake scanner through the real libsane and drives the dialog in a host's
// order. Modal windows are answered by ModalAnswerer.

#include "formchild.h"
#include "modalanswerer.h"
#include "pellionset.h" // the device record's layout only; nothing is linked
#include "sanesandbox.h"

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QDoubleSpinBox>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <dlfcn.h>
#include <sane/sane.h>

#include <cstring>

namespace {

// Typed slots for the library's entry points, which initTestCase() fills through bind(). The
// handle travels as void *, so the compiler cannot tell a dialog from a SANE handle or a record in
// the calls below; the argument order here is the only guide.
struct Api
{
    void *(*create)(void *) = nullptr;
    int (*init)(void *, void *, void *, const char *) = nullptr;
    int (*setDevice)(void *, void *) = nullptr;
    int (*showWindow)(void *) = nullptr;
    void (*setAllParam)(void *) = nullptr;
    bool (*setButtonTemplage)(void *, int) = nullptr;
    int (*getCurrentResolution)(void *) = nullptr;
    int (*getCurrentFiletype)(void *) = nullptr;
    int (*getScanSourceType)(void *) = nullptr;
    int (*isSingleScan)(void *) = nullptr;
    int (*getWaitingJobTime)(void *) = nullptr;
    int (*isDoubleSideScan)(void *) = nullptr;
    bool (*setBlankPageFunc)(void *, bool) = nullptr;
    int (*isSplitScan)(void *) = nullptr;
    QString (*outGetStr)(QString) = nullptr;
    // The last two slots are member functions called as free ones: the object goes in as the first
    // argument, which is where the Itanium C++ ABI passes this for a non-virtual call.
    void (*setScannerInfo)(void *) = nullptr;   // PellionSettingUI::setScannerInfo()
    void (*setsavepath)(void *, char *) = nullptr; // PellionSettingUI::setsavepath(char*)
};

// F is deduced from the slot, so the address from dlsym() takes on whatever type Api declares. A
// mangled name of a plain function holds its parameter types but not its return type: a wrong
// return type in Api would still bind and only misbehave when called.
template<typename F>
void bind(void *lib, const char *symbol, F *slot, QStringList *missing)
{
    *slot = reinterpret_cast<F>(dlsym(lib, symbol));
    // A missing symbol is noted rather than failing at once, so that one run reports the whole
    // list.
    if (!*slot)
        missing->append(QString::fromLatin1(symbol));
}

// Builds the record a host would pass to init. The name may fill its field to the last byte and
// then has no terminator, which deviceNameReadWithinItsField() relies on; the backend is cut one
// byte short, so it ends in a NUL. Shorter values get theirs from the memset: "PS-286" copies 6
// bytes and the seventh is already zero.
DeviceRecord record(const QByteArray &name, const QByteArray &backend = "pellion_adv")
{
    DeviceRecord r;
    std::memset(&r, 0, sizeof r);
    r.vid = 0x1083;
    r.pid = 0x1659;
    std::memcpy(r.name, name.constData(), size_t(qMin(name.size(), int(sizeof r.name))));
    std::memcpy(r.backend, backend.constData(), size_t(qMin(backend.size(), int(sizeof r.backend) - 1)));
    return r;
}

// The dialog behind a handle (its QDialog base is the object itself).
QDialog *widget(void *ui)
{
    // A void * carries no type, so the cast goes first to QObject, the first base, and from there
    // down to QDialog. It holds only for handles that came from create().
    return static_cast<QDialog *>(static_cast<QObject *>(ui));
}

// Clicks a button of a modal widget once the answerer's timer slot has
// returned, so that boxes the click opens get answered too.
void clickLater(QWidget *w, const char *name)
{
    QTimer::singleShot(0, child<QPushButton>(w, name), &QPushButton::click);
}

// Lists files, hidden ones too, but not folders, so a new empty folder does not count as a change.
// The paths keep the iterator's order, and the tests compare whole lists taken before and after.
QStringList filesUnder(const QString &dir)
{
    QStringList found;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    return found;
}

} // namespace

// One loaded library and one SANE session serve all the tests. Each test that needs a dialog makes
// its own and enters it in m_dialogs; nothing is torn down until cleanupTestCase(), so dialogs of
// earlier tests still exist while later ones run. A slot ending in _data supplies the rows for the
// slot of the same name.
class TestSettingUiHost : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void exportsAndLayout();
    void hostRoad();
    void closingAnswers_data();
    void closingAnswers();
    void cancelRestoresStored_data();
    void cancelRestoresStored();
    void okWithTooSmallPreviewArea();
    void getterRules();
    void frameAfterConstruction();
    void unboundDialog();
    void unsafeDeviceNames_data();
    void unsafeDeviceNames();
    void deviceNameReadWithinItsField();
    void backendSwitch_data();
    void backendSwitch();

private:
    SANE_Handle open();
    QStringList optionSets() const;
    void *boundDialog(const QString &folder, const DeviceRecord &r);

    SaneSandbox *m_sandbox = nullptr;
    void *m_lib = nullptr;
    Api m_api;
    // Each handle open() handed out, closed in cleanupTestCase() before sane_exit().
    QList<SANE_Handle> m_handles;
    // Handles from create(), entered right after creation so that a check failing later in the
    // test does not leak the dialog.
    QList<void *> m_dialogs;
};

void TestSettingUiHost::initTestCase()
{
    QFile scenario(QStringLiteral(PELLION_SCENARIO));
    QVERIFY(scenario.open(QIODevice::ReadOnly));
    m_sandbox = new SaneSandbox({QStringLiteral("fakescan")}, QString::fromUtf8(scenario.readAll()));
    // A file written under a relative path now lands in the sandbox, where filesUnder() would find
    // it. The dlopen() below also runs from here, so SETTINGUI_LIBRARY has to be an absolute path.
    QVERIFY(QDir::setCurrent(m_sandbox->root()));

    // RTLD_NOW resolves the library's undefined functions at load, so a missing dependency fails
    // here and not in the middle of some test.
    m_lib = dlopen(SETTINGUI_LIBRARY, RTLD_NOW);
    QVERIFY2(m_lib, dlerror());
    QStringList missing;
    bind(m_lib, "_Z17creatPellionSetUIPv", &m_api.create, &missing);
    // The number in a mangled name is the length of the identifier, and the letters after it are
    // the parameters: Pv is void *, each S_ repeats that type, PKc is const char *. Changing a
    // name or a parameter type in the library changes the symbol and breaks the lookup.
    bind(m_lib, "_Z16initPellionSetUIPvS_S_PKc", &m_api.init, &missing);
    bind(m_lib, "_Z9setDevicePvS_", &m_api.setDevice, &missing);
    bind(m_lib, "_Z10showWindowPv", &m_api.showWindow, &missing);
    bind(m_lib, "_Z22setAllParamBySettingUIPv", &m_api.setAllParam, &missing);
    bind(m_lib, "_Z17setButtonTemplagePvi", &m_api.setButtonTemplage, &missing);
    bind(m_lib, "_Z20getCurrentResolutionPv", &m_api.getCurrentResolution, &missing);
    bind(m_lib, "_Z18getCurrentFiletypePv", &m_api.getCurrentFiletype, &missing);
    bind(m_lib, "_Z17getScanSourceTypePv", &m_api.getScanSourceType, &missing);
    bind(m_lib, "_Z12isSingleScanPv", &m_api.isSingleScan, &missing);
    bind(m_lib, "_Z17getWaitingJobTimePv", &m_api.getWaitingJobTime, &missing);
    bind(m_lib, "_Z16isDoubleSideScanPv", &m_api.isDoubleSideScan, &missing);
    bind(m_lib, "_Z16setBlankPageFuncPvb", &m_api.setBlankPageFunc, &missing);
    bind(m_lib, "_Z11isSplitScanPv", &m_api.isSplitScan, &missing);
    bind(m_lib, "_Z9outGetStr7QString", &m_api.outGetStr, &missing);
    // _ZN…E is a name nested in a class, here one of 16 letters, and the v after it means no
    // parameters.
    bind(m_lib, "_ZN16PellionSettingUI14setScannerInfoEv", &m_api.setScannerInfo, &missing);
    bind(m_lib, "_ZN16PellionSettingUI11setsavepathEPc", &m_api.setsavepath, &missing);
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char(' '))));

    // SANE allows no other call before sane_init(), so open() works only from here on.
    QCOMPARE(sane_init(nullptr, nullptr), SANE_STATUS_GOOD);
}

void TestSettingUiHost::cleanupTestCase()
{
    // The host owns the dialogs and the SANE handles.
    for (void *ui : m_dialogs)
        delete widget(ui);
    // Takes the top-level widgets that are not in m_dialogs, such as a window the library opened
    // by itself. Widgets go before the SANE handles they may have been bound to.
    for (QWidget *w : QApplication::topLevelWidgets())
        delete w;
    for (SANE_Handle h : m_handles)
        sane_close(h);
    // Must follow the sane_close() calls, because sane_exit() ends the validity of all handles.
    sane_exit();
    // The library stays loaded: Qt keeps its meta-objects until exit.
    delete m_sandbox;
}

// Each call opens the device anew and gives a separate handle, which hostRoad() needs to tell two
// of them apart. Returns null on failure, and then nothing is entered for closing.
SANE_Handle TestSettingUiHost::open()
{
    SANE_Handle h = nullptr;
    if (sane_open("fakescan:pellion", &h) != SANE_STATUS_GOOD)
        return nullptr;
    m_handles << h;
    return h;
}

// Picks the option writes out of the sandbox's call log. The log covers the whole run, so callers
// remember the size first and look only at mid(before).
QStringList TestSettingUiHost::optionSets() const
{
    QStringList sets;
    for (const QString &line : m_sandbox->calls())
        if (line.startsWith(QLatin1String("set ")))
            sets << line;
    return sets;
}

// Creates a dialog and binds it to a fresh SANE handle; null means that opening or binding failed,
// though the dialog is still deleted at the end. Callers pass a temporary record, and the encoded
// folder name is a temporary too, so both pointers are good only until this returns.
void *TestSettingUiHost::boundDialog(const QString &folder, const DeviceRecord &r)
{
    void *ui = m_api.create(nullptr);
    m_dialogs << ui;
    SANE_Handle h = open();
    if (!h || m_api.init(ui, h, const_cast<DeviceRecord *>(&r), QFile::encodeName(folder).constData()) != 1)
        return nullptr;
    return ui;
}

void TestSettingUiHost::exportsAndLayout()
{
    // With the name at 8 and the backend at 136, the name has 128 bytes. The host and the library
    // share the record as raw memory, so a moved field would be misread without any error.
    QCOMPARE(offsetof(DeviceRecord, name), size_t(8));
    QCOMPARE(offsetof(DeviceRecord, backend), size_t(136));

    QProcess readelf;
    readelf.start(QStringLiteral("readelf"), {QStringLiteral("-d"), QStringLiteral(SETTINGUI_LIBRARY)});
    // False also when the program could not be started, so a machine without readelf skips the
    // soname check but has already passed the layout checks above.
    if (!readelf.waitForFinished(10000) || readelf.exitCode() != 0)
        QSKIP("readelf is not available");
    QVERIFY(readelf.readAllStandardOutput().contains("Library soname: [libpellion-settingui.so.1]"));
    // The soname is what the loader searches for at run time, so the file name has to match it.
    QVERIFY(QString::fromLatin1(SETTINGUI_LIBRARY).endsWith(QLatin1String("/libpellion-settingui.so.1")));
}

// Walks one dialog through a host's whole session, and the steps build on each other: the refused
// binding comes before the good one, OK before the getters, and the blank-page state left by one
// block is the start of the next.
void TestSettingUiHost::hostRoad()
{
    const QString folder = m_sandbox->root() + QStringLiteral("/road");
    const DeviceRecord r = record("PS-286");
    void *ui = m_api.create(nullptr);
    m_dialogs << ui;
    SANE_Handle first = open();
    QVERIFY(first);

    // Without a SANE handle the binding is refused, and the same dialog can still be bound by the
    // next call.
    QCOMPARE(m_api.init(ui, nullptr, const_cast<DeviceRecord *>(&r), "/nonexistent"), 0);
    QCOMPARE(m_api.init(ui, first, const_cast<DeviceRecord *>(&r), QFile::encodeName(folder).constData()), 1);
    QCOMPARE(m_api.setButtonTemplage(ui, 1), false);

    ModalAnswerer answerer;
    // Has to be queued before showWindow(), which returns only once the dialog has been closed.
    answerer.press(QStringLiteral("确定"));
    QCOMPARE(m_api.showWindow(ui), 0);
    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(answerer.seen().first().title, QStringLiteral("扫描设置"));
    QVERIFY(!widget(ui)->isVisible());

    // OK stored the template row in the device's own file.
    QSettings stored(folder + QStringLiteral("/PS-286.ini"), QSettings::IniFormat);
    QCOMPARE(stored.value(QStringLiteral("UserTemplates/usertemplate_index")).toString(), QStringLiteral("0"));

    m_api.setAllParam(ui);
    // These are the values of a dialog nobody has changed; cancelRestoresStored() expects the same
    // 200 dpi and file type 2 on first use.
    QCOMPARE(m_api.getCurrentResolution(ui), 200);
    QCOMPARE(m_api.getCurrentFiletype(ui), 2);
    QCOMPARE(m_api.getScanSourceType(ui), 0);
    QCOMPARE(m_api.isSingleScan(ui), 0);
    QCOMPARE(m_api.getWaitingJobTime(ui), 0);
    QCOMPARE(m_api.isDoubleSideScan(ui), 0);
    QCOMPARE(m_api.isSplitScan(ui), 0);

    // The blank-page switch goes to the device at once, and only on a change.
    const int before = optionSets().size();
    // Three calls, two writes: off to on is a change, on to on is not and returns false, on to off
    // is one again.
    QCOMPARE(m_api.setBlankPageFunc(ui, true), true);
    QCOMPARE(m_api.setBlankPageFunc(ui, true), false);
    QCOMPARE(m_api.setBlankPageFunc(ui, false), true);
    QCOMPARE(optionSets().mid(before),
             QStringList({QStringLiteral("set blank-page-removal 1"), QStringLiteral("set blank-page-removal 0")}));

    // A new handle takes the next writes; a null one changes nothing.
    SANE_Handle second = open();
    QVERIFY(second);
    QCOMPARE(m_api.setDevice(ui, nullptr), 0);
    QCOMPARE(m_api.setDevice(ui, second), 1);
    // The switch was last turned off, so this counts as a change and is sent to the second handle.
    QCOMPARE(m_api.setBlankPageFunc(ui, true), true);
    // Reads the option straight from a handle, past the library. Option 0 holds the number of
    // options, and the others are searched by name, skipping those without a descriptor or name.
    // The result is -1 when the option is missing or the read leaves w alone, so neither case
    // passes for off or on.
    auto blankPage = [](SANE_Handle h) {
        SANE_Int n = 0;
        sane_control_option(h, 0, SANE_ACTION_GET_VALUE, &n, nullptr);
        for (SANE_Int i = 1; i < n; ++i) {
            const SANE_Option_Descriptor *d = sane_get_option_descriptor(h, i);
            if (d && d->name && std::strcmp(d->name, "blank-page-removal") == 0) {
                SANE_Word w = -1;
                sane_control_option(h, i, SANE_ACTION_GET_VALUE, &w, nullptr);
                return int(w);
            }
        }
        return -1;
    };
    // The first handle keeps the 0 it got before the switch of handles; a write to the wrong one
    // would show here as 1.
    QCOMPARE(blankPage(first), 0);
    QCOMPARE(blankPage(second), 1);

    m_api.setScannerInfo(ui);

    // The slash is added in place, so the buffer needs a spare byte: "a" becomes "a/", and a
    // second call adds nothing.
    char path[16] = "a";
    m_api.setsavepath(ui, path);
    QCOMPARE(QByteArray(path), QByteArray("a/"));
    m_api.setsavepath(ui, path);
    QCOMPARE(QByteArray(path), QByteArray("a/"));
    // One byte has room for the terminator alone, so an empty path must stay as it is; an added
    // slash would run past the array.
    char empty[1] = "";
    m_api.setsavepath(ui, empty);
    QCOMPARE(QByteArray(empty), QByteArray());
}

void TestSettingUiHost::closingAnswers_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("OK") << QStringLiteral("确定");
    QTest::newRow("Cancel") << QStringLiteral("取消");
    QTest::newRow("Escape") << QStringLiteral("escape");
    QTest::newRow("close button") << QStringLiteral("close");
}

// Whichever way the dialog is left, showWindow() returns 0 and the window is hidden, so a host
// cannot tell OK from Cancel by the result. The second showing proves that closing hides the
// dialog and does not destroy it.
void TestSettingUiHost::closingAnswers()
{
    QFETCH(QString, how);
    void *ui = boundDialog(m_sandbox->root() + QStringLiteral("/closing"), record("closer"));
    QVERIFY(ui);

    ModalAnswerer answerer;
    answerer.act([how](QWidget *w) {
        if (how == QLatin1String("escape"))
            QTest::keyClick(w, Qt::Key_Escape);
        else if (how == QLatin1String("close"))
            w->close();
        else
            child<QPushButton>(w, how == QStringLiteral("确定") ? "sure" : "cancel")->click();
    });
    QCOMPARE(m_api.showWindow(ui), 0);
    QCOMPARE(answerer.seen().size(), 1);
    QVERIFY(!widget(ui)->isVisible());
    // Shown again, the same dialog comes back.
    ModalAnswerer again;
    again.press(QStringLiteral("取消"));
    QCOMPARE(m_api.showWindow(ui), 0);
    QCOMPARE(again.seen().size(), 1);
}

void TestSettingUiHost::cancelRestoresStored_data()
{
    QTest::addColumn<bool>("stored"); // an OK stored 300 dpi, "照片"
    QTest::addColumn<QString>("how");
    // Two states by three ways of leaving makes six rows.
    for (bool stored : {false, true}) {
        const char *when = stored ? "after OK" : "first use";
        QTest::addRow("%s, 取消", when) << stored << QStringLiteral("cancel");
        QTest::addRow("%s, close button", when) << stored << QStringLiteral("close");
        QTest::addRow("%s, Escape", when) << stored << QStringLiteral("escape");
    }
}

// Leaving without OK must bring back the last stored choice in the form, the getters and what is
// sent to the device. In the "after OK" rows a first showing stores rows 4 and 0, which read as
// 300 dpi and type 0; the second picks rows 0 and 1 and drops them, so 300 and 0 must come back.
void TestSettingUiHost::cancelRestoresStored()
{
    QFETCH(bool, stored);
    QFETCH(QString, how);
    // Each row gets a new folder, because all of them use the same device name: a file stored by
    // one row would spoil the "first use" of another.
    QTemporaryDir folder(m_sandbox->root() + QStringLiteral("/restore-XXXXXX"));
    void *ui = boundDialog(folder.path(), record("restorer"));
    QVERIFY(ui);
    auto choose = [](QWidget *w, int resolutionRow, int fileTypeRow) {
        child<QComboBox>(w, "resolution_gengel_slide")->setCurrentIndex(resolutionRow);
        child<QComboBox>(w, "color_correction")->setCurrentIndex(fileTypeRow);
    };
    if (stored) {
        ModalAnswerer answerer;
        answerer.act([&](QWidget *w) {
            choose(w, 4, 0);
            child<QPushButton>(w, "sure")->click();
        });
        QCOMPARE(m_api.showWindow(ui), 0);
    }
    const int dpi = stored ? 300 : 200;
    const int fileType = stored ? 0 : 2;

    ModalAnswerer answerer;
    answerer.act([&](QWidget *w) {
        choose(w, 0, 1);
        if (how == QLatin1String("escape"))
            QTest::keyClick(w, Qt::Key_Escape);
        else if (how == QLatin1String("close"))
            w->close();
        else
            child<QPushButton>(w, "cancel")->click();
    });
    QCOMPARE(m_api.showWindow(ui), 0);
    QCOMPARE(answerer.seen().size(), 1);

    QCOMPARE(m_api.getCurrentResolution(ui), dpi);
    QCOMPARE(m_api.getCurrentFiletype(ui), fileType);
    const int before = optionSets().size();
    m_api.setAllParam(ui);
    const QStringList sent = optionSets().mid(before);
    QVERIFY(sent.contains(QStringLiteral("set resolution %1").arg(dpi)));
    // 75 dpi is the abandoned choice, resolution row 0. The check above would still pass if both
    // values were sent, so its absence is tested too.
    QVERIFY(!sent.contains(QStringLiteral("set resolution 75")));
}

// Four windows appear in turn: the dialog, the question whether to use the preview's values, the
// notice about the smallest area, and the dialog again. The answers are queued in that order, and
// a change in the order of the boxes breaks the test.
void TestSettingUiHost::okWithTooSmallPreviewArea()
{
    void *ui = boundDialog(m_sandbox->root() + QStringLiteral("/small"), record("small"));
    QVERIFY(ui);

    ModalAnswerer answerer;
    answerer.act([](QWidget *w) {
        child<QDoubleSpinBox>(w, "offset_w")->setValue(10);
        child<QDoubleSpinBox>(w, "offset_h")->setValue(20);
        // A direct click would open the question while this answer is still running, and the
        // answerer could not get to it.
        clickLater(w, "sure");
    });
    answerer.press(QStringLiteral("Yes"));
    answerer.press(QStringLiteral("OK"));
    // Back in the dialog, which stayed open with the short side raised.
    bool stillShown = false;
    // Filled in while the dialog is open the second time, since the cancel that follows may reset
    // the fields.
    double w = 0, h = 0;
    answerer.act([&](QWidget *d) {
        stillShown = d->isVisible();
        w = child<QDoubleSpinBox>(d, "offset_w")->value();
        h = child<QDoubleSpinBox>(d, "offset_h")->value();
        clickLater(d, "cancel");
    });
    QCOMPARE(m_api.showWindow(ui), 0);

    QCOMPARE(answerer.seen().size(), 4);
    QCOMPARE(answerer.seen().at(1).title, QStringLiteral("预览设置"));
    QCOMPARE(answerer.seen().at(1).text, QStringLiteral("是否使用预览中的设置的值？"));
    QCOMPARE(answerer.seen().at(2).title, QStringLiteral("提示"));
    QCOMPARE(answerer.seen().at(2).text, QStringLiteral("所选择的区域不能小于 15.0x15.0 毫米"));
    QVERIFY(stillShown);
    // Only the side below the limit is raised: 10 becomes 15, while 20 stays.
    QCOMPARE(w, 15.0);
    QCOMPARE(h, 20.0);
}

// Sets the form's widgets by hand on a dialog without a device and checks how each getter turns
// them into a number.
void TestSettingUiHost::getterRules()
{
    void *ui = m_api.create(nullptr);
    m_dialogs << ui;
    QDialog *d = widget(ui);

    auto *source = child<QComboBox>(d, "source");
    // The rows are chosen by number below, so this counts on the combo box being empty before a
    // device is bound.
    source->addItems({QStringLiteral("文档进纸器"), QStringLiteral("平板")});
    child<QSpinBox>(d, "waitingjob_value")->setValue(30);
    source->setCurrentIndex(0);
    // The waiting time counts only for the flatbed, row 1; with the feeder chosen the 30 in the
    // field is reported as 0.
    QCOMPARE(m_api.getWaitingJobTime(ui), 0);
    source->setCurrentIndex(1);
    QCOMPARE(m_api.getWaitingJobTime(ui), 30);

    auto *resolution = child<QComboBox>(d, "resolution_gengel_slide");
    QCOMPARE(m_api.getCurrentResolution(ui), 200);
    resolution->addItem(QStringLiteral("custom-250"));
    // The added entry is row 7, after the seven built-in ones, rows 0 to 6. Its value is the
    // number behind the dash, 250; text that is no number, as in "custom-abc", gives 0.
    resolution->setCurrentIndex(7);
    QCOMPARE(m_api.getCurrentResolution(ui), 250);
    resolution->setItemText(7, QStringLiteral("custom-abc"));
    QCOMPARE(m_api.getCurrentResolution(ui), 0);

    auto *split = child<QComboBox>(d, "split_image");
    split->setCurrentIndex(2);
    // The answer is yes or no and not the row: row 2 gives 1.
    QCOMPARE(m_api.isSplitScan(ui), 1);
}

void TestSettingUiHost::frameAfterConstruction()
{
    void *ui = m_api.create(nullptr);
    m_dialogs << ui;
    QDialog *d = widget(ui);
    // isVisible() is true only while the window itself is shown, so the checks below need this.
    d->show();
    auto *tabs = child<QTabWidget>(d, "tabWidget");
    auto *preview = child<QPushButton>(d, "preview");
    QCOMPARE(tabs->currentIndex(), 0);
    QVERIFY(!preview->isVisible());
    QVERIFY(child<QPushButton>(d, "sure")->isVisible());
    // The eighth tab is still there, so the tab numbers do not shift, but it has no title and
    // cannot be chosen.
    QVERIFY(!tabs->isTabEnabled(7));
    QVERIFY(tabs->tabText(7).isEmpty());
    tabs->setCurrentIndex(5);
    // The preview button belongs to tab 5 alone among the tabs tried here: hidden on 0, shown on
    // 5, hidden again on 6.
    QVERIFY(preview->isVisible());
    tabs->setCurrentIndex(6);
    QVERIFY(!preview->isVisible());
    // unboundDialog() looks for a visible settings window by name, and this one would be found if
    // it stayed open.
    d->hide();
}

void TestSettingUiHost::unboundDialog()
{
    // Nothing is stored without a binding: no file anywhere in the sandbox.
    const QStringList before = filesUnder(m_sandbox->root());
    void *ui = m_api.create(nullptr);
    m_dialogs << ui;

    const QList<std::function<void(QWidget *)>> answers = {
        [](QWidget *w) { child<QPushButton>(w, "sure")->click(); },
        [](QWidget *w) {
            child<QPushButton>(w, "default_setting")->click();
            child<QPushButton>(w, "cancel")->click();
        },
        [](QWidget *w) { w->close(); },
    };
    for (const auto &answer : answers) {
        ModalAnswerer answerer;
        answerer.act(answer);
        QCOMPARE(m_api.showWindow(ui), 0);
        QCOMPARE(answerer.seen().size(), 1);
    }
    m_api.setAllParam(ui);
    // The switch reports a change even without a device to send it to.
    QCOMPARE(m_api.setBlankPageFunc(ui, true), true);

    // The dialog outGetStr shows is never bound either.
    QCOMPARE(m_api.outGetStr(QStringLiteral("abc")), QStringLiteral("abc hell"));
    // outGetStr() returns only the text and no handle, so its window has to be found among the
    // top-level ones; the test's own dialog is left out.
    QDialog *shown = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("PellionSetting") && w->isVisible() && w != widget(ui))
            shown = qobject_cast<QDialog *>(w);
    QVERIFY(shown);
    child<QPushButton>(shown, "default_setting")->click();
    child<QPushButton>(shown, "sure")->click();
    QVERIFY(!shown->isVisible());
    shown->show();
    child<QPushButton>(shown, "cancel")->click();
    QVERIFY(!shown->isVisible());
    // Not in m_dialogs, so the test deletes it itself.
    delete shown;

    QCOMPARE(filesUnder(m_sandbox->root()), before);
}

// Names that cannot serve as a file name inside the settings folder. "../x", for one, would put
// x.ini beside the folder.
void TestSettingUiHost::unsafeDeviceNames_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("parent") << QByteArray("..");
    QTest::newRow("up and over") << QByteArray("../x");
    QTest::newRow("slash") << QByteArray("a/b");
    QTest::newRow("absolute") << QByteArray("/tmp/x");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("line feed") << QByteArray("a\nb");
}

void TestSettingUiHost::unsafeDeviceNames()
{
    QFETCH(QByteArray, name);
    // Two levels deep, so that a file written one level up is still inside the sandbox and
    // filesUnder() sees it.
    const QString folder = m_sandbox->root() + QStringLiteral("/unsafe/conf");
    QVERIFY(QDir().mkpath(folder));
    const QStringList before = filesUnder(m_sandbox->root());

    void *ui = m_api.create(nullptr);
    m_dialogs << ui;
    SANE_Handle h = open();
    const DeviceRecord r = record(name);
    QCOMPARE(m_api.init(ui, h, const_cast<DeviceRecord *>(&r), QFile::encodeName(folder).constData()), 0);

    // After a refused binding the dialog can still be shown, but neither button may write a file.
    for (const char *button : {"确定", "取消"}) {
        ModalAnswerer answerer;
        answerer.press(QString::fromUtf8(button));
        QCOMPARE(m_api.showWindow(ui), 0);
    }
    QCOMPARE(filesUnder(m_sandbox->root()), before);
}

void TestSettingUiHost::deviceNameReadWithinItsField()
{
    // A name that fills its 128 bytes without a NUL ends there, not in the
    // backend field behind it; a folder holding "%2" is taken as it is.
    const QString folder = m_sandbox->root() + QStringLiteral("/conf%2x");
    const QByteArray name(128, 'n');
    // The backend begins right behind the last 'n', so a read that ran on would put "pellion_adv"
    // into the file name.
    void *ui = boundDialog(folder, record(name, "pellion_adv"));
    QVERIFY(ui);
    ModalAnswerer answerer;
    answerer.press(QStringLiteral("确定"));
    QCOMPARE(m_api.showWindow(ui), 0);
    QVERIFY(QFile::exists(folder + QLatin1Char('/') + QString::fromLatin1(name) + QStringLiteral(".ini")));
    QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 1);
}

// Only pellion_adv, in capitals or not, keeps the long-paper option; "pellion" alone is not
// enough.
void TestSettingUiHost::backendSwitch_data()
{
    QTest::addColumn<QByteArray>("backend");
    QTest::addColumn<bool>("longPaperHidden");
    QTest::newRow("pellion_adv") << QByteArray("pellion_adv") << false;
    QTest::newRow("capitals") << QByteArray("PELLION_ADV") << false;
    QTest::newRow("orbelle_adv") << QByteArray("Orbelle_adv") << true;
    QTest::newRow("another") << QByteArray("pellion") << true;
}

void TestSettingUiHost::backendSwitch()
{
    QFETCH(QByteArray, backend);
    QFETCH(bool, longPaperHidden);
    void *ui = boundDialog(m_sandbox->root() + QStringLiteral("/backend"), record("backend", backend));
    QVERIFY(ui);
    // isHidden() tells whether the widget itself was hidden; isVisible() would be false in all
    // rows, since the dialog is not shown here.
    QCOMPARE(child<QWidget>(widget(ui), "long_paper_scan")->isHidden(), longPaperHidden);
}

// Supplies main() with a QApplication. The .moc include after it is needed because the Q_OBJECT
// class is declared in a .cpp file.
QTEST_MAIN(TestSettingUiHost)
#include "tst_settinguihost.moc"
