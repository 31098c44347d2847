// What the dialog sends to the scanner: whole option sequences as the fake
// backend logged them, for sides, sources and scan areas; the options that
// depend on a row or a switch; and the gamma table.

#include "modalanswerer.h"
#include "settinguifixture.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Selects how wholeSequence sets the scan area and which lines it then expects. The data table
// carries it as an int, so the enum needs no metatype declaration, and the test casts it back.
enum class Area { Plain, Centred, Crop, Preview };

// The order matters: wholeSequence and its table pick entries by position, 0 for the feeder, 1 for
// the flatbed and 2 for the automatic choice.
const char *const kSources[] = {"文档进纸器", "平板", "自动选择纸张来源"};

QString gammaLine(const QList<int> &table)
{
    QStringList words;
    for (int v : table)
        words << QString::number(v);
    return QStringLiteral("set gamma-table ") + words.join(QLatin1Char(','));
}

// The table expected at gamma 1.0, where entry i is i. setKnownState puts the gamma slider at 100,
// so wholeSequence expects this table in each row.
QList<int> identity()
{
    QList<int> t;
    for (int i = 0; i < 256; ++i)
        t << i;
    return t;
}

// T occurs only in the return type, so the compiler can't deduce it and callers have to name the
// widget class.
template<typename T>
T *w(QObject *dialog, const char *name)
{
    return child<T>(dialog, name);
}

// A row of -1 clears the selection, which the "noRows" setup relies on.
void setRow(QObject *d, const char *combo, int row)
{
    w<QComboBox>(d, combo)->setCurrentIndex(row);
}

} // namespace

// Qt Test runs the private slots in order, and a slot ending in _data fills the table for the slot
// of the same name. Each table row builds a fresh dialog through dialogFor, brings its widgets to
// a known state, calls setAllParam and compares the logged "set" lines with the expected ones.
class TestOptionWriter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void wholeSequence_data();
    void wholeSequence();
    void conditionalOptions_data();
    void conditionalOptions();
    void gammaTable_data();
    void gammaTable();

private:
    PellionSettingUI *dialogFor(const QByteArray &backend = "pellion_adv");
    void setBits(PellionSettingUI *d, int bits);
    void setSource(PellionSettingUI *d, const QString &text);
    void setKnownState(PellionSettingUI *d, bool centred);

    SettingUiFixture *m_fx = nullptr;
    QTemporaryDir m_dir;
    // Folder of the dialog made last. dialogFor changes it and setBits reads it, so setBits has to
    // run before another dialog is created.
    QString m_folder;
    // Owns the dialogs until cleanupTestCase. Its size also numbers the folders, so removing
    // entries early could give two dialogs the same folder.
    QList<PellionSettingUI *> m_dialogs;
};

void TestOptionWriter::initTestCase()
{
    m_fx = new SettingUiFixture;
}

void TestOptionWriter::cleanupTestCase()
{
    // The dialogs go first because they were bound through the fixture, which therefore has to
    // outlive them.
    qDeleteAll(m_dialogs);
    delete m_fx;
}

// Each dialog has a file of its own, so no row sees what another stored.
PellionSettingUI *TestOptionWriter::dialogFor(const QByteArray &backend)
{
    // The number is the count of dialogs made so far: the first gets d0, the second d1, and so on.
    m_folder = m_dir.path() + QStringLiteral("/d%1").arg(m_dialogs.size());
    QDir().mkpath(m_folder);
    PellionSettingUI *d = m_fx->bound(m_folder, "PS-286", backend);
    m_dialogs << d;
    return d;
}

// The sides byte is what a stored "multistream" loads.
void TestOptionWriter::setBits(PellionSettingUI *d, int bits)
{
    // The temporary QSettings is destroyed at the end of this statement, so the value has been
    // handed over before loadConfig asks for the "bits" group.
    QSettings(m_fx->iniPath(m_folder), QSettings::IniFormat)
        .setValue(QStringLiteral("bits/multistream"), QString::number(bits));
    d->loadConfig(QStringLiteral("bits"));
}

void TestOptionWriter::setSource(PellionSettingUI *d, const QString &text)
{
    QComboBox *source = w<QComboBox>(d, "source");
    // Clearing leaves the combo without a current row. With an empty text it stays that way, which
    // is the "no source row" case, where no source line is expected.
    source->clear();
    if (text.isEmpty())
        return;
    for (const char *s : kSources)
        source->addItem(QString::fromUtf8(s));
    source->setCurrentText(text);
}

// Every widget the writer reads, set to a value of its own.
void TestOptionWriter::setKnownState(PellionSettingUI *d, bool centred)
{
    // The rows and values chosen from here on are tied to the texts in wholeSequence: resolution
    // row 3 is expected as 200, color_dropout row 2 as Green, rotate row 4 as Auto Orientation. A
    // change here needs the same change there.
    w<QScrollBar>(d, "brightness_set")->setValue(5);
    w<QScrollBar>(d, "contrast_set")->setValue(-5);
    w<QScrollBar>(d, "gamma_set")->setValue(100);
    setRow(d, "gray_doc_type", 1);
    setRow(d, "binarization", 1);
    w<QScrollBar>(d, "binarization_value")->setValue(10);
    setRow(d, "invert", 1);
    setRow(d, "resolution_gengel_slide", 3);
    w<QCheckBox>(d, "redhead")->setChecked(true);
    // Front and rear detection get different values, so a mix-up of the sides shows: Gray, 40 and
    // Ignore Paper Color in front against BW, 60 and Normal at the back.
    setRow(d, "acd_nocolor_mode_front", 1);
    w<QScrollBar>(d, "acd_sensitivity_front")->setValue(40);
    setRow(d, "acd_mode_front", 1);
    setRow(d, "acd_nocolor_mode_back", 0);
    w<QScrollBar>(d, "acd_sensitivity_back")->setValue(60);
    setRow(d, "acd_mode_back", 0);
    setRow(d, "color_dropout", 2);
    w<QCheckBox>(d, "adv_color_dropout")->setChecked(false);
    w<QCheckBox>(d, "long_paper_scan")->setChecked(false);
    setRow(d, "background_setting_combobox", 2);
    w<QCheckBox>(d, "prefeed")->setChecked(true);
    w<QDoubleSpinBox>(d, "prefeed_time")->setValue(1.5);
    w<QCheckBox>(d, "ultrasonic")->setChecked(true);
    w<QCheckBox>(d, "length_detection")->setChecked(true);
    w<QCheckBox>(d, "stop_scanning_after_multifeed")->setChecked(true);
    setRow(d, "rotate", 4);
    setRow(d, "auto_orientation_mode", 1);
    w<QCheckBox>(d, "remove_blankpage")->setChecked(true);
    w<QSlider>(d, "blankpage_threshold")->setValue(30);
    setRow(d, "split_image", 2);
    w<QCheckBox>(d, "punch_hole_removal")->setChecked(true);
    setRow(d, "background_processing", 2);
    QComboBox *setting = w<QComboBox>(d, "background_processing_setting");
    // Row 1 has to exist before it can be selected below. A combo with fewer than two rows gets
    // its own pair, in which row 1 is 自动, expected as "Auto".
    if (setting->count() < 2) {
        setting->clear();
        setting->addItems({QStringLiteral("白色"), QStringLiteral("自动")});
    }
    setting->setCurrentIndex(1);
    w<QScrollBar>(d, "background_processing_sensitivity")->setValue(3);
    w<QCheckBox>(d, "despeckle")->setChecked(true);
    w<QSpinBox>(d, "despeckle_dotsnumber")->setValue(5);
    w<QSpinBox>(d, "despeckle_ratios")->setValue(2);
    setRow(d, "cachemode", 2);
    // setValue clamps to the current range, so the maximum is raised before 512 is set. The
    // "cache2" setup relies on it too when it sets 300.
    w<QScrollBar>(d, "cachemode_value")->setMaximum(1024);
    w<QScrollBar>(d, "cachemode_value")->setValue(512);
    w<QCheckBox>(d, "cachemode_use_default")->setChecked(false);
    w<QCheckBox>(d, "powersaving")->setChecked(true);
    w<QScrollBar>(d, "powersaving_time")->setValue(20);
    w<QCheckBox>(d, "poweroff")->setChecked(false);
    w<QCheckBox>(d, "eject_paper_opposite_side")->setChecked(true);

    // The paper: 200 x 297 at 5, 20 on a 215.9 x 355.6 device.
    w<QCheckBox>(d, "center_alignment")->setChecked(centred);
    // Despite their names, these two fields hold the width and height of the paper. The far corner
    // that gets sent is corner plus size: 5 + 200 = 205 and 20 + 297 = 317.
    auto *brX = w<QDoubleSpinBox>(d, "br_x");
    auto *brY = w<QDoubleSpinBox>(d, "br_y");
    // The ranges come before the values because a spin box cuts a value to its range. With the
    // default maximum of 99.99, neither 200 nor 297 would survive.
    brX->setRange(0, 215.9);
    brY->setRange(0, 355.6);
    w<QDoubleSpinBox>(d, "tl_x")->setRange(0, 215.9);
    w<QDoubleSpinBox>(d, "tl_y")->setRange(0, 355.6);
    // The paper rules keep the rectangle on the device: corner to 0 first.
    w<QDoubleSpinBox>(d, "tl_x")->setValue(0);
    w<QDoubleSpinBox>(d, "tl_y")->setValue(0);
    brX->setValue(200);
    brY->setValue(297);
    w<QDoubleSpinBox>(d, "tl_x")->setValue(5);
    w<QDoubleSpinBox>(d, "tl_y")->setValue(20);
    // The range has to reach below zero, since the bottom adjustment is -2 and a spin box starts
    // at a minimum of 0 by default.
    for (const char *name : {"crop_adjust_top", "crop_adjust_bottom", "crop_adjust_left", "crop_adjust_right"})
        w<QDoubleSpinBox>(d, name)->setRange(-10, 10);
    w<QDoubleSpinBox>(d, "crop_adjust_top")->setValue(1.5);
    w<QDoubleSpinBox>(d, "crop_adjust_bottom")->setValue(-2);
    w<QDoubleSpinBox>(d, "crop_adjust_left")->setValue(0);
    w<QDoubleSpinBox>(d, "crop_adjust_right")->setValue(0.5);
    auto *length = w<QDoubleSpinBox>(d, "length_detection_value");
    length->setMaximum(1000);
    // 25.4 mm is one inch, so the expected length option is exactly 1.
    length->setValue(25.4);
}

void TestOptionWriter::wholeSequence_data()
{
    // One bit per side and mode: 1, 2 and 4 are black and white, grey and colour in front, 8, 16
    // and 32 the same at the back, 64 and 128 colour detection in front and at the back.
    QTest::addColumn<int>("bits");
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("area");
    QTest::addColumn<QByteArray>("backend");
    QTest::addColumn<QStringList>("head"); // source, mode and multi-stream lines
    // The expected is_double_side_scan result. It follows the source as well as the bits: 36 is
    // true from the feeder but false from the flatbed.
    QTest::addColumn<bool>("duplex");

    const QString feeder = QString::fromUtf8(kSources[0]);
    const QString flatbed = QString::fromUtf8(kSources[1]);
    const QString automatic = QString::fromUtf8(kSources[2]);
    auto lines = [](std::initializer_list<const char *> l) {
        QStringList out;
        for (const char *s : l)
            out << QStringLiteral("set ") + QString::fromUtf8(s);
        return out;
    };
    const int plain = int(Area::Plain), centred = int(Area::Centred), crop = int(Area::Crop),
              preview = int(Area::Preview);

    QTest::newRow("front colour") << 4 << feeder << plain << QByteArray("pellion_adv")
                                  << lines({"source ADF Front", "mode Color", "multistream-list No Multi-Stream"})
                                  << false;
    QTest::newRow("colour on both sides") << 36 << feeder << plain << QByteArray("pellion_adv")
                                          << lines({"source ADF Duplex", "mode Color",
                                                    "multistream-list No Multi-Stream"})
                                          << true;
    // 27 is 1 + 2 + 8 + 16, so both sides ask for two streams. The mode line names the higher one,
    // Gray, and the multi-stream line names the pair.
    QTest::newRow("bw and grey on both sides, centred")
        << 27 << feeder << centred << QByteArray("pellion_adv")
        << lines({"source ADF Duplex", "mode Gray", "multistream-list Gray + BW"}) << true;
    QTest::newRow("bw on both sides, document found by the scanner")
        << 9 << feeder << crop << QByteArray("pellion_adv")
        << lines({"source ADF Duplex", "mode Lineart", "multistream-list No Multi-Stream"}) << true;
    QTest::newRow("rear bw") << 8 << feeder << plain << QByteArray("pellion_adv")
                             << lines({"source ADF Back", "mode Lineart", "multistream-list No Multi-Stream"})
                             << false;
    // This row and the next differ only in the capital letter of the backend name. The match is
    // case-sensitive: orbelle_adv gets "Auto Color Detection", Orbelle_adv gets "Auto Detection".
    // With detection on, no multistream-list line is expected.
    QTest::newRow("front detection, orbelle") << 64 << feeder << plain << QByteArray("orbelle_adv")
                                              << lines({"source ADF Front", "mode Auto Color Detection"}) << false;
    QTest::newRow("front detection, Orbelle") << 64 << feeder << plain << QByteArray("Orbelle_adv")
                                              << lines({"source ADF Front", "mode Auto Detection"}) << false;
    // The automatic source takes two lines: the source itself, then the feeder sides in
    // auto-scan-source-setting. 192 is 64 + 128, hence ADF Duplex.
    QTest::newRow("both detections, automatic, preview area")
        << 192 << automatic << preview << QByteArray("pellion_adv")
        << lines({"source Automatic", "auto-scan-source-setting ADF Duplex", "mode Auto Detection"}) << true;
    QTest::newRow("rear detection") << 128 << feeder << plain << QByteArray("pellion_adv")
                                    << lines({"source ADF Back", "mode Auto Detection"}) << false;
    // 36 asks for colour on both sides, but the flatbed has one, so neither a duplex source nor a
    // double-sided result is expected.
    QTest::newRow("flatbed") << 36 << flatbed << plain << QByteArray("pellion_adv")
                             << lines({"source Flatbed", "mode Color", "multistream-list No Multi-Stream"})
                             << false;
    QTest::newRow("automatic, front bw and colour")
        << 5 << automatic << plain << QByteArray("pellion_adv")
        << lines({"source Automatic", "auto-scan-source-setting ADF Front", "mode Color",
                  "multistream-list Color + BW"})
        << false;
    // 6 is 2 + 4, grey and colour in front. Mode and multi-stream lines are still expected
    // although there is no source to send.
    QTest::newRow("no source row") << 6 << QString() << plain << QByteArray("pellion_adv")
                                   << lines({"mode Color", "multistream-list Color + Gray"}) << false;
}

void TestOptionWriter::wholeSequence()
{
    QFETCH(int, bits);
    QFETCH(QString, source);
    QFETCH(int, area);
    QFETCH(QByteArray, backend);
    QFETCH(QStringList, head);
    QFETCH(bool, duplex);

    PellionSettingUI *d = dialogFor(backend);
    setSource(d, source);
    setBits(d, bits);
    // This comes after setBits, so the values under test are the ones set here and not whatever
    // loading the "bits" configuration left in the widgets.
    setKnownState(d, Area(area) == Area::Centred);
    const bool cropMode = Area(area) == Area::Crop;
    setRow(d, "autocropdeskew", 0);
    if (cropMode) {
        QComboBox *modes = w<QComboBox>(d, "autocropdeskew");
        if (modes->count() < 2)
            modes->addItem(QStringLiteral("原稿尺寸"));
        modes->setCurrentIndex(1);
    }
    // The automatic crop modes switch the length field's panel off, the
    // flatbed the whole detection page.
    const bool lengthSent = !cropMode && source != QString::fromUtf8(kSources[1]);
    // The test sets the enabled state of both panels itself, after the other widgets, so the
    // outcome doesn't hang on what the dialog's own handlers did with the source and crop rows.
    w<QWidget>(d, "widget_length_detection")->setEnabled(!cropMode);
    w<QWidget>(d, "paper_detection")->setEnabled(source != QString::fromUtf8(kSources[1]));
    // Confirming a preview area replaces the paper rectangle from setKnownState. The expected
    // corners then come from these four offsets and not from 5, 20, 200 and 297.
    if (Area(area) == Area::Preview) {
        for (const char *name : {"offset_x", "offset_y", "offset_w", "offset_h"})
            w<QDoubleSpinBox>(d, name)->setMaximum(1000);
        w<QDoubleSpinBox>(d, "offset_x")->setValue(5);
        w<QDoubleSpinBox>(d, "offset_y")->setValue(6);
        w<QDoubleSpinBox>(d, "offset_w")->setValue(100);
        w<QDoubleSpinBox>(d, "offset_h")->setValue(150);
        // click() runs the connected slots before it returns, so the answer to the question box
        // has to be arranged beforehand. The last check makes sure that exactly one box appeared.
        ModalAnswerer answerer;
        answerer.press(QStringLiteral("Yes"));
        w<QPushButton>(d, "sure")->click();
        QTRY_COMPARE(answerer.seen().size(), 1);
    }

    // The list comparison at the end covers order and length too, so a moved, repeated or extra
    // option fails just as a wrong value does.
    QStringList expected = head;
    expected << QStringLiteral("set brightness 5") << QStringLiteral("set contrast -5") << gammaLine(identity())
             << QStringLiteral("set gray_doc_type Photo") << QStringLiteral("set binarization Fixed Processing")
             << QStringLiteral("set binarization-value 10") << QStringLiteral("set invert 1")
             << QStringLiteral("set resolution 200") << QStringLiteral("set color-register 1");
    // setKnownState fills the detection widgets for each row, but their options are expected only
    // for a side whose detection bit is set. 192 gives both blocks, front first.
    if (bits & 64)
        expected << QStringLiteral("set auto-color-front-noncolor-mode Gray")
                 << QStringLiteral("set auto-color-front-sensitivity 40")
                 << QStringLiteral("set auto-color-front-mode Ignore Paper Color");
    if (bits & 128)
        expected << QStringLiteral("set auto-color-back-noncolor-mode BW")
                 << QStringLiteral("set auto-color-back-sensitivity 60")
                 << QStringLiteral("set auto-color-back-mode Normal");
    expected << QStringLiteral("set color-dropout Green") << QStringLiteral("set adv-color-dropout 0")
             << QStringLiteral("set long-paper-scan 0")
             << (cropMode ? QStringLiteral("set autocropdeskew 1") : QStringLiteral("set autocropdeskew 0"))
             << QStringLiteral("set flatbed-multi-crop 0");
    // The far corner goes out before tl-y: tl-x, br-x, br-y, tl-y. In crop mode neither centring
    // nor corners are sent, just the four adjustments.
    switch (Area(area)) {
    case Area::Plain:
        expected << QStringLiteral("set center-alignment 0") << QStringLiteral("set tl-x 5")
                 << QStringLiteral("set br-x 205") << QStringLiteral("set br-y 317") << QStringLiteral("set tl-y 20");
        break;
    case Area::Centred:
        // Centring drops the horizontal offset: tl-x is 0 and br-x is the bare width 200, while
        // the vertical offset of 20 still counts, 20 + 297 = 317.
        expected << QStringLiteral("set center-alignment 1") << QStringLiteral("set tl-x 0")
                 << QStringLiteral("set br-x 200") << QStringLiteral("set br-y 317") << QStringLiteral("set tl-y 20");
        break;
    case Area::Crop:
        expected << QStringLiteral("set crop-adjust-top 1.5") << QStringLiteral("set crop-adjust-bottom -2")
                 << QStringLiteral("set crop-adjust-left 0") << QStringLiteral("set crop-adjust-right 0.5");
        break;
    case Area::Preview:
        // From the preview offsets: 5 + 100 = 105 across and 6 + 150 = 156 down.
        expected << QStringLiteral("set center-alignment 0") << QStringLiteral("set tl-x 5")
                 << QStringLiteral("set br-x 105") << QStringLiteral("set br-y 156") << QStringLiteral("set tl-y 6");
        break;
    }
    expected << QStringLiteral("set bg-color-setting White") << QStringLiteral("set prefeed 1")
             << QStringLiteral("set prefeed-time 1.5") << QStringLiteral("set ultrasonic Enable")
             << QStringLiteral("set additional-length-detection Enable");
    // The length detection switch above is sent in any case. Only its length is left out when the
    // panel or the page around it is disabled.
    if (lengthSent)
        expected << QStringLiteral("set additional-length-detection-length 1");
    expected << QStringLiteral("set stop-scanning-after-multifeed 1") << QStringLiteral("set rotate Auto Orientation")
             << QStringLiteral("set auto-orientation-mode Full text") << QStringLiteral("set blank-page-removal 1")
             << QStringLiteral("set blank-page-threshold 30") << QStringLiteral("set split-image Vertical")
             << QStringLiteral("set punch-hole-removal 1") << QStringLiteral("set background-processing Removal")
             << QStringLiteral("set background-processing-sensitivity 3")
             << QStringLiteral("set background-processing-setting Auto") << QStringLiteral("set despeckle 1")
             << QStringLiteral("set despeckle-ratio 2") << QStringLiteral("set despeckle-dotsnumber 5")
             << QStringLiteral("set cachemode Memory Size") << QStringLiteral("set cachemode-value 512")
             << QStringLiteral("set cachemode-use-default 0") << QStringLiteral("set powersaving Enable")
             << QStringLiteral("set powersaving-time 20") << QStringLiteral("set poweroff Disable")
             << QStringLiteral("set eject-paper-opposite-side 1");

    // This call is made for its side effect: its result is dropped, so the next one returns just
    // what setAllParam sent.
    m_fx->newSets();
    d->setAllParam();
    QCOMPARE(m_fx->newSets(), expected);
    QCOMPARE(d->is_double_side_scan(), duplex);
}

void TestOptionWriter::conditionalOptions_data()
{
    // A setup of the widgets, the options looked at, and what was sent of them.
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("sent");

    // Both names are watched in all three cache rows, so a default flag sent for row 1, which
    // expects none, would fail the comparison.
    const QStringList cache = {QStringLiteral("cachemode-value"), QStringLiteral("cachemode-use-default")};
    QTest::newRow("cache row 0: image count and its 无限 box")
        << "cache0" << cache << QStringList{QStringLiteral("set cachemode-value 7"), QStringLiteral("set cachemode-use-default 1")};
    QTest::newRow("cache row 1: page count only") << "cache1" << cache << QStringList{QStringLiteral("set cachemode-value 9")};
    QTest::newRow("cache row 2: memory and 默认值")
        << "cache2" << cache
        << QStringList{QStringLiteral("set cachemode-value 300"), QStringLiteral("set cachemode-use-default 0")};
    QTest::newRow("length 50.8 mm") << "length50.8" << QStringList{QStringLiteral("additional-length-detection-length")}
                                    << QStringList{QStringLiteral("set additional-length-detection-length 2")};
    // 50 / 25.4 is 1.96850..., which appears in the log as 1.9685.
    QTest::newRow("length 50 mm") << "length50" << QStringList{QStringLiteral("additional-length-detection-length")}
                                  << QStringList{QStringLiteral("set additional-length-detection-length 1.9685")};
    // The two options hang on different things. The crop row of wholeSequence also disables the
    // panel but keeps ultrasonic on, and there stop-scanning-after-multifeed is still sent.
    QTest::newRow("length with ultrasonic off, panel off")
        << "lengthPanelOff"
        << QStringList{QStringLiteral("additional-length-detection-length"), QStringLiteral("stop-scanning-after-multifeed")}
        << QStringList();
    QTest::newRow("diffusion sends no threshold") << "diffusion" << QStringList{QStringLiteral("binarization-value")}
                                                  << QStringList();
    QTest::newRow("custom resolution") << "custom250" << QStringList{QStringLiteral("resolution")}
                                       << QStringList{QStringLiteral("set resolution 250")};
    // A row the writer has no text for is left out, while the sensitivity from the same group
    // still goes out.
    QTest::newRow("background setting row beyond its table")
        << "backgroundRow2"
        << QStringList{QStringLiteral("background-processing-sensitivity"), QStringLiteral("background-processing-setting")}
        << QStringList{QStringLiteral("set background-processing-sensitivity 2")};
    QTest::newRow("combos without a current row")
        << "noRows" << QStringList{QStringLiteral("gray_doc_type"), QStringLiteral("rotate"), QStringLiteral("cachemode")}
        << QStringList();
}

void TestOptionWriter::conditionalOptions()
{
    QFETCH(QString, setup);
    QFETCH(QStringList, options);
    QFETCH(QStringList, sent);

    PellionSettingUI *d = dialogFor();
    // The setups below change only what they need and build on this state. For example, the length
    // field already accepts values up to 1000.
    setKnownState(d, false);
    auto *length = w<QDoubleSpinBox>(d, "length_detection_value");
    if (setup == QLatin1String("cache0")) {
        setRow(d, "cachemode", 0);
        w<QScrollBar>(d, "cachemode_image_num")->setValue(7);
        w<QCheckBox>(d, "cachemode_image_num_default")->setChecked(true);
    } else if (setup == QLatin1String("cache1")) {
        setRow(d, "cachemode", 1);
        w<QScrollBar>(d, "cachemode_page_num")->setValue(9);
    } else if (setup == QLatin1String("cache2")) {
        setRow(d, "cachemode", 2);
        w<QScrollBar>(d, "cachemode_value")->setValue(300);
        w<QCheckBox>(d, "cachemode_use_default")->setChecked(false);
    } else if (setup == QLatin1String("length50.8")) {
        length->setValue(50.8);
    } else if (setup == QLatin1String("length50")) {
        length->setValue(50);
    } else if (setup == QLatin1String("lengthPanelOff")) {
        w<QCheckBox>(d, "ultrasonic")->setChecked(false);
        w<QWidget>(d, "widget_length_detection")->setEnabled(false);
    } else if (setup == QLatin1String("diffusion")) {
        setRow(d, "binarization", 2);
    } else if (setup == QLatin1String("custom250")) {
        QComboBox *resolution = w<QComboBox>(d, "resolution_gengel_slide");
        resolution->addItem(QStringLiteral("custom-250"));
        // Row 7 is the item just added only while the combo has seven rows of its own. Adding or
        // removing a resolution means changing this number.
        resolution->setCurrentIndex(7);
    } else if (setup == QLatin1String("backgroundRow2")) {
        setRow(d, "background_processing", 1);
        w<QScrollBar>(d, "background_processing_sensitivity")->setValue(2);
        QComboBox *setting = w<QComboBox>(d, "background_processing_setting");
        setting->clear();
        setting->addItems({QStringLiteral("自动"), QStringLiteral("网纹"), QStringLiteral("其他")});
        setting->setCurrentIndex(2);
    } else if (setup == QLatin1String("noRows")) {
        for (const char *name : {"gray_doc_type", "rotate", "cachemode"})
            setRow(d, name, -1);
    }

    m_fx->newSets();
    d->setAllParam();
    QStringList got;
    // The second word of a line is the option name, "cachemode-value" in "set cachemode-value 7".
    // Filtering keeps order and repeats, so an option sent twice fails.
    for (const QString &line : m_fx->newSets())
        if (options.contains(line.section(QLatin1Char(' '), 1, 1)))
            got << line;
    QCOMPARE(got, sent);
}

void TestOptionWriter::gammaTable_data()
{
    QTest::addColumn<int>("slider");
    QTest::addColumn<QList<int>>("at");      // entry numbers
    QTest::addColumn<QList<int>>("entries"); // their values

    // Entry i is 255 * (i / 255)^(1 / gamma), rounded, with gamma as slider / 100. At 200 that is
    // a square root: entry 64 gives 255 * 0.501 = 127.7, so 128.
    QTest::newRow("200") << 200 << QList<int>{0, 1, 2, 3, 4, 64, 128, 255}
                         << QList<int>{0, 16, 23, 28, 32, 128, 181, 255};
    QTest::newRow("100") << 100 << QList<int>{0, 1, 77, 254, 255} << QList<int>{0, 1, 77, 254, 255};
    // Gamma 0.3 means an exponent of 3.33, which darkens: entry 128 gives 255 * 0.1005 = 25.6, so
    // 26, and entry 5 rounds to 0.
    QTest::newRow("30") << 30 << QList<int>{0, 5, 64, 128, 254} << QList<int>{0, 0, 3, 26, 252};
}

void TestOptionWriter::gammaTable()
{
    QFETCH(int, slider);
    QFETCH(QList<int>, at);
    QFETCH(QList<int>, entries);

    PellionSettingUI *d = dialogFor();
    // Setting a scroll bar to the value it already has emits no valueChanged. Moving it elsewhere
    // first makes the second call a real change, whatever the slider started at.
    w<QScrollBar>(d, "gamma_set")->setValue(slider == 100 ? 200 : 100);
    w<QScrollBar>(d, "gamma_set")->setValue(slider);
    QCOMPARE(w<QDoubleSpinBox>(d, "gamma_value")->value(), slider / 100.0);
    m_fx->newSets();
    d->setAllParam();
    QStringList table;
    for (const QString &line : m_fx->newSets())
        if (line.startsWith(QLatin1String("set gamma-table ")))
            table = line.mid(16).split(QLatin1Char(','));
    // QCOMPARE leaves the function on failure, so a missing or short table stops here and at()
    // below isn't called with an index out of range.
    QCOMPARE(table.size(), 256);
    for (int i = 0; i < at.size(); ++i)
        QCOMPARE(table.at(at.at(i)).toInt(), entries.at(i));
}

QTEST_MAIN(TestOptionWriter)
#include "tst_optionwriter.moc"
