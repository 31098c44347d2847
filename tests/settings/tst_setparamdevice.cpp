// The settings dialog against a scanner, through the real libsane and the
// fake backend: the options read into the form, the options written for a
// job, the getters and the reopen.
#include "formchild.h"
#include "sanesandbox.h"
#include "scanstate.h"
#include "setparam.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QScrollBar>
#include <QSlider>
#include <QtTest>

#include <sane/sane.h>

namespace {

// The texts in display order, so one comparison catches missing, extra and misplaced rows.
QStringList rows(QComboBox *box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

// Modes in the device's own order, not Lineart, Gray, Color; sources without
// "Auto"; a resolution outside the dialog's table.
const char kScenario[] = R"(
device docscan | Pellion | DocScan 1 | sheetfed scanner
device tcp 10.0.0.5 9102 | Pellion | NetScan | sheetfed scanner
option                | Mode         | GROUP  | NONE | 0  | 0 | none | 
option mode           | Scan mode    | STRING | NONE | 32 |   | list:Gray,Color | Gray
option source         | Scan source  | STRING | NONE | 32 |   | list:Flatbed,ADF | Flatbed
option resolution     | Resolution   | INT    | DPI  | 4  |   | words:150,300,400,600 | 150
option paper-size     | Paper size   | STRING | NONE | 32 |   | list:user_define,business_card,Check,A4,A5,A6,Letter,B5,B6 | A4
option tl-x           | Top-left x   | FIXED  | MM   | 4  |   | range:0,215.9,0 | 0
option tl-y           | Top-left y   | FIXED  | MM   | 4  |   | range:0,355.6,0 | 0
option br-x           | Bottom-right x | FIXED | MM  | 4  |   | range:0,215.9,0 | 210
option br-y           | Bottom-right y | FIXED | MM  | 4  |   | range:0,355.6,0 | 297
option brightness     | Brightness   | INT    | NONE | 4  |   | range:-100,100,1 | 0
option contrast       | Contrast     | INT    | NONE | 4  |   | range:-100,100,1 | 0
option color-register | Registration | BOOL   | NONE | 4  |   | none | 0
option gamma-value    | Gamma        | FIXED  | NONE | 4  |   | range:0,10,0 | 1
option calibrate      | Calibrate    | BUTTON | NONE | 0  |   | none |
option label          | Label        | STRING | NONE | 8  |   | none | x
)";

// Descriptors that do not match what their names promise.
const char kHostile[] = R"(
device docscan | Pellion | DocScan 1 | sheetfed scanner
option mode           | Scan mode    | INT    | NONE | 4  |   | list:Gray,Color | 0
option source         | Scan source  | STRING | NONE | 32 |   | nulllist | Flatbed
option resolution     | Resolution   | INT    | DPI  | 4  |   | nullwords | 150
option tl-x           | Top-left x   | FIXED  | MM   | 4  |   | nullrange | 0
option tl-y           | Top-left y   | STRING | NONE | 16 |   | range:0,355.6,0 | 0
option br-x           | Bottom-right x | INT  | MM   | 4  |   | words:1,2 | 210
option br-y           | Bottom-right y | FIXED | MM  | 4  |   | list:a,b | 297
option paper-size     | Paper size   | STRING | NONE | 3  |   | none | A4
option brightness     | Brightness   | STRING | NONE | 3  |   | none | 0
option contrast       | Contrast     | INT    | NONE | 8  |   | none | 0,0
)";

} // namespace

// The tests and the dialog work on the same globals: device, adf and reopendev. A test sets them
// up before it calls the dialog and reads them back afterwards, and cleanup() takes away the
// handle between tests.
class TestSetParamDevice : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();

    void readsDescriptors();
    void hostileDescriptors();
    void setAllParamLog_data();
    void setAllParamLog();
    void setDriverParamByType_data();
    void setDriverParamByType();
    void networkDeviceClosed();
    void reopenDevice();
    void getters();
    void modeOrderOfTestBackend();

private:
    // One sandbox per process: libsane reads its configuration folder once.
    void start(const QStringList &backends, const char *scenario);
    void open(SetParam &dialog, const char *name, const QString &model);
    QStringList callsSince(int from) const { return m_sandbox->calls().mid(from); }

    QScopedPointer<SaneSandbox> m_sandbox;
};

void TestSetParamDevice::start(const QStringList &backends, const char *scenario)
{
    // The first caller decides on backends and scenario for the whole process. Tests that need
    // kHostile or the test backend therefore cannot share a run with those that use kScenario.
    if (m_sandbox)
        return;
    // The order matters: the sandbox has to be in place when libsane is initialised, and libsane
    // before the first open.
    m_sandbox.reset(new SaneSandbox(backends, QString::fromUtf8(scenario)));
    QCOMPARE(int(sane_init(nullptr, nullptr)), int(SANE_STATUS_GOOD));
}

// Opens the scanner as the program would before it hands over: opendevice() gets only the name and
// the model and reads the options through the global handle.
void TestSetParamDevice::open(SetParam &dialog, const char *name, const QString &model)
{
    // Cleared first, so a failed open cannot leave an older handle behind for the dialog or for
    // cleanup().
    device = nullptr;
    QCOMPARE(int(sane_open(name, &device)), int(SANE_STATUS_GOOD));
    dialog.opendevice(QByteArray(name), model);
}

void TestSetParamDevice::cleanup()
{
    // Runs after every data row too, so each row opens its own handle. A test that ends without a
    // handle, such as networkDeviceClosed(), has nothing to close here.
    if (device) {
        sane_close(device);
        device = nullptr;
    }
}

// What the form shows after reading kScenario: which lists come from the device, and where the
// form has a choice or limit of its own.
void TestSetParamDevice::readsDescriptors()
{
    start({"fakescan"}, kScenario);
    SetParam dialog;
    open(dialog, "fakescan:docscan", "DocScan 1");

    QCOMPARE(dialog.windowTitle(), QStringLiteral("DocScan 1"));
    auto *mode = child<QComboBox>(&dialog, "mode");
    QCOMPARE(rows(mode), QStringList({"灰度", "彩色"}));
    // The device reports Gray as its current mode; the form selects colour all the same.
    QCOMPARE(mode->currentText(), QStringLiteral("彩色"));
    auto *source = child<QComboBox>(&dialog, "source");
    QCOMPARE(rows(source), QStringList({"平板", "自动输稿器"}));
    // Here too the form makes its own choice: the device stands at Flatbed, the feeder is
    // selected.
    QCOMPARE(source->currentText(), QStringLiteral("自动输稿器"));
    auto *resolution = child<QComboBox>(&dialog, "resolution_gengel_slide");
    // The first four rows are the device's list. The 1200 row is added by the form;
    // setAllParamLog() shows what is sent for it.
    QCOMPARE(rows(resolution), QStringList({"150*150", "300*300", "400*400", "600*600", "1200*1200"}));
    // 300 is preselected although the device stands at 150.
    QCOMPARE(resolution->currentText(), QStringLiteral("300*300"));
    // The getter gives the bare number, without the doubled form of the row.
    QCOMPARE(dialog.getResolution(), QStringLiteral("300"));

    // The A4 preset was applied; the form's maxima are its own.
    auto *paper = child<QComboBox>(&dialog, "paper_size");
    QCOMPARE(paper->currentIndex(), 3);
    auto *brx = child<QDoubleSpinBox>(&dialog, "br_x");
    auto *bry = child<QDoubleSpinBox>(&dialog, "br_y");
    auto *tlx = child<QDoubleSpinBox>(&dialog, "tl_x");
    // The device's limits are 215.9 and 355.6, so these two boxes go slightly beyond them.
    QCOMPARE(brx->maximum(), 216.0);
    QCOMPARE(bry->maximum(), 356.0);
    QCOMPARE(brx->value(), 210.0);
    QCOMPARE(bry->value(), 297.0);
    QCOMPARE(tlx->maximum(), 215.9);
    // The device's range has a step of 0, with which the arrows of the box would do nothing; the
    // form steps by 0.1.
    QCOMPARE(tlx->singleStep(), 0.1);
    QCOMPARE(child<QDoubleSpinBox>(&dialog, "tl_y")->maximum(), 355.6);
    QCOMPARE(child<QDoubleSpinBox>(&dialog, "offset_y")->maximum(), 355.6);
    QCOMPARE(child<QDoubleSpinBox>(&dialog, "preview_widget")->maximum(), 215.9);
    QCOMPARE(child<QDoubleSpinBox>(&dialog, "preview_height")->maximum(), 355.6);
    // With a preset paper the area is fixed, so its group is disabled.
    QVERIFY(!child<QWidget>(&dialog, "fixed_sizesetting")->isEnabled());

    // A local scanner keeps its handle.
    QVERIFY(device != nullptr);
}

// Option names alone prove nothing about type, size or constraint. This test feeds descriptors
// that contradict their names and expects the form to ignore them when reading, and to respect the
// declared sizes when writing.
void TestSetParamDevice::hostileDescriptors()
{
    start({"fakescan"}, kHostile);
    SetParam dialog;
    open(dialog, "fakescan:docscan", "DocScan 1");
    // Every mismatching option is left alone: the form stays as built.
    QCOMPARE(child<QComboBox>(&dialog, "mode")->count(), 0);
    // The form has no modes or sources of its own, so an ignored descriptor leaves both lists
    // empty.
    QCOMPARE(child<QComboBox>(&dialog, "source")->count(), 0);
    // These are the form's built-in rows, plain numbers; rows read from a device look like
    // "150*150".
    QCOMPARE(rows(child<QComboBox>(&dialog, "resolution_gengel_slide")),
             QStringList({"100", "150", "200", "300", "400", "600"}));
    // A dialog that never met a device supplies the value to compare with, so the form's own
    // maximum need not be repeated here.
    SetParam fresh;
    QCOMPARE(child<QDoubleSpinBox>(&dialog, "br_x")->maximum(), child<QDoubleSpinBox>(&fresh, "br_x")->maximum());

    // Writing the job's options keeps to each option's own size: texts are
    // cut to fit with their end, a two-word option gets both words.
    child<QComboBox>(&dialog, "paper_size")->setCurrentIndex(6);
    // The option is a text of 3 bytes, one of them for the terminator: "100" becomes "10".
    child<QSlider>(&dialog, "brightness")->setValue(100);
    // This option is 8 bytes long, two 4-byte words. The value goes into the first and the second
    // is 0, giving "-7,0".
    child<QSlider>(&dialog, "contrast")->setValue(-7);
    const int before = m_sandbox->calls().size();
    dialog.setAllParam();
    // "Letter" in 3 bytes is "Le". Mode and source are missing from the log because their lists
    // are empty, and the corners because the paper is a preset.
    QCOMPARE(callsSince(before), QStringList({"set brightness 10", "set contrast -7,0", "set paper-size Le",
                                              "set resolution 150"}));
}

// Each log is the complete list of writes in order: source and mode lead, the paper comes before
// the corners, and the resolution is last.
void TestSetParamDevice::setAllParamLog_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("paper");
    QTest::addColumn<QList<double>>("area"); // tl-x, tl-y, width, height
    QTest::addColumn<QString>("resolution");
    QTest::addColumn<int>("adfFlag");
    QTest::addColumn<QStringList>("log");

    // Paper 0 is the custom size: the device is told user_define first and then gets the four
    // corners. As the area starts at 0, a width of 100.5 is also the br-x value.
    QTest::newRow("custom area, feeder") << "自动输稿器" << "彩色" << 0 << QList<double>{0, 0, 100.5, 150} << "300*300" << 1
                                         << QStringList{"set source ADF", "set mode Color", "set brightness 12",
                                                        "set contrast -7", "set color-register 0",
                                                        "set paper-size user_define", "set tl-x 0", "set tl-y 0",
                                                        "set br-x 100.5", "set br-y 150", "set resolution 300"};
    // For a preset the name of the paper is enough; no corners are written.
    QTest::newRow("preset paper, flatbed") << "平板" << "灰度" << 4 << QList<double>{} << "400*400" << 0
                                           << QStringList{"set source Flatbed", "set mode Gray", "set brightness 12",
                                                          "set contrast -7", "set color-register 0",
                                                          "set paper-size A5", "set resolution 400"};
    // The device offers at most 600, so the form's 1200 row is sent as 600.
    QTest::newRow("1200 scanned at 600") << "平板" << "彩色" << 3 << QList<double>{} << "1200*1200" << 0
                                         << QStringList{"set source Flatbed", "set mode Color", "set brightness 12",
                                                        "set contrast -7", "set color-register 0",
                                                        "set paper-size A4", "set resolution 600"};
}

void TestSetParamDevice::setAllParamLog()
{
    QFETCH(QString, source);
    QFETCH(QString, mode);
    QFETCH(int, paper);
    QFETCH(QList<double>, area);
    QFETCH(QString, resolution);
    QFETCH(int, adfFlag);
    QFETCH(QStringList, log);

    start({"fakescan"}, kScenario);
    SetParam dialog;
    open(dialog, "fakescan:docscan", "DocScan 1");
    child<QComboBox>(&dialog, "source")->setCurrentText(source);
    child<QComboBox>(&dialog, "mode")->setCurrentText(mode);
    child<QComboBox>(&dialog, "resolution_gengel_slide")->setCurrentText(resolution);
    // Chosen before the area is filled in, since a preset puts its own values into these boxes.
    child<QComboBox>(&dialog, "paper_size")->setCurrentIndex(paper);
    if (paper == 4) {
        // The preset fills and locks the area.
        QCOMPARE(child<QDoubleSpinBox>(&dialog, "br_x")->value(), 148.0);
        QCOMPARE(child<QDoubleSpinBox>(&dialog, "br_y")->value(), 210.0);
        QVERIFY(!child<QWidget>(&dialog, "fixed_sizesetting")->isEnabled());
    }
    // In the order of the numbers in the area column.
    const char *names[] = {"tl_x", "tl_y", "br_x", "br_y"};
    // Preset rows have an empty area, so the values filled in by the preset stay.
    for (int i = 0; i < area.size(); ++i)
        child<QDoubleSpinBox>(&dialog, names[i])->setValue(area.at(i));
    child<QSlider>(&dialog, "brightness")->setValue(12);
    child<QSlider>(&dialog, "contrast")->setValue(-7);

    // Starts at the opposite of what is expected, for example 0 for the feeder row, so the final
    // check passes only if setAllParam() sets the flag.
    adf = 1 - adfFlag;
    const int before = m_sandbox->calls().size();
    dialog.setAllParam();
    QCOMPARE(callsSince(before), log);
    QCOMPARE(adf, adfFlag);
}

// One row for each option type, with the text handed in and the write expected. An empty log means
// that the device must not be written to at all.
void TestSetParamDevice::setDriverParamByType_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QStringList>("log");

    // The name is matched without regard to case, and of "300*300" only the leading number counts.
    QTest::newRow("int from leading number") << QByteArray("RESOLUTION") << QByteArray("300*300")
                                             << QStringList{"set resolution 300"};
    QTest::newRow("negative int") << QByteArray("brightness") << QByteArray("-40") << QStringList{"set brightness -40"};
    QTest::newRow("bool") << QByteArray("color-register") << QByteArray("1") << QStringList{"set color-register 1"};
    QTest::newRow("fixed") << QByteArray("br-x") << QByteArray("215.9") << QStringList{"set br-x 215.9"};
    // As with integers, the number ends at the first character that does not belong to it.
    QTest::newRow("fixed with tail") << QByteArray("gamma-value") << QByteArray("2.5x") << QStringList{"set gamma-value 2.5"};
    QTest::newRow("string") << QByteArray("mode") << QByteArray("Gray") << QStringList{"set mode Gray"};
    // The option has 8 bytes including the terminator, which leaves room for 7 of the 10
    // characters.
    QTest::newRow("string cut to size") << QByteArray("label") << QByteArray("abcdefghij")
                                        << QStringList{"set label abcdefg"};
    // A button carries no value, and setting a parameter does not press it.
    QTest::newRow("button") << QByteArray("calibrate") << QByteArray("1") << QStringList{};
    QTest::newRow("unknown name") << QByteArray("no-such") << QByteArray("1") << QStringList{};
    // An empty text is skipped, not written as an empty string. This is also what keeps an empty
    // list in the form from changing the device.
    QTest::newRow("empty value") << QByteArray("mode") << QByteArray("") << QStringList{};
}

void TestSetParamDevice::setDriverParamByType()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, value);
    QFETCH(QStringList, log);

    start({"fakescan"}, kScenario);
    SetParam dialog;
    // Needed for the first call below, which has to cope with no scanner being open.
    device = nullptr;
    dialog.setDriverParam(name.constData(), value.constData()); // no device: nothing
    QCOMPARE(int(sane_open("fakescan:docscan", &device)), int(SANE_STATUS_GOOD));
    // Counted after the open, so the log holds only what the second call wrote.
    const int before = m_sandbox->calls().size();
    dialog.setDriverParam(name.constData(), value.constData());
    QCOMPARE(callsSince(before), log);
}

// For the network scanner opendevice() reads the options and then gives the handle back, while the
// local one in readsDescriptors() stays open.
void TestSetParamDevice::networkDeviceClosed()
{
    start({"fakescan"}, kScenario);
    SetParam dialog;
    open(dialog, "fakescan:tcp 10.0.0.5 9102", "NetScan");
    // The global must be cleared along with the close, otherwise cleanup() would close the same
    // handle again.
    QCOMPARE(device, nullptr);
    QCOMPARE(m_sandbox->calls().last(), QStringLiteral("close"));
    // The options were read before the handle went.
    QCOMPARE(child<QComboBox>(&dialog, "source")->count(), 2);
}

void TestSetParamDevice::reopenDevice()
{
    start({"fakescan"}, kScenario);
    SetParam dialog;
    open(dialog, "fakescan:docscan", "DocScan 1");
    // The handle is closed and cleared here, so the one found below must have been opened by
    // reopendevice().
    sane_close(device);
    device = nullptr;

    // False beforehand, so that it is the reopen that turns it true.
    reopendev = false;
    const int before = m_sandbox->calls().size();
    dialog.reopendevice(QByteArray("fakescan:docscan"), QStringLiteral("DocScan 1"));
    QVERIFY(device != nullptr);
    QVERIFY(reopendev);
    const QStringList calls = callsSince(before);
    QCOMPARE(calls.first(), QStringLiteral("open docscan GOOD"));
    // The resolution is the last option that setAllParam() writes, so seeing it at the end means
    // that the whole set went out.
    QCOMPARE(calls.last(), QStringLiteral("set resolution 300")); // every option written first
    sane_close(device);

    // No such scanner exists in the scenario. The global still holds the handle just closed, and
    // the failed reopen has to replace it with null, or cleanup() would close it a second time.
    dialog.reopendevice(QByteArray("fakescan:gone"), QStringLiteral("DocScan 1"));
    QCOMPARE(device, nullptr);
    QVERIFY(!reopendev);
}

// Sets the widgets by hand and reads them back through the three getters, which return their
// results through reference parameters.
void TestSetParamDevice::getters()
{
    start({"fakescan"}, kScenario);
    SetParam dialog;
    open(dialog, "fakescan:docscan", "DocScan 1");

    child<QCheckBox>(&dialog, "time_delay_b")->setChecked(true);
    child<QScrollBar>(&dialog, "time_delay_set")->setValue(7);
    // Starts with values other than those expected, so a getter that leaves a parameter untouched
    // is noticed.
    bool delay = false;
    int seconds = 0;
    dialog.getDelayScanSetting(delay, seconds);
    QVERIFY(delay);
    QCOMPARE(seconds, 7);

    child<QLineEdit>(&dialog, "name_before")->setText(QStringLiteral("doc"));
    child<QComboBox>(&dialog, "dateformat")->setCurrentIndex(3);
    // The list starts at length 1, so row 5 stands for 6 digits, the serial value expected below.
    child<QComboBox>(&dialog, "image_num_length")->setCurrentIndex(5);
    child<QCheckBox>(&dialog, "image_time")->setChecked(true);
    child<QCheckBox>(&dialog, "image_cover")->setChecked(true);
    QString prefix, format;
    bool date = false, time = false, cover = false;
    int serial = -1;
    dialog.getNameFormat(prefix, format, date, time, serial, cover);
    QCOMPARE(prefix, QStringLiteral("doc"));
    // The getter hands out the date pattern of row 3, not the row number.
    QCOMPARE(format, QStringLiteral("MM-dd-yyyy"));
    QVERIFY(date && time && cover);
    QCOMPARE(serial, 6);
    child<QCheckBox>(&dialog, "image_number")->setChecked(false);
    dialog.getNameFormat(prefix, format, date, time, serial, cover);
    // The length chosen above is still 6, but with numbering switched off the getter reports 0.
    QCOMPARE(serial, 0); // random names

    // The four flags start as the reverse of what is checked below, and the numbers at -1, which
    // none of the checks expects.
    bool colour = true, network = true, rmgray = false, bleed = false;
    float gamma = 0;
    int filetype = -1, quality = -1, dpi = -1, rotate = -1, background = -1, sensitivity = -1, fill = -1;
    QString folder, address;
    // Fills all the variables above by reference, so it can be called again after each change to
    // the form.
    auto config = [&] {
        dialog.getImageConfig(colour, gamma, network, rmgray, filetype, folder, address, quality, dpi, rotate, bleed,
                              background, sensitivity, fill);
    };
    child<QComboBox>(&dialog, "filetype")->setCurrentIndex(1);
    child<QComboBox>(&dialog, "rotate")->setCurrentIndex(2);
    child<QDoubleSpinBox>(&dialog, "gamma_value")->setValue(1.5);
    child<QComboBox>(&dialog, "background_processing")->setCurrentIndex(1);
    child<QScrollBar>(&dialog, "background_processing_sensitivity")->setValue(4);
    child<QComboBox>(&dialog, "background_processing_setting")->setCurrentIndex(1);
    child<QCheckBox>(&dialog, "imprevention")->setChecked(true);
    config();
    QVERIFY(!colour && !network && rmgray && bleed);
    QCOMPARE(gamma, 1.5f);
    QCOMPARE(filetype, 1);
    // Nothing was entered for the folder: this is the form's default, below the sandbox's home and
    // not the real user's.
    QCOMPARE(folder, m_sandbox->home() + "/vx-scan-image/");
    QCOMPARE(quality, 3);
    QCOMPARE(rotate, 2);
    QCOMPARE(background, 1);
    QCOMPARE(sensitivity, 4);
    QCOMPARE(fill, 1);

    // The resolution is the number the device was given, also off the table.
    auto *resolution = child<QComboBox>(&dialog, "resolution_gengel_slide");
    // For the 1200 row the configuration says 1200, although setAllParam() sends 600 to the device
    // for it.
    for (const auto &[row, expected] : {std::pair{"400*400", 400}, std::pair{"1200*1200", 1200}, std::pair{"150*150", 150}}) {
        resolution->setCurrentText(QLatin1String(row));
        config();
        QCOMPARE(dpi, expected);
    }
}

// Checks the result on the device instead of a log: the frame format that SANE reports has to
// follow the text chosen in the form.
void TestSetParamDevice::modeOrderOfTestBackend()
{
    // SANE's own test backend lists Gray, Color: "彩色" must scan in colour.
    start({"test"}, "");
    SetParam dialog;
    open(dialog, "test:0", "frontend-tester");
    auto *mode = child<QComboBox>(&dialog, "mode");
    QCOMPARE(rows(mode), QStringList({"灰度", "彩色"}));
    mode->setCurrentText(QStringLiteral("彩色"));
    // Choosing a row changes only the form; the device learns of it through this call.
    dialog.setAllParam();
    SANE_Parameters params{};
    // Before a scan starts, SANE derives these parameters from the current options, so the mode
    // can be checked without scanning.
    QCOMPARE(int(sane_get_parameters(device, &params)), int(SANE_STATUS_GOOD));
    QCOMPARE(int(params.format), int(SANE_FRAME_RGB));
    // Back to grey on the same handle, so both rows are shown to reach the right mode and the
    // earlier colour setting does not stick.
    mode->setCurrentText(QStringLiteral("灰度"));
    dialog.setAllParam();
    QCOMPARE(int(sane_get_parameters(device, &params)), int(SANE_STATUS_GOOD));
    QCOMPARE(int(params.format), int(SANE_FRAME_GRAY));
}

QTEST_MAIN(TestSetParamDevice)
#include "tst_setparamdevice.moc"
