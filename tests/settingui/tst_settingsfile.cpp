// The device's settings file: what the first binding writes, what a later
// binding keeps or reinitialises, OK / Cancel / "默认设置" round trips, the
// loading rules of single keys, and a damaged file.

#include "settinguifixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The settings keys of a settings group, as the file format has them.
const QStringList kSettingsKeys = {
    "multistream", "source", "custom_resolution", "resolution", "brightness", "contrast", "gamma",
    "gray_doc_type", "binarization", "binarization_value", "invert", "color_register", "redhead",
    "acd_nocolor_mode_front", "acd_sensitivity_front", "acd_mode_front", "acd_nocolor_mode_back",
    "acd_sensitivity_back", "acd_mode_back", "color_dropout", "adv_color_dropout", "autocropdeskew",
    "long_paper_scan", "vertical_range", "scanrange_setting", "center_alignment", "br_x", "br_y", "tl_x",
    "tl_y", "crop_adjust_top", "crop_adjust_bottom", "crop_adjust_left", "crop_adjust_right",
    "background_setting_combobox", "prefeed", "prefeed_time", "waitingjob_time", "ultrasonic",
    "additional_length_detection", "additional_length_detection_length", "stop_scanning_after_multifeed",
    "rotate", "auto_orientation_mode", "split_image", "remove_blankpage", "blankpage_threshold",
    "punch_hole_removal", "despeckle", "despeckle_ratios", "despeckle_dotsnumber", "background_processing",
    "background_processing_sensitivity", "background_processing_setting", "cachemode", "cachemode_value",
    "cachemode_use_default", "powersaving", "powersaving_time", "poweroff", "poweroff_time",
    "eject_paper_opposite_side"};

// The list is taken by value, so the caller's order is untouched. Sorting both sides makes the
// comparisons independent of the order in the file.
QStringList sorted(QStringList l)
{
    l.sort();
    return l;
}

// Returns only the keys directly in the group. The endGroup() is needed because the caller goes on
// using the same QSettings, and its later keys would otherwise be looked up inside this group.
QStringList keysOf(QSettings &s, const QString &group)
{
    s.beginGroup(group);
    const QStringList keys = s.childKeys();
    s.endGroup();
    return sorted(keys);
}

template<typename T>
T *w(QObject *dialog, const char *name)
{
    return child<T>(dialog, name);
}

} // namespace

class TestSettingsFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void firstBinding();
    void laterBindings();
    void okCancelDefaults();
    void loadingRules_data();
    void loadingRules();
    void storedGamma_data();
    void storedGamma();
    void damagedFile();
    void areaNeverEmpty_data();
    void areaNeverEmpty();
    void secondDevice();

private:
    QString newFolder();

    // One fixture, and so one fake scanner, serves the whole run. What a test sends to it stays
    // there for the following tests unless it is put back.
    SettingUiFixture *m_fx = nullptr;
    QTemporaryDir m_dir;
    // Counts the folders handed out, so that newFolder() does not return the same one twice.
    int m_folders = 0;
    PellionSettingUI *m_shared = nullptr; // for the single-key rules
    // Dialogs are kept here until the end of the run, so a check that fails and returns early does
    // not leak them.
    QList<PellionSettingUI *> m_dialogs;
};

void TestSettingsFile::initTestCase()
{
    // A host with a decimal comma must still get points in the file.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    m_fx = new SettingUiFixture;
}

void TestSettingsFile::cleanupTestCase()
{
    // The dialogs are bound to the fixture's handle, so they go before the fixture.
    qDeleteAll(m_dialogs);
    delete m_shared;
    delete m_fx;
}

// A new folder holds no settings file, so the next binding in it is a first binding. The names run
// f1, f2 and so on below the temporary directory.
QString TestSettingsFile::newFolder()
{
    const QString folder = m_dir.path() + QStringLiteral("/f%1").arg(++m_folders);
    QDir().mkpath(folder);
    return folder;
}

void TestSettingsFile::firstBinding()
{
    const QString folder = newFolder();
    auto *d = new PellionSettingUI;
    m_dialogs << d;
    DeviceRecord r = SettingUiFixture::record("PS-286");
    // The path is passed as bytes in the file system's encoding. The temporary array lives until
    // the call has returned.
    QCOMPARE(d->set_device(m_fx->handle, &r, QFile::encodeName(folder).constData()), 1);

    QSettings s(m_fx->iniPath(folder), QSettings::IniFormat);
    // A first binding makes four groups: the device's current values, its defaults, the version
    // mark and the template list.
    QCOMPARE(sorted(s.childGroups()), sorted({"PS-286", "PS-286config_version", "PS-286default", "UserTemplates"}));
    QCOMPARE(s.value("PS-286config_version/config_version").toString(), QStringLiteral("102"));
    QCOMPARE(keysOf(s, "PS-286"), sorted(kSettingsKeys));
    QCOMPARE(keysOf(s, "PS-286default"), sorted(kSettingsKeys));
    QCOMPARE(s.value("UserTemplates/preset_template_num").toString(), QStringLiteral("1"));
    // Without user templates the list key is absent, not present and empty.
    QVERIFY(!s.contains("UserTemplates/usertemplate"));

    // Both groups from the widgets as the binding left them (the width is
    // the device's current one); the defaults with their fixed timers.
    QCOMPARE(s.value("PS-286/br_x").toString(), QStringLiteral("210"));
    QCOMPARE(s.value("PS-286default/br_x").toString(), QStringLiteral("210"));
    QCOMPARE(s.value("PS-286/poweroff_time").toString(), QStringLiteral("120")); // the form's
    // The same timer differs between the groups: 120 comes from the widget, 240 is put into the
    // defaults regardless of it. This shows that the defaults are not a plain copy.
    QCOMPARE(s.value("PS-286default/poweroff_time").toString(), QStringLiteral("240"));
    QCOMPARE(s.value("PS-286default/powersaving_time").toString(), QStringLiteral("15"));
    QCOMPARE(s.value("PS-286/multistream").toString(), QStringLiteral("4"));
    QCOMPARE(s.value("PS-286/ultrasonic").toString(), QStringLiteral("Enable")); // as the device has it
}

void TestSettingsFile::laterBindings()
{
    const QString folder = newFolder();
    // The first binding is needed only for the file it leaves, so its dialog is deleted at once.
    delete m_fx->bound(folder);
    {
        // The inner scope matters: destroying the QSettings writes the changes to disk before the
        // next binding reads the file.
        QSettings s(m_fx->iniPath(folder), QSettings::IniFormat);
        s.setValue("PS-286/brightness", "33");
        // T stands for a user template. Its value must outlast the rebuilding of the device's
        // groups further down.
        s.setValue("T/brightness", "7");
        s.setValue("UserTemplates/usertemplate", QStringLiteral("自订;T"));
    }

    // Marked as current: kept, and loaded into the widgets.
    PellionSettingUI *second = m_fx->bound(folder);
    m_dialogs << second;
    QCOMPARE(w<QScrollBar>(second, "brightness_set")->value(), 33);
    QSettings s(m_fx->iniPath(folder), QSettings::IniFormat);
    QCOMPARE(s.value("PS-286/brightness").toString(), QStringLiteral("33"));

    // Written by an older version: the device's groups are made anew from
    // the widgets, the templates stay.
    s.setValue("PS-286config_version/config_version", "101");
    // Without a changed value here, the 0 expected below would not show that the defaults group
    // was rewritten too.
    s.setValue("PS-286default/brightness", "55");
    PellionSettingUI *third = m_fx->bound(folder);
    m_dialogs << third;
    QCOMPARE(s.value("PS-286config_version/config_version").toString(), QStringLiteral("102"));
    // The 0 comes from the new dialog's widget. Neither the stored 33 nor the 55 of the defaults
    // is carried over.
    QCOMPARE(s.value("PS-286/brightness").toString(), QStringLiteral("0"));
    QCOMPARE(s.value("PS-286default/brightness").toString(), QStringLiteral("0"));
    QCOMPARE(s.value("T/brightness").toString(), QStringLiteral("7"));
    QCOMPARE(s.value("UserTemplates/usertemplate").toString(), QStringLiteral("自订;T"));
}

void TestSettingsFile::okCancelDefaults()
{
    const QString folder = newFolder();
    PellionSettingUI *d = m_fx->bound(folder);
    m_dialogs << d;
    QSettings s(m_fx->iniPath(folder), QSettings::IniFormat);
    auto *brightness = w<QScrollBar>(d, "brightness_set");
    auto *sure = w<QPushButton>(d, "sure");
    auto *cancel = w<QPushButton>(d, "cancel");

    // Cancel before any OK brings back what the binding stored.
    d->show();
    // This value is never confirmed, so Cancel has to fetch the stored 0 again.
    brightness->setValue(12);
    cancel->click();
    QCOMPARE(brightness->value(), 0);

    d->show();
    brightness->setValue(30);
    sure->click();
    QVERIFY(!d->isVisible());
    QCOMPARE(s.value("PS-286/brightness").toString(), QStringLiteral("30"));
    // Row 0 of the template list stands for the device's own group, which is why OK wrote to
    // PS-286.
    QCOMPARE(s.value("UserTemplates/usertemplate_index").toString(), QStringLiteral("0"));

    d->show();
    brightness->setValue(-20);
    cancel->click();
    // Cancel goes back to the last OK, 30, and not to the 0 stored by the binding.
    QCOMPARE(brightness->value(), 30);

    d->show();
    w<QPushButton>(d, "default_setting")->click();
    QCOMPARE(brightness->value(), 0);
    // The defaults button changes the widgets only. The file keeps 30 until OK, so the Cancel that
    // follows can still undo it.
    QCOMPARE(s.value("PS-286/brightness").toString(), QStringLiteral("30"));
    cancel->click();
    QCOMPARE(brightness->value(), 30);

    // OK on a template row stores into that template's group.
    QComboBox *templates = w<QComboBox>(d, "usertemplate");
    // The row is added to the list alone; its group does not exist in the file until OK writes it.
    templates->addItem(QStringLiteral("模板一"));
    d->show();
    templates->setCurrentIndex(1);
    w<QScrollBar>(d, "contrast_set")->setValue(12);
    sure->click();
    QCOMPARE(s.value(QStringLiteral("模板一/contrast")).toString(), QStringLiteral("12"));
    QCOMPARE(s.value("UserTemplates/usertemplate_index").toString(), QStringLiteral("1"));
    // The device's own group keeps its contrast of 0, so OK wrote to the chosen template only.
    QCOMPARE(s.value("PS-286/contrast").toString(), QStringLiteral("0"));
    d->show();
    templates->setCurrentIndex(0);
    w<QScrollBar>(d, "contrast_set")->setValue(-3);
    cancel->click();
    // Cancel restores the chosen row together with its values: the unsaved move to row 0 and the
    // -3 are both gone.
    QCOMPARE(templates->currentIndex(), 1);
    QCOMPARE(w<QScrollBar>(d, "contrast_set")->value(), 12);
}

void TestSettingsFile::loadingRules_data()
{
    QTest::addColumn<QStringList>("stored"); // key=value lines of the group
    QTest::addColumn<QString>("widget");     // "@multistream": the byte as stored back
    QTest::addColumn<QByteArray>("property");
    // The value put on the widget before loading. It differs from the expected one where the rule
    // changes something and equals it where the rule must leave the widget alone.
    QTest::addColumn<QVariant>("before");
    QTest::addColumn<QVariant>("after");

    // Spares each row the conversions to QString and QByteArray. An empty variant for "before"
    // means that nothing is preset.
    auto row = [](const char *name, QStringList stored, const char *widget, const char *property, QVariant before,
                  QVariant after) {
        QTest::newRow(name) << stored << QString::fromLatin1(widget) << QByteArray(property) << before << after;
    };
    // The byte has no widget of its own, so these rows read it back through writeConfig().
    // Unusable values end as 4, which is front colour.
    row("multistream 0", {"multistream=0"}, "@multistream", "", {}, "4");
    row("multistream not a number", {"multistream=abc"}, "@multistream", "", {}, "4");
    row("multistream 256 has no side", {"multistream=256"}, "@multistream", "", {}, "4");
    row("multistream 260", {"multistream=260"}, "@multistream", "", {}, "4");
    // The low byte of 70000 is 112, so a result of 4 shows that the number is refused and not cut
    // to a byte. The 260 row cannot tell these apart, because its low byte is 4 anyway.
    row("multistream 70000", {"multistream=70000"}, "@multistream", "", {}, "4");
    // 36 is 4 + 32, front colour and rear colour together, as the two widget rows further down
    // show.
    row("multistream 36", {"multistream=36"}, "@multistream", "", {}, "36");
    row("multistream 0 checks front colour", {"multistream=0"}, "front_color", "checked", false, true);
    row("multistream 36 checks rear colour", {"multistream=36"}, "rear_color", "checked", false, true);
    row("multistream 36 clears front grey", {"multistream=36"}, "front_gray", "checked", true, false);
    row("multistream 64 turns front detection on", {"multistream=64"}, "color_detection_image_front", "checked",
        false, true);
    row("multistream 64 leaves rear detection off", {"multistream=64"}, "groupBox_back_autodetection", "enabled",
        true, false);
    // A check is set by exactly 1; any other number or a word clears it.
    row("check holding 2", {"redhead=2"}, "redhead", "checked", true, false);
    row("check holding a word", {"redhead=yes"}, "redhead", "checked", true, false);
    row("check holding 1", {"redhead=1"}, "redhead", "checked", false, true);
    // A switch is compared with "Enable" letter by letter, so a different case or a trailing blank
    // turns it off.
    row("switch in other case", {"ultrasonic=enable"}, "ultrasonic", "checked", true, false);
    row("switch with a blank", {"ultrasonic=Enable "}, "ultrasonic", "checked", true, false);
    row("switch Enable", {"ultrasonic=Enable"}, "ultrasonic", "checked", false, true);
    // The list has seven rows of its own, 0 to 6. Row 7 exists only once the custom row is
    // appended, so custom_resolution must be applied before resolution.
    row("custom row appended and chosen", {"custom_resolution=custom-250", "resolution=7"},
        "resolution_gengel_slide", "currentText", "200", "custom-250");
    row("custom row that no dialog makes", {"custom_resolution=custom-9999"}, "resolution_gengel_slide", "count", 7,
        7);
    // The eighth row counted here is the custom-300 that loadingRules() adds for this case.
    row("empty custom row removes it", {"custom_resolution="}, "resolution_gengel_slide", "count", 8, 7);
    // A row number outside the list is a valid number, so it does not fall back to the defaults
    // group; the widget just keeps its row.
    row("row beyond the list", {"rotate=9"}, "rotate", "currentIndex", 2, 2);
    row("row -1", {"rotate=-1"}, "rotate", "currentIndex", 2, 2);
    row("row in the list", {"rotate=3"}, "rotate", "currentIndex", 2, 3);
    // A number that is none is taken from the defaults group (brightness 0,
    // power saving 15 min, colour register "文本", prefeed 1 s, width 210 mm).
    row("level too big for an int", {"brightness=99999999999"}, "brightness_set", "value", 50, 0);
    row("level not a number", {"powersaving_time=abc"}, "powersaving_time", "value", 30, 15);
    row("row not a number", {"color_register=abc"}, "color_correction", "currentIndex", 1, 2);
    row("length not finite", {"prefeed_time=nan"}, "prefeed_time", "value", 2.5, 1.0);
    // br_x is read only for the custom paper, hence scanrange_setting=0 beside it. The fallback is
    // the 210 of the defaults group, not the 100 already in the field.
    row("length not a number", {"scanrange_setting=0", "br_x=abc"}, "br_x", "value", 100.0, 210.0);
    // 500 fits an int, so it reaches the scroll bar and is held at its maximum of 100. Only text
    // that is no int at all goes to the defaults.
    row("level beyond the range", {"brightness=500"}, "brightness_set", "value", 0, 100);
    row("waiting time truncated", {"waitingjob_time=12.9"}, "waitingjob_time", "value", 0, 12);
    // 1e300 is finite and ends at the upper limit of 120. The limit has to apply before the
    // conversion to int, which is undefined for a double this large.
    row("waiting time huge", {"waitingjob_time=1e300"}, "waitingjob_time", "value", 0, 120);
    // The run uses a German locale, so this also shows that reading does not expect a decimal
    // comma.
    row("length with a point", {"prefeed_time=1.5"}, "prefeed_time", "value", 0.0, 1.5);
    row("horizontal", {"vertical_range=0"}, "horizontal_range", "checked", false, true);
    // The left edge is half of what the width leaves free: (215.9 - 100) / 2 = 57.95, which is
    // 58.0 at one decimal. Both numbers are set up in loadingRules().
    row("centred from the width before", {"center_alignment=1"}, "tl_x", "value", 0.0, 58.0);
    row("centred disables the left edge", {"center_alignment=1"}, "tl_x", "enabled", true, false);
    // Paper 99 is not the custom one, so the stored 50 is passed over and the field keeps 100.
    row("size kept unless the paper is the custom one", {"scanrange_setting=99", "br_x=50"}, "br_x", "value", 100.0, 100.0);
    row("size taken for the custom paper", {"scanrange_setting=0", "br_x=50"}, "br_x", "value", 100.0, 50.0);
}

void TestSettingsFile::loadingRules()
{
    QFETCH(QStringList, stored);
    QFETCH(QString, widget);
    QFETCH(QByteArray, property);
    QFETCH(QVariant, before);
    QFETCH(QVariant, after);

    const QString folder = m_dir.path() + QStringLiteral("/rules");
    // The dialog is bound once for all rows, so everything a row relies on has to be reset before
    // its load.
    if (!m_shared) {
        QDir().mkpath(folder);
        m_shared = m_fx->bound(folder);
    }
    PellionSettingUI *d = m_shared;
    auto *brX = w<QDoubleSpinBox>(d, "br_x");
    // An earlier row may have left another maximum or width behind, and the centring row is
    // computed from exactly these two numbers.
    brX->setRange(brX->minimum(), 215.9);
    brX->setValue(100);
    QComboBox *resolution = w<QComboBox>(d, "resolution_gengel_slide");
    // Drops the custom row left by an earlier case, so that the list is back to its seven rows.
    if (resolution->count() == 8)
        resolution->removeItem(7);
    resolution->setCurrentIndex(3);
    // "count" is read-only and cannot be preset like the other properties, so the eighth row is
    // added by hand.
    if (widget == QLatin1String("resolution_gengel_slide") && before == QVariant(8))
        resolution->addItem(QStringLiteral("custom-300"));
    // A name starting with "@" stands for a stored value instead of a widget; the null target
    // selects the other check below.
    QObject *target = widget.startsWith(QLatin1Char('@')) ? nullptr : w<QObject>(d, widget.toLatin1().constData());
    if (target && before.isValid() && property != "count")
        QVERIFY(target->setProperty(property.constData(), before));

    const QString ini = m_fx->iniPath(folder);
    {
        QSettings file(ini, QSettings::IniFormat);
        // Keys of an earlier case would be loaded along with this one's, so the group starts out
        // empty.
        file.remove(QStringLiteral("case"));
        for (const QString &pair : stored)
            file.setValue(QStringLiteral("case/") + pair.section(QLatin1Char('='), 0, 0),
                          pair.section(QLatin1Char('='), 1));
    }
    d->loadConfig(QStringLiteral("case"));

    if (!target) {
        // Writing to a group of its own keeps the result apart from the input under "case".
        d->writeConfig(QStringLiteral("out"));
        QCOMPARE(QSettings(ini, QSettings::IniFormat).value("out/multistream"), after);
    } else {
        QCOMPARE(target->property(property.constData()), after);
    }
    QSettings(ini, QSettings::IniFormat).remove(QStringLiteral("case"));
}

// The file holds gamma times 100, and entry i of the table is 255 x (i / 255)^(1 / gamma). One
// entry is enough to tell which gamma was used.
void TestSettingsFile::storedGamma_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("entry");
    QTest::addColumn<int>("value");

    // Gamma 2.00 gives 255 x sqrt(1 / 255) = 15.97 for entry 1, rounded to 16.
    QTest::newRow("200") << "200" << 1 << 16;
    // No exponent for these: the table is the slider's lowest, 0.30.
    QTest::newRow("0") << "0" << 128 << 26;
    // With 0.30, entry 128 is 255 x (128 / 255)^(1 / 0.3) = 25.6, rounded to 26. The row that is
    // no number gives 180.7 at 2.00, rounded to 181.
    QTest::newRow("-5") << "-5" << 128 << 26;
    // The defaults' 2.00.
    QTest::newRow("not a number") << "x" << 128 << 181;
}

void TestSettingsFile::storedGamma()
{
    QFETCH(QString, stored);
    QFETCH(int, entry);
    QFETCH(int, value);

    const QString folder = newFolder();
    PellionSettingUI *d = m_fx->bound(folder);
    m_dialogs << d;
    // At 1.00 the table is the identity, so a load that left the slider alone would give 1 or 128
    // and match no row.
    w<QScrollBar>(d, "gamma_set")->setValue(100);
    // The temporary QSettings is destroyed at the end of this statement, which writes the value
    // out before loadConfig() runs.
    QSettings(m_fx->iniPath(folder), QSettings::IniFormat).setValue("g/gamma", stored);
    d->loadConfig(QStringLiteral("g"));

    // This call discards what the binding has sent, so the loop below sees only the commands of
    // setAllParam().
    m_fx->newSets();
    d->setAllParam();
    QStringList table;
    for (const QString &line : m_fx->newSets())
        if (line.startsWith(QLatin1String("set gamma-table ")))
            table = line.mid(16).split(QLatin1Char(','));
    // Checked before the table is indexed, because at() on a missing entry would assert. An empty
    // table means that no gamma command was sent.
    QCOMPARE(table.size(), 256);
    QCOMPARE(table.at(entry).toInt(), value);
}

void TestSettingsFile::damagedFile()
{
    const QString folder = newFolder();
    const QString ini = m_fx->iniPath(folder);
    {
        // The file is written as raw bytes, since QSettings would escape the junk. Leaving the
        // scope closes it before the binding reads it.
        QFile f(ini);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The fixed seed gives the same noise in every run, so a failure can be repeated.
        QRandomGenerator random(18);
        QByteArray noise(4096, '\0');
        // Junk lines, but none that opens a section or a quoted value and
        // so swallows the groups below.
        for (char &c : noise) {
            c = char(random.bounded(256));
            if (c == '[' || c == '"')
                c = '\n';
        }
        f.write(noise);
        // The leading line break ends the last junk line, so the header starts on a line of its
        // own. The version mark is current; otherwise the binding would rebuild the groups and the
        // bad values would not be loaded.
        f.write("\n[PS-286config_version]\nconfig_version=102\n"
                "[PS-286]\nmultistream=512\nsource=-7\nresolution=123456789\ncustom_resolution=custom-;;\n"
                "gamma=-3\nbr_x=nan\ntl_x=1e999\nwaitingjob_time=-1e308\nrotate=abc\ncachemode=99\n"
                "brightness=18446744073709551616\nbackground_processing_setting=5\n"
                // Unquoted, ";" would start a comment.
                "[UserTemplates]\nusertemplate=\"自订;;/;x;PS-286\"\nusertemplate_index=99\npreset_template_num=-4\n");
        // More junk after the last group, so that the parser meets it inside a section as well as
        // before the first one.
        f.write(noise.left(512));
    }

    PellionSettingUI *d = m_fx->bound(folder);
    m_dialogs << d;
    // No row for the names a template group cannot carry; the stored row
    // is none.
    QComboBox *templates = w<QComboBox>(d, "usertemplate");
    // Of the stored names, the empty ones, "/" and "PS-286" are dropped. A slash separates groups
    // in a QSettings key, and the device's name would make a template share the device's own
    // group.
    QCOMPARE(rowsOf(templates), QStringList({QStringLiteral("自订"), "x"}));
    // The stored row 99 does not exist in a list of two, so the first one is chosen.
    QCOMPARE(templates->currentIndex(), 0);
    // Sending every parameter from values loaded out of the damaged file must work before OK
    // stores them.
    d->setAllParam();
    d->show();
    w<QPushButton>(d, "sure")->click();

    // What OK stored is what the dialog can load and send again.
    QSettings s(ini, QSettings::IniFormat);
    s.beginGroup("PS-286");
    const int bits = s.value("multistream").toInt();
    // The stored 512 has no bit in the low byte, so OK must have written a usable value from 1 to
    // 255 instead.
    QVERIFY(bits > 0 && bits < 256);
    // File key and combo box name are paired because they are not always the same, as for
    // resolution.
    const std::pair<const char *, const char *> rows[] = {
        {"source", "source"}, {"resolution", "resolution_gengel_slide"}, {"rotate", "rotate"},
        {"cachemode", "cachemode"}, {"background_processing_setting", "background_processing_setting"}};
    for (auto [key, combo] : rows) {
        const int count = w<QComboBox>(d, combo)->count();
        const int stored = s.value(key).toString().toInt();
        // An empty combo box has no current row and stores -1; a filled one must store a row it
        // really has.
        QVERIFY2(count == 0 ? stored == -1 : stored >= 0 && stored < count, key);
    }
    QCOMPARE(s.value("custom_resolution").toString(), QString());
    // 30 is the slider's lowest position, gamma 0.30, so the stored -3 cannot come back.
    QVERIFY(s.value("gamma").toInt() >= 30);
    QCOMPARE(s.value("br_x").toString(), QStringLiteral("210")); // the device's width, not the junk
    // Without this the next key would be looked up inside PS-286.
    s.endGroup();
    QCOMPARE(s.value("UserTemplates/usertemplate_index").toString(), QStringLiteral("0"));
}

void TestSettingsFile::areaNeverEmpty_data()
{
    QTest::addColumn<QStringList>("stored"); // key=value lines of the device's group
    QTest::addColumn<QString>("typed");      // field=text typed before OK, or none
    QTest::addColumn<QStringList>("sent");   // tl-x, br-x, br-y, tl-y

    // Out of reach is taken from the defaults group (210 x 297, offsets 0),
    // as a text that is no number is.
    const QStringList defaults = {"set tl-x 0", "set br-x 210", "set br-y 297", "set tl-y 0"};
    // Each row below also pins the order in which the four values are sent, since the lists are
    // compared as a whole.
    QTest::newRow("height below zero") << QStringList{"br_y=-5"} << "" << defaults;
    QTest::newRow("width beyond the device") << QStringList{"br_x=1e308"} << "" << defaults;
    QTest::newRow("both") << QStringList{"br_x=1e308", "br_y=-5"} << "" << defaults;
    QTest::newRow("height 0") << QStringList{"br_y=0"} << "" << defaults;
    // 0.04 is above zero but is 0.0 at one decimal, so comparing the raw number with zero would
    // let an empty area through.
    QTest::newRow("width 0.04") << QStringList{"br_x=0.04"} << "" << defaults;
    // 355.7 is refused while the "within reach" row accepts 355.6, and 0.1 is accepted where 0.04
    // is not. Those two mark the ends of the range, and both ends belong to it.
    QTest::newRow("height beyond the device") << QStringList{"br_y=355.7"} << "" << defaults;
    QTest::newRow("top offset beyond the device") << QStringList{"tl_y=400"} << "" << defaults;
    QTest::newRow("within reach") << QStringList{"br_x=0.1", "br_y=355.6"} << ""
                                  << QStringList{"set tl-x 0", "set br-x 0.1", "set br-y 355.6", "set tl-y 0"};
    // A typed 0 is refused: the field keeps the size it had.
    QTest::newRow("height typed 0") << QStringList{"br_x=100", "br_y=150"} << "br_y=0"
                                    << QStringList{"set tl-x 0", "set br-x 100", "set br-y 150", "set tl-y 0"};
    QTest::newRow("width typed 0.0") << QStringList{"br_x=100", "br_y=150"} << "br_x=0.0"
                                     << QStringList{"set tl-x 0", "set br-x 100", "set br-y 150", "set tl-y 0"};
    // An ordinary size typed the same way is accepted, so the refused zeros are not simply
    // keystrokes that got lost.
    QTest::newRow("width typed 50") << QStringList{"br_x=100", "br_y=150"} << "br_x=50"
                                    << QStringList{"set tl-x 0", "set br-x 50", "set br-y 150", "set tl-y 0"};
    // No Enter: the click on OK takes the focus, which ends the typing.
    QTest::newRow("height typed 60, then OK") << QStringList{"br_x=100", "br_y=150"} << "br_y=60 OK"
                                              << QStringList{"set tl-x 0", "set br-x 100", "set br-y 60", "set tl-y 0"};
    // Losing the focus must refuse a 0 just as Enter does, and before OK stores the area.
    QTest::newRow("height typed 0, then OK") << QStringList{"br_x=100", "br_y=150"} << "br_y=0 OK"
                                             << QStringList{"set tl-x 0", "set br-x 100", "set br-y 150", "set tl-y 0"};
}

void TestSettingsFile::areaNeverEmpty()
{
    QFETCH(QStringList, stored);
    QFETCH(QString, typed);
    QFETCH(QStringList, sent);

    const QString folder = newFolder();
    PellionSettingUI *d = m_fx->bound(folder);
    m_dialogs << d;
    // The fake scanner keeps what it was sent: the next binding must find
    // its own area again.
    const auto restore = qScopeGuard([d] {
        for (auto [option, value] : {std::pair{"tl-x", "0"}, {"tl-y", "0"}, {"br-x", "210"}, {"br-y", "297"}})
            d->plx_SetParam(option, value);
    });
    {
        QSettings file(m_fx->iniPath(folder), QSettings::IniFormat);
        // scanrange_setting=0 is required, as stored sizes are ignored for any other paper. The
        // row's own pairs come last, so they would win over these two.
        for (const QString &pair : QStringList{"scanrange_setting=0", "center_alignment=1"} + stored)
            file.setValue(QStringLiteral("PS-286/") + pair.section(QLatin1Char('='), 0, 0),
                          pair.section(QLatin1Char('='), 1));
    }
    d->loadConfig(QStringLiteral("PS-286"));

    d->show();
    // Focus and key events need a window that is really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(d));
    auto *sure = w<QPushButton>(d, "sure");
    if (!typed.isEmpty()) {
        auto *field = w<QDoubleSpinBox>(d, typed.section(QLatin1Char('='), 0, 0).toLatin1().constData());
        const QString text = typed.section(QLatin1Char('='), 1).section(QLatin1Char(' '), 0, 0);
        // A field on a hidden tab page cannot take the focus, so its page is brought to the front
        // first.
        w<QTabWidget>(d, "tabWidget")->setCurrentWidget(w<QWidget>(d, "tab_page_size"));
        d->activateWindow();
        field->setFocus();
        // The focus arrives through the event loop after activation. Typing before that would send
        // the keys to a field that is not being edited.
        QVERIFY(QTest::qWaitFor([field] { return field->hasFocus(); }));
        // With the old text selected, the first key replaces it; otherwise the digits would be
        // added to the old number.
        field->selectAll();
        QTest::keyClicks(field, text);
        if (typed.endsWith(QLatin1String(" OK"))) {
            // A real mouse click is used because click() would press the button without moving the
            // focus, and the typing would not be ended that way.
            QTest::mouseClick(sure, Qt::LeftButton);
            QVERIFY(!field->hasFocus());
        } else {
            QTest::keyClick(field, Qt::Key_Return);
        }
    }
    // The mouse click has already closed the dialog, and Return in the field may have done so too.
    // OK is pressed only if it is still open, so the settings are stored once.
    if (d->isVisible())
        sure->click();
    QVERIFY(!d->isVisible());

    // What OK stored, loaded again, is what reaches the scanner.
    d->loadConfig(QStringLiteral("PS-286"));
    // Drops the commands sent so far, so that only those of the next line are collected.
    m_fx->newSets();
    d->setAllParam();
    QStringList area;
    for (const QString &line : m_fx->newSets())
        for (const char *option : {"set tl-x ", "set br-x ", "set br-y ", "set tl-y "})
            if (line.startsWith(QLatin1String(option)))
                area << line;
    // Comparing the full list catches a value sent twice, left out or in another order, as well as
    // a wrong number.
    QCOMPARE(area, sent);
}

void TestSettingsFile::secondDevice()
{
    // Device A is in use with a template far from what the scanner has.
    const QString folder = newFolder();
    {
        // Each device has a settings file of its own in the shared folder, chosen by the device
        // name.
        QSettings a(m_fx->iniPath(folder, "PS-A"), QSettings::IniFormat);
        // The current version mark makes the binding keep this prepared file instead of starting
        // it anew.
        a.setValue("PS-Aconfig_version/config_version", "102");
        a.setValue("UserTemplates/usertemplate", QStringLiteral("自订;TA"));
        // Row 1 is TA, so the binding loads the TA group and not the one named after the device.
        a.setValue("UserTemplates/usertemplate_index", "1");
        // The values are picked to differ from those of a fresh binding, so that anything carried
        // over to device B shows up in the comparison.
        const std::pair<const char *, const char *> far[] = {
            {"multistream", "36"}, {"resolution", "5"}, {"gamma", "150"}, {"brightness", "40"},
            {"color_register", "0"}, {"redhead", "1"}, {"acd_mode_front", "1"}, {"rotate", "3"},
            {"split_image", "1"}, {"despeckle", "1"}, {"crop_adjust_top", "3.5"}, {"powersaving_time", "30"}};
        for (auto [key, value] : far)
            a.setValue(QStringLiteral("TA/") + key, value);
    }
    PellionSettingUI *d = m_fx->bound(folder, "PS-A");
    m_dialogs << d;
    QComboBox *templates = w<QComboBox>(d, "usertemplate");
    QCOMPARE(rowsOf(templates), QStringList({QStringLiteral("自订"), QStringLiteral("TA")}));
    QCOMPARE(w<QComboBox>(d, "resolution_gengel_slide")->currentIndex(), 5);

    // What device B's first binding stores on a dialog of its own.
    const QString alone = newFolder();
    // This dialog has seen no other device. The file it leaves is the measure for what B must get
    // on the used dialog.
    delete m_fx->bound(alone, "PS-B");
    QSettings reference(m_fx->iniPath(alone, "PS-B"), QSettings::IniFormat);

    // B bound on A's dialog: B's list, B's values, nothing of A.
    DeviceRecord b = SettingUiFixture::record("PS-B");
    // The same dialog is bound a second time, so its template list and widgets still hold A's
    // state when the call begins.
    QCOMPARE(d->set_device(m_fx->handle, &b, QFile::encodeName(folder).constData()), 1);
    QCOMPARE(rowsOf(templates), QStringList(QStringLiteral("自订")));
    QSettings s(m_fx->iniPath(folder, "PS-B"), QSettings::IniFormat);
    // Whole groups are compared, so a single key keeping A's value is enough to fail.
    QCOMPARE(groupOf(s, "PS-Bdefault"), groupOf(reference, "PS-Bdefault"));
    QCOMPARE(groupOf(s, "PS-B"), groupOf(reference, "PS-B"));
    d->show();
    w<QPushButton>(d, "sure")->click();
    // OK must not write to TA, which was the chosen template until the second binding; a group of
    // that name here would show that the old choice survived.
    QCOMPARE(sorted(s.childGroups()), sorted({"PS-B", "PS-Bconfig_version", "PS-Bdefault", "UserTemplates"}));
    QCOMPARE(groupOf(s, "PS-B"), groupOf(reference, "PS-B"));

    // And A again: its own list and template.
    DeviceRecord a = SettingUiFixture::record("PS-A");
    QCOMPARE(d->set_device(m_fx->handle, &a, QFile::encodeName(folder).constData()), 1);
    QCOMPARE(rowsOf(templates), QStringList({QStringLiteral("自订"), QStringLiteral("TA")}));
    // The row comes from A's own file, where it is still 1: binding B and pressing OK there did
    // not touch it.
    QCOMPARE(templates->currentIndex(), 1);
    // Row 5 is TA's resolution, so the template's values were loaded again and not just its name
    // chosen.
    QCOMPARE(w<QComboBox>(d, "resolution_gengel_slide")->currentIndex(), 5);
}

QTEST_MAIN(TestSettingsFile)
#include "tst_settingsfile.moc"
