// The settings file of a user and model, the user templates and the network
// step, with the demo scanner of the fake backend.
#include "fixedfolders.h"
#include "formchild.h"
#include "modalanswerer.h"
#include "sanesandbox.h"
#include "scanstate.h"
#include "setparam.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSlider>
#include <QtTest>

#include <sane/sane.h>

namespace {

// The 29 keys that a settings group holds. The built-in defaults group has these plus
// config_version, which is why firstUseThenSecondStart() counts 30 keys there and 29 in the
// model's own group.
const QStringList kKeys = {"mode", "connect_mode", "source", "resolution", "name_before", "image_date", "dateformat",
                           "image_time", "image_number", "image_number_2", "image_num_length", "image_cover",
                           "imagepath", "IP", "filetype", "imagequality", "paper_size", "tl_x", "tl_y", "br_x", "br_y",
                           "brightness", "contrast", "gamma", "rotate", "imprevention", "background_processing",
                           "background_processing_sensitivity", "background_processing_setting"};

// Serves three ways: as the model handed to opendevice(), as the stem of the ini file, and as the
// name of the group with the current settings. With "default" appended it names the defaults
// group.
const QString kModel = QStringLiteral("DemoScan 100");

// A file that cannot be opened reads as empty, the same as an empty file, so a test has to show by
// other means that the file exists.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// QVERIFY works by returning, so a failed open ends this helper but not the test that called it.
// The bytes are on disk once f is destroyed at the end, and callers may then change permissions or
// start a program that reads the file.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Clicks a template button and names the template in the name dialog,
// which is reused, so each command gets its own answerer.
QList<SeenDialog> nameTemplate(SetParam *dialog, const char *button, const QString &name)
{
    // The action has to be registered before the click, because the click does not return until
    // the modal name dialog is closed. The returned list tells the outcome: one entry is the name
    // dialog alone, two mean that a message about the name followed.
    ModalAnswerer answerer;
    answerer.act([name](QWidget *w) {
        w->findChild<QLineEdit *>(QStringLiteral("lineEdit"))->setText(name);
        w->findChild<QPushButton *>(QStringLiteral("pushButton"))->click();
    });
    dialog->findChild<QPushButton *>(QLatin1String(button))->click();
    return answerer.seen();
}

} // namespace

// QtTest runs the slots in declaration order, a _data slot before its test, and cleanup() after
// each test or data row. The sandbox and its ini files live through the whole run, so tests that
// need a fresh start remove the file themselves.
class TestSetParamFile : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void firstUseThenSecondStart();
    void otherConfigVersion_data();
    void otherConfigVersion();
    void folderRule_data();
    void folderRule();
    void areaSurvivesRestart();
    void templates();
    void reservedNamesAndBadIndex();
    void unsafeNames_data();
    void unsafeNames();
    void networkStep();
    void networkStepFailures();
    void storedRowOutsideList_data();
    void storedRowOutsideList();
    void nonFiniteNumberLoadsAsZero_data();
    void nonFiniteNumberLoadsAsZero();
    void escapeRestoresStoredSettings();
    void longModelName_data();
    void longModelName();

private:
    // Uses the model name unchanged, so it finds the file only for names that need no replacement.
    // unsafeNames() and longModelName() look into the folder instead.
    QString iniFile(const QString &model = kModel) const
    {
        return FixedFolders::configDir() + "/" + FixedFolders::loginName() + "/" + model + ".ini";
    }
    void open(SetParam &dialog, const QString &model = kModel);
    // One entry per call of the recording script, with the arguments joined by blanks. The log
    // grows across tests, so a test that counts calls removes it first.
    QStringList pkexecCalls() const { return SaneSandbox::readLines(m_sandbox->root() + "/pkexec.log"); }

    // Filled in initTestCase() and not in a constructor. It is destroyed with the test object,
    // which is after cleanupTestCase() has shut SANE down.
    QScopedPointer<SaneSandbox> m_sandbox;
};

void TestSetParamFile::initTestCase()
{
    // The sandbox comes before sane_init(), so that SANE starts up with the sandbox already in
    // place.
    m_sandbox.reset(new SaneSandbox({"fakescan"}));
    QCOMPARE(int(sane_init(nullptr, nullptr)), int(SANE_STATUS_GOOD));

    // A recording stand-in for the privileged copy, first on PATH.
    const QString bin = m_sandbox->root() + "/bin";
    QDir().mkpath(bin);
    // The script appends its arguments to the log and ends with the status in FAKE_PKEXEC_STATUS,
    // or 0 when that is unset or empty. The log path is fixed when the script is written, but the
    // status is read at each run, so a test can make a single call fail.
    writeFile(bin + "/pkexec", "#!/bin/sh\necho \"$*\" >> \"" + m_sandbox->root().toUtf8() +
                                   "/pkexec.log\"\nexit ${FAKE_PKEXEC_STATUS:-0}\n");
    // Without the execute bit the search along PATH would pass over the script.
    QFile::setPermissions(bin + "/pkexec", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Stays in force for the rest of the process, and programs started from here inherit it.
    qputenv("PATH", QFile::encodeName(bin) + ':' + qgetenv("PATH"));
}

void TestSetParamFile::cleanupTestCase()
{
    sane_exit();
}

// Runs after a failed test too. Dialogs that are locals of the test are already gone by then, so
// none of them outlives the handle closed here.
void TestSetParamFile::cleanup()
{
    if (device)
        sane_close(device);
    // open() takes a null handle as the sign to open the scanner again. A stale pointer would be
    // used by the next test and closed a second time.
    device = nullptr;
}

// Dialogs within one test share a single scanner handle, so a "second start" here means a new
// SetParam reading the same file, not a new SANE session. A failed sane_open returns from this
// helper before opendevice() but does not stop the calling test.
void TestSetParamFile::open(SetParam &dialog, const QString &model)
{
    if (!device)
        QCOMPARE(int(sane_open("fakescan:docscan", &device)), int(SANE_STATUS_GOOD));
    dialog.opendevice(QByteArray("fakescan:docscan"), model);
}

// Has to stay the first test: it does not remove the ini file but counts on there being none yet.
void TestSetParamFile::firstUseThenSecondStart()
{
    {
        SetParam dialog;
        open(dialog);
    }
    QSettings ini(iniFile(), QSettings::IniFormat);
    // The model's group, its defaults group and UserTemplates.
    QCOMPARE(ini.childGroups().size(), 3);
    ini.beginGroup(kModel + "default");
    QCOMPARE(ini.value("config_version").toString(), QStringLiteral("102"));
    QCOMPARE(ini.childKeys().size(), 30);
    QMap<QString, QString> defaults;
    for (const QString &key : kKeys)
        defaults[key] = ini.value(key).toString();
    ini.endGroup();
    ini.beginGroup(kModel);
    QCOMPARE(ini.childKeys().size(), 29);
    for (const QString &key : kKeys)
        QCOMPARE(ini.value(key).toString(), defaults[key]);
    ini.endGroup();
    // The demo scanner's options as read: Color, Auto, 100 dpi, A4.
    QCOMPARE(defaults["mode"], QStringLiteral("2"));
    QCOMPARE(defaults["source"], QStringLiteral("0"));
    QCOMPARE(defaults["resolution"], QStringLiteral("1"));
    QCOMPARE(defaults["paper_size"], QStringLiteral("3"));
    QCOMPARE(defaults["br_x"], QStringLiteral("210"));
    QCOMPARE(defaults["imagepath"], m_sandbox->home() + "/vx-scan-image/");
    // The built-in template is row 0 under either of two names: the first start writes this one,
    // and removing a template in templates() leaves "Default setting" in its place.
    QCOMPARE(ini.value("UserTemplates/usertemplate").toString(), QStringLiteral("默认模板"));
    QCOMPARE(ini.value("UserTemplates/usertemplate_index").toString(), QStringLiteral("0"));

    // The whole file is compared byte for byte, so a second start that rewrote or reordered an
    // entry would show even if the values stayed equal.
    const QByteArray before = readAll(iniFile());
    {
        SetParam dialog;
        open(dialog);
    }
    QCOMPARE(readAll(iniFile()), before);
}

void TestSetParamFile::otherConfigVersion_data()
{
    QTest::addColumn<QString>("version");
    QTest::newRow("101") << "101";
    // An empty version tells the test to remove the key altogether, not to store an empty value.
    QTest::newRow("missing") << "";
    QTest::newRow("not a number") << "abc";
}

void TestSetParamFile::otherConfigVersion()
{
    QFETCH(QString, version);
    // Each row starts from a file the dialog itself has written, so the version and the two modes
    // planted below are the sole differences.
    QFile::remove(iniFile());
    {
        SetParam dialog;
        open(dialog);
    }
    {
        QSettings ini(iniFile(), QSettings::IniFormat);
        if (version.isEmpty())
            ini.remove(kModel + "default/config_version");
        else
            ini.setValue(kModel + "default/config_version", version);
        // The form's own mode is 2. Planting 0 and 1 makes it visible for each group separately
        // whether it was written again or kept.
        ini.setValue(kModel + "/mode", "0");
        ini.setValue(kModel + "default/mode", "1");
    }
    {
        SetParam dialog;
        open(dialog);
    }
    QSettings ini(iniFile(), QSettings::IniFormat);
    QCOMPARE(ini.value(kModel + "default/config_version").toString(), QStringLiteral("102"));
    // Both groups written again from the form, which had loaded nothing yet.
    QCOMPARE(ini.value(kModel + "/mode").toString(), QStringLiteral("2"));
    QCOMPARE(ini.value(kModel + "default/mode").toString(), QStringLiteral("2"));
}

void TestSetParamFile::folderRule_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("folder"); // HOME stands for the home folder; empty: unchanged
    QTest::addColumn<QString>("address");

    QTest::newRow("home") << "HOME/scans" << "10.0.0.9" << "HOME/scans" << "10.0.0.9";
    // The file holds the literal word HOME, which the dialog expands when it loads. The text is
    // cut at a second HOME, so "HOME/a/HOME/b" becomes the home folder plus "/a/", and "HOME/b" is
    // dropped.
    QTest::newRow("second HOME ends it") << "HOME/a/HOME/b" << "" << "HOME/a/" << "";
    QTest::newRow("plain folder") << "/data/scans" << "" << "/data/scans" << "";
    QTest::newRow("no folder, no address") << "" << "10.0.0.9" << "" << "typed";
}

void TestSetParamFile::folderRule()
{
    QFETCH(QString, stored);
    QFETCH(QString, ip);
    QFETCH(QString, folder);
    QFETCH(QString, address);

    QFile::remove(iniFile());
    {
        QSettings ini(iniFile(), QSettings::IniFormat);
        // A template group with just two of the 29 keys, which also shows what loading does with
        // the missing ones.
        ini.beginGroup("T");
        ini.setValue("imagepath", stored);
        ini.setValue("IP", ip);
    }
    SetParam reader;
    open(reader);
    // A marker that tells an address field the load left alone from one it cleared.
    reader.findChild<QLineEdit *>("printerAddressLineEdit")->setText(QStringLiteral("typed"));
    auto *rotate = child<QComboBox>(&reader, "rotate");
    rotate->setCurrentIndex(2);
    auto *mode = child<QComboBox>(&reader, "mode");
    mode->setCurrentIndex(1);
    // The row is added straight to the box, so no template is saved and group T stays as planted.
    // Selecting the row then loads the group named by its text.
    child<QComboBox>(&reader, "usertemplate")->addItem("T");
    child<QComboBox>(&reader, "usertemplate")->setCurrentIndex(1);

    auto *readerPwd = child<QLineEdit>(&reader, "pwd_edit");
    // An unchanged folder means the default one that opening the dialog put into the field.
    QString expected = folder.isEmpty() ? m_sandbox->home() + "/vx-scan-image/" : folder;
    expected.replace(QLatin1String("HOME"), m_sandbox->home());
    QCOMPARE(readerPwd->text(), expected);
    QCOMPARE(readerPwd->toolTip(), expected);
    QCOMPARE(child<QLineEdit>(&reader, "printerAddressLineEdit")->text(), address);
    // "rotate" is applied even when missing, "mode" only when present.
    QCOMPARE(rotate->currentIndex(), 0);
    QCOMPARE(mode->currentIndex(), 1);
}

void TestSetParamFile::areaSurvivesRestart()
{
    QFile::remove(iniFile());
    {
        SetParam dialog;
        open(dialog);
        // A widget that was never shown counts as hidden, so without this the isHidden() check
        // after OK would prove nothing.
        dialog.show();
        child<QComboBox>(&dialog, "paper_size")->setCurrentIndex(0);
        // Both values differ from the A4 corner of 210 by 297, so defaults loaded by mistake could
        // not pass for the stored area.
        child<QDoubleSpinBox>(&dialog, "br_x")->setValue(215.9);
        child<QDoubleSpinBox>(&dialog, "br_y")->setValue(12.5);
        child<QDoubleSpinBox>(&dialog, "gamma_value")->setValue(1.15);
        // Would record a dialog that OK brings up. The empty list below shows that the settings
        // were accepted without a message.
        ModalAnswerer answerer;
        child<QPushButton>(&dialog, "sure")->click();
        QVERIFY(answerer.seen().isEmpty());
        QVERIFY(dialog.isHidden());
    }
    QSettings ini(iniFile(), QSettings::IniFormat);
    QCOMPARE(ini.value(kModel + "/br_x").toString(), QStringLiteral("215.9"));
    QCOMPARE(ini.value(kModel + "/br_y").toString(), QStringLiteral("12.5"));
    SetParam dialog;
    open(dialog);
    QCOMPARE(child<QComboBox>(&dialog, "paper_size")->currentIndex(), 0);
    QCOMPARE(child<QDoubleSpinBox>(&dialog, "br_x")->value(), 215.9);
    QCOMPARE(child<QDoubleSpinBox>(&dialog, "br_y")->value(), 12.5);
    // The slider counts in hundredths. 1.15 * 100 is slightly below 115 in a double, so a
    // conversion that cuts off instead of rounding would give 114.
    QCOMPARE(child<QSlider>(&dialog, "gamma_set")->value(), 115);
}

void TestSetParamFile::templates()
{
    QFile::remove(iniFile());
    // On the heap because it is deleted halfway through to imitate a restart.
    auto *dialog = new SetParam;
    open(*dialog);
    auto *rows = child<QComboBox>(dialog, "usertemplate");
    auto *brightness = child<QSlider>(dialog, "brightness");
    for (const char *name : {"A", "B", "C"}) {
        // Gives A, B and C the brightness 1, 2 and 3. Later checks recognise a loaded template by
        // this number.
        brightness->setValue(name[0] - 'A' + 1);
        QCOMPARE(nameTemplate(dialog, "template_add", QLatin1String(name)).size(), 1);
    }
    QCOMPARE(rows->count(), 4);
    // Adding a template does not switch to it; the built-in row stays selected.
    QCOMPARE(rows->currentIndex(), 0);
    {
        QSettings ini(iniFile(), QSettings::IniFormat);
        QCOMPARE(ini.value("UserTemplates/usertemplate").toString(), QStringLiteral("默认模板;A;B;C"));
        QCOMPARE(ini.value("B/brightness").toString(), QStringLiteral("2"));
    }

    // The name clashes with row 0 although the file lists that row under its Chinese name. The
    // message counts templates from one, so row 0 is reported as number 1.
    auto seen = nameTemplate(dialog, "template_add", QStringLiteral("Default setting"));
    QCOMPARE(seen.size(), 2);
    QCOMPARE(seen.at(1).title, QStringLiteral("提示"));
    QCOMPARE(seen.at(1).text, QStringLiteral("和第1个模板重名，请重新设置"));
    QCOMPARE(rows->count(), 4);

    // Switching loads the template; remove goes back to the built-in one.
    rows->setCurrentIndex(2);
    QCOMPARE(brightness->value(), 2);
    // Removes the selected template, here B, together with its group in the file.
    child<QPushButton>(dialog, "template_remove")->click();
    QCOMPARE(rows->currentIndex(), 0);
    {
        QSettings ini(iniFile(), QSettings::IniFormat);
        QCOMPARE(ini.value("UserTemplates/usertemplate").toString(), QStringLiteral("Default setting;A;C"));
        QCOMPARE(ini.value("UserTemplates/usertemplate_index").toString(), QStringLiteral("0"));
        QVERIFY(!ini.childGroups().contains("B"));
    }

    // Rename keeps the edit under the new name; cancel reloads it.
    rows->setCurrentIndex(1);
    brightness->setValue(33);
    nameTemplate(dialog, "template_rename", QStringLiteral("D"));
    QCOMPARE(rows->currentIndex(), 1);
    QCOMPARE(rows->itemText(1), QStringLiteral("D"));
    // Another value that is not saved. Getting 33 back after cancel proves that the rename had
    // written it to the file.
    brightness->setValue(-5);
    dialog->show();
    child<QPushButton>(dialog, "cancel")->click();
    QCOMPARE(brightness->value(), 33);
    {
        QSettings ini(iniFile(), QSettings::IniFormat);
        QCOMPARE(ini.value("UserTemplates/usertemplate").toString(), QStringLiteral("Default setting;D;C"));
        QCOMPARE(ini.value("UserTemplates/usertemplate_index").toString(), QStringLiteral("1"));
        QVERIFY(!ini.childGroups().contains("A"));
    }

    // Renaming to its own name clashes with its own row.
    rows->setCurrentIndex(2);
    // The list is now built-in, D, C, so C is row 2 and the message calls it number 3.
    seen = nameTemplate(dialog, "template_rename", QStringLiteral("C"));
    QCOMPARE(seen.last().text, QStringLiteral("和第3个模板重名，请重新设置"));

    // The template in use is restored at the next start.
    delete dialog;
    dialog = new SetParam;
    open(*dialog);
    rows = child<QComboBox>(dialog, "usertemplate");
    QCOMPARE(rows->count(), 3);
    QCOMPARE(rows->currentText(), QStringLiteral("C"));
    // The 3 that C was given when it was added, read back from its group by the new dialog.
    QCOMPARE(child<QSlider>(dialog, "brightness")->value(), 3);

    // Drops the groups C and D as well as their rows, which the group count at the end confirms.
    child<QPushButton>(dialog, "template_reset")->click();
    QCOMPARE(rows->count(), 1);
    delete dialog;
    QSettings ini(iniFile(), QSettings::IniFormat);
    QCOMPARE(ini.value("UserTemplates/usertemplate").toString(), QStringLiteral("Default setting"));
    QCOMPARE(ini.value("UserTemplates/usertemplate_index").toString(), QStringLiteral("0"));
    QCOMPARE(ini.childGroups().size(), 3); // defaults, built-in, list
}

void TestSetParamFile::reservedNamesAndBadIndex()
{
    QFile::remove(iniFile());
    {
        QSettings ini(iniFile(), QSettings::IniFormat);
        ini.setValue("UserTemplates/usertemplate", "Default setting;A");
        // Two templates have the rows 0 and 1, so 9 points past the list and the dialog falls back
        // to row 0.
        ini.setValue("UserTemplates/usertemplate_index", "9");
        ini.setValue("A/brightness", "40");
    }
    SetParam dialog;
    open(dialog);
    auto *rows = child<QComboBox>(&dialog, "usertemplate");
    QCOMPARE(rows->count(), 2);
    QCOMPARE(rows->currentIndex(), 0);

    // These are the groups the dialog itself keeps in the same file. A template is stored in a
    // group of its own name, so one of these names would overwrite the settings or the template
    // list.
    for (const QString &name : {kModel, kModel + "default", QStringLiteral("UserTemplates")}) {
        const auto seen = nameTemplate(&dialog, "template_add", name);
        QCOMPARE(seen.size(), 2);
        QCOMPARE(seen.at(1).title, QStringLiteral("提示"));
        QCOMPARE(seen.at(1).text, QStringLiteral("该名称已被系统使用，请重新设置"));
    }
    rows->setCurrentIndex(1);
    const auto seen = nameTemplate(&dialog, "template_rename", kModel);
    QCOMPARE(seen.last().text, QStringLiteral("该名称已被系统使用，请重新设置"));
    QCOMPARE(rows->count(), 2);
    QCOMPARE(rows->itemText(1), QStringLiteral("A"));
}

void TestSetParamFile::unsafeNames_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("file");
    // Each slash becomes an underscore while the dots stay, so the result is one file name and no
    // longer a path.
    QTest::newRow("separator and way up") << "../../x/y" << ".._.._x_y.ini";
    // A name of two dots alone becomes a single underscore, and the same rule turns the login name
    // used in this test into the folder "_".
    QTest::newRow("way up alone") << ".." << "_.ini";
    QTest::newRow("ordinary") << "Scan 5000 (A)" << "Scan 5000 (A).ini";
}

void TestSetParamFile::unsafeNames()
{
    QFETCH(QString, model);
    QFETCH(QString, file);
    const QByteArray login = qgetenv("LOGNAME");
    qputenv("LOGNAME", "..");
    {
        SetParam dialog;
        open(dialog, model);
    }
    // Put back before the checks, since a failing check returns at once and would leave the later
    // tests with the changed login name.
    qputenv("LOGNAME", login);
    QVERIFY2(QFile::exists(FixedFolders::configDir() + "/_/" + file), qPrintable(file));
    // Nothing above the configuration folder.
    QCOMPARE(QDir(m_sandbox->root() + "/root").entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList());
    QCOMPARE(QDir(m_sandbox->root()).entryList({"*.ini"}, QDir::Files), QStringList());
}

void TestSetParamFile::networkStep()
{
    QFile::remove(iniFile());
    const QString conf = FixedFolders::configDir() + "/rk_mfp.conf";
    // With no configuration in place, the step has to bring in the shipped template before it can
    // write the address.
    QFile::remove(conf);
    QFile::remove(m_sandbox->root() + "/pkexec.log");
    SetParam dialog;
    open(dialog);
    auto *address = child<QLineEdit>(&dialog, "printerAddressLineEdit");
    // Shows the dialog again because the previous OK hid it. If OK leaves it open, a made-up entry
    // is returned, so the check for an empty list cannot pass by accident.
    auto confirm = [&](ModalAnswerer &answerer) {
        dialog.show();
        child<QPushButton>(&dialog, "sure")->click();
        return dialog.isHidden() ? answerer.seen() : QList<SeenDialog>{{"still open", {}, {}, {}}};
    };
    // The line the recording script logs for one copy, without the program's own name.
    const QString copy = "cp -rf " + conf + " /etc/sane.d";

    // To the network: the shipped template is put in place and rewritten.
    child<QRadioButton>(&dialog, "IP_set")->click();
    address->setText(QStringLiteral("192.168.1.20"));
    {
        ModalAnswerer answerer;
        const auto seen = confirm(answerer);
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen.at(0).title, QStringLiteral("注意"));
        QCOMPARE(seen.at(0).text, QStringLiteral("请重启扫描软件"));
    }
    QByteArray text = readAll(conf);
    // The newline in front shows that the entry is a line of its own and not part of a comment.
    // The '#' checked next shows that the template's opening comment is still there.
    QVERIFY(text.contains("\ntcp 192.168.1.20 9102\n"));
    QVERIFY(text.startsWith('#'));
    QCOMPARE(pkexecCalls(), QStringList{copy});

    // Same address again: nothing to do.
    {
        ModalAnswerer answerer;
        QVERIFY(confirm(answerer).isEmpty());
    }
    // The count is still that of the first OK, so an unchanged address starts no second copy.
    QCOMPARE(pkexecCalls().size(), 1);

    // Back to USB.
    child<QRadioButton>(&dialog, "USB_set")->click();
    {
        ModalAnswerer answerer;
        QCOMPARE(confirm(answerer).size(), 1);
    }
    QVERIFY(readAll(conf).contains("\ntcp MFP-70xx 9102\n"));
    QCOMPARE(readAll(conf).size(), text.size() - QByteArray("192.168.1.20").size() + QByteArray("MFP-70xx").size());
    QCOMPARE(address->text(), QString());
    // Going back to USB changes the configuration too, so it needs a copy of its own.
    QCOMPARE(pkexecCalls(), QStringList({copy, copy}));
    QSettings ini(iniFile(), QSettings::IniFormat);
    QCOMPARE(ini.value(kModel + "/IP").toString(), QString());
    QCOMPARE(ini.value(kModel + "/connect_mode").toString(), QStringLiteral("0"));
}

void TestSetParamFile::networkStepFailures()
{
    QFile::remove(iniFile());
    const QString conf = FixedFolders::configDir() + "/rk_mfp.conf";
    QFile::remove(m_sandbox->root() + "/pkexec.log");
    SetParam dialog;
    open(dialog);
    auto *address = child<QLineEdit>(&dialog, "printerAddressLineEdit");
    auto confirm = [&] {
        ModalAnswerer answerer;
        dialog.show();
        child<QPushButton>(&dialog, "sure")->click();
        return answerer.seen();
    };

    // Refused authorisation: said so, and the old mode stays stored.
    writeFile(conf, "tcp MFP-70xx 9102\n");
    child<QRadioButton>(&dialog, "IP_set")->click();
    address->setText(QStringLiteral("10.1.2.3"));
    // Reaches the script through the inherited environment. It is unset right after this one OK,
    // so the retry below succeeds.
    qputenv("FAKE_PKEXEC_STATUS", "126");
    auto seen = confirm();
    qunsetenv("FAKE_PKEXEC_STATUS");
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen.at(0).title, QStringLiteral("提示"));
    QCOMPARE(seen.at(0).text, QStringLiteral("网络连接设置失败，请重试"));
    {
        QSettings ini(iniFile(), QSettings::IniFormat);
        // Mode and address keep their old values so that they still differ from the form. That
        // difference makes the next OK run the step again without the user changing anything.
        QCOMPARE(ini.value(kModel + "/connect_mode").toString(), QStringLiteral("0"));
        QCOMPARE(ini.value(kModel + "/IP").toString(), QString());
        QCOMPARE(ini.value(kModel + "/brightness").toString(), QStringLiteral("0")); // the rest was saved
    }
    // ...so the next OK tries again.
    seen = confirm();
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen.at(0).text, QStringLiteral("请重启扫描软件"));
    QCOMPARE(pkexecCalls().size(), 2);

    // A file without the address span is left as it is; the copy still runs.
    writeFile(conf, "9102 tcp\n");
    // Needs a new address, because an OK with the stored one would skip the network step.
    address->setText(QStringLiteral("10.1.2.4"));
    seen = confirm();
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen.at(0).text, QStringLiteral("请重启扫描软件"));
    QCOMPARE(readAll(conf), QByteArray("9102 tcp\n"));
    QCOMPARE(pkexecCalls().size(), 3);

    // A configuration that cannot be read is a failure, not a restart.
    QFile::remove(conf);
    QDir().mkpath(conf); // a folder in its place
    address->setText(QStringLiteral("10.1.2.5"));
    seen = confirm();
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen.at(0).text, QStringLiteral("网络连接设置失败，请重试"));
    // Still 3: the step gave up before starting the copy.
    QCOMPARE(pkexecCalls().size(), 3);
    // The configuration folder is shared with the tests that follow.
    QDir().rmdir(conf);
}

void TestSetParamFile::storedRowOutsideList_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("stored");
    QTest::newRow("rotate 7") << "rotate" << "rotate" << "7";
    // The one row where the key in the file and the name of the box differ, which is why the table
    // has a column for each.
    QTest::newRow("resolution") << "resolution" << "resolution_gengel_slide" << "40";
    QTest::newRow("number width") << "image_num_length" << "image_num_length" << "12";
    QTest::newRow("mode negative") << "mode" << "mode" << "-1";
    QTest::newRow("source") << "source" << "source" << "9";
    QTest::newRow("date format") << "dateformat" << "dateformat" << "9";
    QTest::newRow("file type") << "filetype" << "filetype" << "9";
    QTest::newRow("paper size") << "paper_size" << "paper_size" << "99";
    QTest::newRow("background") << "background_processing" << "background_processing" << "5";
    QTest::newRow("background setting") << "background_processing_setting" << "background_processing_setting"
                                        << "not a row";
}

void TestSetParamFile::storedRowOutsideList()
{
    QFETCH(QString, key);
    QFETCH(QString, box);
    QFETCH(QString, stored);
    QFile::remove(iniFile());
    {
        // The first dialog writes a complete file with the current config_version. The second one
        // therefore loads the planted value instead of writing its defaults over it.
        SetParam dialog;
        open(dialog);
    }
    {
        QSettings ini(iniFile(), QSettings::IniFormat);
        ini.setValue(kModel + "/" + key, stored);
        // Numbering is switched on so that the width of the serial number can be checked below.
        ini.setValue(kModel + "/image_number", "1");
    }
    SetParam dialog;
    open(dialog);
    // QComboBox answers an index outside its list with -1, no selection. Row 0 shows that the
    // stored value was replaced and not just passed on.
    QCOMPARE(dialog.findChild<QComboBox *>(box)->currentIndex(), 0);

    // What a job would get: a turn, a resolution and a number width.
    bool colour, connect, rmgray, prevention, date, time, cover;
    float gamma;
    int filetype, quality, resolution, rotate, bg, sensitivity, bgSetting, serial;
    QString folder, ip, prefix, dateFormat;
    dialog.getImageConfig(colour, gamma, connect, rmgray, filetype, folder, ip, quality, resolution, rotate, prevention,
                          bg, sensitivity, bgSetting);
    dialog.getNameFormat(prefix, dateFormat, date, time, serial, cover);
    // A -1 from a box without a selection would show up here as a negative setting.
    QVERIFY(filetype >= 0 && rotate >= 0 && bg >= 0 && bgSetting >= 0);
    QVERIFY(resolution > 0);
    QVERIFY(serial > 0);
    QVERIFY(!dateFormat.isEmpty());
}

void TestSetParamFile::nonFiniteNumberLoadsAsZero_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("stored");
    // Qt's conversion from text to double accepts nan and inf as numbers, so a successful
    // conversion does not yet mean a usable length.
    QTest::newRow("tl_y nan") << "tl_y" << "nan";
    QTest::newRow("tl_x inf") << "tl_x" << "inf";
    QTest::newRow("br_x +inf") << "br_x" << "+inf";
    QTest::newRow("br_y NaN") << "br_y" << "NaN";
}

void TestSetParamFile::nonFiniteNumberLoadsAsZero()
{
    QFETCH(QString, key);
    QFETCH(QString, stored);
    QFile::remove(iniFile());
    {
        SetParam dialog;
        open(dialog);
    }
    {
        QSettings ini(iniFile(), QSettings::IniFormat);
        // With a paper such as A4 selected, the corner would follow the paper and hide what became
        // of the stored number.
        ini.setValue(kModel + "/paper_size", "0");
        ini.setValue(kModel + "/" + key, stored);
    }
    SetParam dialog;
    open(dialog);
    QCOMPARE(child<QComboBox>(&dialog, "paper_size")->currentIndex(), 0);
    QCOMPARE(dialog.findChild<QDoubleSpinBox *>(key)->value(), 0.0);
}

void TestSetParamFile::escapeRestoresStoredSettings()
{
    QFile::remove(iniFile());
    SetParam dialog;
    open(dialog);
    dialog.show();
    // The key press below should go to a window that is really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Values "确定" refuses: a zero area and a prefix that leaves the folder.
    child<QComboBox>(&dialog, "paper_size")->setCurrentIndex(0);
    child<QDoubleSpinBox>(&dialog, "br_y")->setValue(0);
    child<QLineEdit>(&dialog, "name_before")->setText(QStringLiteral("../x"));
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY(dialog.isHidden());

    // Row 3, the paper stored at first use, which brings back the height of 297 mm along with it.
    QCOMPARE(child<QComboBox>(&dialog, "paper_size")->currentIndex(), int(ISO_A4));
    QCOMPARE(child<QDoubleSpinBox>(&dialog, "br_y")->value(), 297.0);
    QString prefix, dateFormat;
    bool date, time, cover;
    int serial;
    // The prefix is read the way a scan job gets it, so this covers what the dialog hands out and
    // not just the text in the field.
    dialog.getNameFormat(prefix, dateFormat, date, time, serial, cover);
    QCOMPARE(prefix, QSettings(iniFile(), QSettings::IniFormat).value(kModel + "/name_before").toString());
}

void TestSetParamFile::longModelName_data()
{
    QTest::addColumn<QString>("stem");
    // 319 letters plus the A or B added in the test make 320.
    QTest::newRow("320 characters") << QString(319, QLatin1Char('M'));
    // Three characters of three bytes each, 34 times, are 306 bytes, and the last letter makes
    // 307. That is just 103 characters, so a limit counted in characters would let this name
    // through.
    QTest::newRow("300 bytes of UTF-8") << QString("扫描仪").repeated(34);
}

void TestSetParamFile::longModelName()
{
    QFETCH(QString, stem);
    const QDir folder(FixedFolders::configDir() + "/" + FixedFolders::loginName());
    // Files left by earlier tests would spoil the count of two at the end.
    for (const QString &file : folder.entryList({"*.ini"}, QDir::Files))
        QFile::remove(folder.filePath(file));
    // Two models that differ only at the end keep their own settings.
    const QStringList models = {stem + "A", stem + "B"};
    for (int i = 0; i < 2; ++i) {
        SetParam dialog;
        open(dialog, models.at(i));
        dialog.show();
        // 11 for the first model and 22 for the second.
        child<QSlider>(&dialog, "brightness")->setValue(11 * (i + 1));
        ModalAnswerer answerer;
        child<QPushButton>(&dialog, "sure")->click();
        QVERIFY(dialog.isHidden());
    }
    // Reads back only after both models were saved. If they shared a file, the first would now
    // show 22.
    for (int i = 0; i < 2; ++i) {
        SetParam dialog;
        open(dialog, models.at(i));
        QCOMPARE(child<QSlider>(&dialog, "brightness")->value(), 11 * (i + 1));
    }
    const QStringList files = folder.entryList({"*.ini"}, QDir::Files);
    QCOMPARE(files.size(), 2);
    for (const QString &file : files)
        QVERIFY(QFile::encodeName(file).size() <= 200);
}

// Creates the QApplication that the dialogs need; the variant without a GUI would not do.
QTEST_MAIN(TestSetParamFile)
#include "tst_setparamfile.moc"
