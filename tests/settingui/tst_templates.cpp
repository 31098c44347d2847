// User templates: the name dialog's checks, the manager's add, remove,
// rename and reset in the device's file, and the dialog's template list
// (host button templates, refresh when the manager closes, the first
// selection of a binding).

#include "addusertemplate.h"
#include "edittemplate.h"
#include "modalanswerer.h"
#include "settinguifixture.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

template<typename T>
T *w(QObject *parent, const char *name)
{
    return child<T>(parent, name);
}

// Answers the name dialog with `name` and OK.
void answerName(ModalAnswerer &answerer, const QString &name)
{
    // The text is set at once, but the click waits in a zero timer: it runs on a later pass of the
    // event loop, after this callback has returned, instead of ending the dialog from inside it.
    answerer.act([name](QWidget *dialog) {
        w<QLineEdit>(dialog, "lineEdit")->setText(name);
        QTimer::singleShot(0, w<QPushButton>(dialog, "pushButton"), &QPushButton::click);
    });
}

// Leaves the manager the way a user does: from its open window.
void closeManager(EditTemplate *m)
{
    // Shown first so that close() acts on an open window; callers that spy on
    // resetCurrentUserTemplate read its emission right after this returns.
    m->show();
    m->close();
}

} // namespace

// Tests that need a settings file work in a folder of their own under m_dir, so templates stored
// by one test or data row never show up in another. The dialogs they bind stay alive until
// cleanupTestCase.
class TestTemplates : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void nameChecks_data();
    void nameChecks();
    void nameWaysOut_data();
    void nameWaysOut();
    void managerEdits();
    void refusedNames_data();
    void refusedNames();
    void managerReset_data();
    void managerReset();
    void buttonTemplates();
    void listAfterManagerCloses();
    void firstSelection();
    void unusableNames();
    void storedRowNamesItsTemplate_data();
    void storedRowNamesItsTemplate();
    void renameKeepsStoredRow_data();
    void renameKeepsStoredRow();
    void presetRowsPerDevice();

private:
    // Binds a new dialog to a new folder that has no settings file yet, and hands back the folder
    // when the caller wants to open the file itself.
    PellionSettingUI *bound(QString *folder = nullptr);
    // A folder whose file holds the device's group (brightness 1), templates
    // A (11) and B (22), and the given list and stored row.
    QString folderWith(const QString &list, const QString &index);
    // Adds a template through the manager's button, answering the name dialog.
    void add(EditTemplate *m, const QString &name);

    // Shared by the tests: it binds the dialogs and gives the path of a device's file in a folder.
    SettingUiFixture *m_fx = nullptr;
    QTemporaryDir m_dir;
    // Number of the last folder made; bound() and folderWith() both count it up, so their folders
    // never coincide.
    int m_folders = 0;
    // Owns the dialogs bound during the run. A test that calls m_fx->bound() directly has to
    // append the result itself, or it is not deleted.
    QList<PellionSettingUI *> m_dialogs;
};

void TestTemplates::initTestCase()
{
    m_fx = new SettingUiFixture;
}

void TestTemplates::cleanupTestCase()
{
    // Dialogs first, then the fixture they were bound through.
    qDeleteAll(m_dialogs);
    delete m_fx;
}

PellionSettingUI *TestTemplates::bound(QString *folder)
{
    const QString f = m_dir.path() + QStringLiteral("/f%1").arg(++m_folders);
    QDir().mkpath(f);
    if (folder)
        *folder = f;
    PellionSettingUI *d = m_fx->bound(f);
    m_dialogs << d;
    return d;
}

QString TestTemplates::folderWith(const QString &list, const QString &index)
{
    const QString folder = m_dir.path() + QStringLiteral("/f%1").arg(++m_folders);
    QDir().mkpath(folder);
    // Destroying s on return writes the file, so a dialog bound to the folder afterwards finds
    // these values on disk.
    QSettings s(m_fx->iniPath(folder), QSettings::IniFormat);
    s.setValue("PS-286config_version/config_version", "102");
    s.setValue("PS-286/brightness", "1");
    s.setValue("A/brightness", "11");
    s.setValue("B/brightness", "22");
    s.setValue("UserTemplates/usertemplate", list);
    // The index counts positions in the stored list, unusable names included, so it can differ
    // from the row shown: in "自订;/;A;B" position 2 is A, which is shown as row 1.
    s.setValue("UserTemplates/usertemplate_index", index);
    return folder;
}

void TestTemplates::add(EditTemplate *m, const QString &name)
{
    // The answer has to be in place before the click, because click() does not return until the
    // name dialog has been left.
    ModalAnswerer answerer;
    answerName(answerer, name);
    w<QPushButton>(m, "template_add")->click();
}

void TestTemplates::nameChecks_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message"); // empty: accepted
    QTest::addColumn<QString>("name");    // what the caller gets

    QTest::newRow("30 characters") << QString(30, QLatin1Char('a')) << QString() << QString(30, QLatin1Char('a'));
    // The field keeps 30 characters: the 31st is dropped without a message and the shortened name
    // is accepted.
    QTest::newRow("31 characters are cut") << QString(31, QLatin1Char('b')) << QString() << QString(30, QLatin1Char('b'));
    // Blanks are neither trimmed nor taken for an empty name.
    QTest::newRow("spaces only") << "   " << QString() << "   ";
    QTest::newRow("Chinese") << QStringLiteral("模板一") << QString() << QStringLiteral("模板一");
    // Both characters are forbidden and the slash comes first in the text, yet the message names
    // the colon: the order of the checks decides, not the position in the name.
    QTest::newRow("colon before slash") << "a/b:c" << QStringLiteral("文件名字不能含有\":\"") << "a/b:c";
    // Each of these eight characters gets a row of its own, placed between x and y, such as "x;y".
    // The semicolon also separates the names in the stored list, where such a name would read as
    // two.
    const QString forbidden = QStringLiteral("\":;`!%\\/");
    for (QChar c : forbidden)
        QTest::addRow("holds %c", c.toLatin1())
            << QStringLiteral("x%1y").arg(c) << QStringLiteral("文件名字不能含有\"%1\"").arg(c)
            << QStringLiteral("x%1y").arg(c);
}

void TestTemplates::nameChecks()
{
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(QString, name);

    AddUserTemplate dialog;
    dialog.setLineEdit(typed);
    dialog.show();
    ModalAnswerer answerer;
    // Answers the message box of a refused name. For an accepted name no box opens, and seen()
    // stays empty.
    answerer.press(QStringLiteral("OK"));
    w<QPushButton>(&dialog, "pushButton")->click();
    if (message.isEmpty()) {
        QVERIFY(answerer.seen().isEmpty());
        QVERIFY(!dialog.isVisible());
    } else {
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen().first().title, QStringLiteral("提示"));
        QCOMPARE(answerer.seen().first().text, message);
        QVERIFY(dialog.isVisible());
    }
    // A refused name is still returned as typed, since the dialog remains open with it in the
    // field.
    QCOMPARE(dialog.getTemplateName(), name);
}

void TestTemplates::nameWaysOut_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("Cancel") << "cancel";
    QTest::newRow("close button") << "close";
    QTest::newRow("Escape") << "escape";
    QTest::newRow("OK on an empty field") << "empty";
}

void TestTemplates::nameWaysOut()
{
    QFETCH(QString, way);
    AddUserTemplate dialog;
    ModalAnswerer answerer;
    // Runs once exec() below has opened the dialog, so each way out is taken from a modal dialog,
    // as a user would.
    answerer.act([way](QWidget *d) {
        auto *edit = w<QLineEdit>(d, "lineEdit");
        edit->setText(way == QLatin1String("empty") ? QString() : QStringLiteral("typed"));
        if (way == QLatin1String("cancel"))
            w<QPushButton>(d, "pushButton_2")->click();
        else if (way == QLatin1String("close"))
            d->close();
        else if (way == QLatin1String("escape"))
            QTest::keyClick(d, Qt::Key_Escape);
        else
            w<QPushButton>(d, "pushButton")->click();
    });
    // Text from before the dialog opens. Together with "typed" it shows that leaving without a
    // name gives back neither the old text nor the new one.
    dialog.setLineEdit(QStringLiteral("before"));
    dialog.exec();
    // The one entry is the name dialog itself, so OK on an empty field closes it without a
    // message.
    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(dialog.getTemplateName(), QString());
}

void TestTemplates::managerEdits()
{
    QString folder;
    PellionSettingUI *d = bound(&folder);
    auto *m = d->findChild<EditTemplate *>();
    QVERIFY(m);
    // QSettings objects of one process on the same file share their content, so values set through
    // s are visible to the others on that file without waiting for a write to disk.
    QSettings s(m_fx->iniPath(folder), QSettings::IniFormat);
    QSignalSpy closed(m, &EditTemplate::resetCurrentUserTemplate);
    QComboBox *rows = w<QComboBox>(m, "usertemplate");

    // A new template holds the dialog's settings as they are, OK or not.
    w<QScrollBar>(d, "brightness_set")->setValue(21);
    add(m, QStringLiteral("A"));
    QCOMPARE(s.value("A/brightness").toString(), QStringLiteral("21"));
    QCOMPARE(s.value("UserTemplates/usertemplate").toString(), QStringLiteral("自订;A"));
    w<QScrollBar>(d, "brightness_set")->setValue(22);
    add(m, QStringLiteral("B"));
    // Names differ by case: "a" is accepted next to "A" and gets an entry of its own.
    add(m, QStringLiteral("a"));
    QCOMPARE(s.value("UserTemplates/usertemplate").toString(), QStringLiteral("自订;A;B;a"));
    closeManager(m);
    // The argument is false when templates were merely added, and true at the later close, after a
    // removal and a rename. takeFirst() empties the spy, so that later check reads its own
    // emission.
    QCOMPARE(closed.takeFirst().at(0).toBool(), false);

    // Row 1 is A. Its group goes, its name leaves the list, and both the stored index and the
    // manager's row return to 0.
    rows->setCurrentIndex(1);
    w<QPushButton>(m, "template_remove")->click();
    QVERIFY(!s.childGroups().contains("A"));
    QCOMPARE(s.value("UserTemplates/usertemplate").toString(), QStringLiteral("自订;B;a"));
    QCOMPARE(s.value("UserTemplates/usertemplate_index").toString(), QStringLiteral("0"));
    QCOMPARE(rows->currentIndex(), 0);

    // Row 0 is preset: neither removed nor renamed.
    w<QPushButton>(m, "template_remove")->click();
    // No answerer is waiting, so the button has to return without opening the name dialog, which
    // would block the test. The three rows left are 自订, B and a.
    w<QPushButton>(m, "template_rename")->click();
    QCOMPARE(rows->count(), 3);

    // A new name carries every key of the template, also those a newer
    // dialog stored.
    s.setValue("B/future_key", "kept");
    // Position 2 is "a" in "自订;B;a", and still is once B has become C, so the rename has to leave
    // the index at 2.
    s.setValue("UserTemplates/usertemplate_index", "2");
    const QMap<QString, QString> before = groupOf(s, "B");
    // Guards the comparison below: two empty maps would be equal as well, so the template must
    // really hold the dialog's keys.
    QVERIFY(before.contains("gamma") && before.contains("acd_mode_back") && before.contains("split_image"));
    rows->setCurrentIndex(1);
    {
        ModalAnswerer answerer;
        answerName(answerer, QStringLiteral("C"));
        w<QPushButton>(m, "template_rename")->click();
    }
    QCOMPARE(groupOf(s, "C"), before);
    QVERIFY(!s.childGroups().contains("B"));
    QCOMPARE(s.value("UserTemplates/usertemplate").toString(), QStringLiteral("自订;C;a"));
    QCOMPARE(s.value("UserTemplates/usertemplate_index").toString(), QStringLiteral("2"));
    QCOMPARE(rows->currentIndex(), 1);

    // Its own name again changes nothing; the settings stay.
    {
        ModalAnswerer answerer;
        answerName(answerer, QStringLiteral("C"));
        w<QPushButton>(m, "template_rename")->click();
        QCOMPARE(answerer.seen().size(), 1); // the name dialog only
    }
    QCOMPARE(groupOf(s, "C"), before);
    closeManager(m);
    QCOMPARE(closed.takeFirst().at(0).toBool(), true);

    // Nothing without a file to keep templates in.
    EditTemplate unbound;
    // This manager was never given a file path. Both buttons must return without opening a dialog,
    // since nothing here would answer one.
    w<QPushButton>(&unbound, "template_add")->click();
    w<QPushButton>(&unbound, "template_reset")->click();
    QCOMPARE(w<QComboBox>(&unbound, "usertemplate")->count(), 1);
}

void TestTemplates::refusedNames_data()
{
    QTest::addColumn<bool>("rename");
    QTest::addColumn<QString>("name");
    // Six names for two operations, twelve rows. Apart from T2 and the name of row 0, they are
    // groups the device's file uses itself, and a template stored under one would mix with that
    // data.
    for (bool rename : {false, true}) {
        const char *op = rename ? "rename to" : "add";
        QTest::addRow("%s another template", op) << rename << "T2";
        QTest::addRow("%s 自订", op) << rename << QStringLiteral("自订");
        QTest::addRow("%s the device", op) << rename << "PS-286";
        QTest::addRow("%s the defaults", op) << rename << "PS-286default";
        QTest::addRow("%s the version", op) << rename << "PS-286config_version";
        QTest::addRow("%s the list", op) << rename << "UserTemplates";
    }
}

void TestTemplates::refusedNames()
{
    QFETCH(bool, rename);
    QFETCH(QString, name);

    QString folder;
    PellionSettingUI *d = bound(&folder);
    auto *m = d->findChild<EditTemplate *>();
    add(m, QStringLiteral("T1"));
    // Gives T2 a brightness that T1 does not have, so a rename of T1 that overwrote T2 would show
    // in the comparison of the groups.
    w<QScrollBar>(d, "brightness_set")->setValue(-9);
    add(m, QStringLiteral("T2"));
    QSettings s(m_fx->iniPath(folder), QSettings::IniFormat);
    const QString list = s.value("UserTemplates/usertemplate").toString();
    QMap<QString, QMap<QString, QString>> groups;
    // A copy of each group as it was before the attempt; a refusal must leave them equal,
    // including the group whose name was asked for.
    for (const QString &g : s.childGroups())
        groups.insert(g, groupOf(s, g));

    // Created after T1 and T2 were added, so it counts the refused attempt alone: the manager must
    // turn the name down before it emits this signal.
    QSignalSpy added(m, &EditTemplate::addUserTemplate);
    w<QComboBox>(m, "usertemplate")->setCurrentIndex(1);
    ModalAnswerer answerer;
    answerName(answerer, name);
    // The answers are used in order: the name dialog takes the first, the message box about the
    // existing template the second. That makes two entries in seen().
    answerer.press(QStringLiteral("OK"));
    w<QPushButton>(m, rename ? "template_rename" : "template_add")->click();

    QCOMPARE(answerer.seen().size(), 2);
    QCOMPARE(answerer.seen().at(1).title, QStringLiteral("提示"));
    QCOMPARE(answerer.seen().at(1).text, QStringLiteral("已存在当前模板"));
    QCOMPARE(added.size(), 0);
    QCOMPARE(s.value("UserTemplates/usertemplate").toString(), list);
    for (auto it = groups.cbegin(); it != groups.cend(); ++it)
        QCOMPARE(groupOf(s, it.key()), it.value());
    QCOMPARE(w<QComboBox>(m, "usertemplate")->itemText(1), QStringLiteral("T1"));
}

void TestTemplates::managerReset_data()
{
    QTest::addColumn<QString>("preset");
    QTest::addColumn<QStringList>("rowsLeft");
    QTest::addColumn<QStringList>("groupsLeft");
    // The preset count includes row 0. With 1 just 自订 is kept; with 2 the first template, A, keeps
    // its row and its group too; -4 acts like 1.
    QTest::newRow("one preset row") << "1" << QStringList{QStringLiteral("自订")} << QStringList();
    QTest::newRow("two preset rows") << "2" << QStringList{QStringLiteral("自订"), QStringLiteral("A")}
                                     << QStringList{QStringLiteral("A")};
    QTest::newRow("a preset count below 1") << "-4" << QStringList{QStringLiteral("自订")} << QStringList();
}

void TestTemplates::managerReset()
{
    QFETCH(QString, preset);
    QFETCH(QStringList, rowsLeft);
    QFETCH(QStringList, groupsLeft);

    QString folder;
    PellionSettingUI *d = bound(&folder);
    auto *m = d->findChild<EditTemplate *>();
    add(m, QStringLiteral("A"));
    add(m, QStringLiteral("B"));
    QSettings s(m_fx->iniPath(folder), QSettings::IniFormat);
    s.setValue("UserTemplates/preset_template_num", preset);
    s.setValue("UserTemplates/usertemplate_index", "2");
    // The manager was bound before the count was written, so it is given the path again to read
    // it. The row is selected after that, on the list as it then stands.
    m->setPathINI(m_fx->iniPath(folder));
    w<QComboBox>(m, "usertemplate")->setCurrentIndex(2);
    QSignalSpy closed(m, &EditTemplate::resetCurrentUserTemplate);

    w<QPushButton>(m, "template_reset")->click();
    QStringList rows;
    for (int i = 0; i < w<QComboBox>(m, "usertemplate")->count(); ++i)
        rows << w<QComboBox>(m, "usertemplate")->itemText(i);
    QCOMPARE(rows, rowsLeft);
    // The stored list shrinks to row 0 even with two preset rows, although the manager still shows
    // A and the group of A is still in the file.
    QCOMPARE(s.value("UserTemplates/usertemplate").toString(), QStringLiteral("自订"));
    QCOMPARE(s.value("UserTemplates/usertemplate_index").toString(), QStringLiteral("0"));
    QStringList templateGroups = s.childGroups();
    // Leaves just the template groups, since the device's own ones begin with its name.
    templateGroups.removeIf([](const QString &g) { return g.startsWith(QLatin1String("PS-286")) || g == "UserTemplates"; });
    QCOMPARE(templateGroups, groupsLeft);
    QVERIFY(s.childGroups().contains("PS-286"));

    closeManager(m);
    QCOMPARE(closed.takeFirst().at(0).toBool(), true);
    QCOMPARE(w<QComboBox>(d, "usertemplate")->currentIndex(), 0);
}

void TestTemplates::buttonTemplates()
{
    PellionSettingUI *d = bound();
    auto *m = d->findChild<EditTemplate *>();
    auto *brightness = w<QScrollBar>(d, "brightness_set");
    QComboBox *list = w<QComboBox>(d, "usertemplate");
    // setButtonTemplage(n) looks for a row named "button" followed by n; with no templates yet
    // there is none, and the call returns false.
    QCOMPARE(d->setButtonTemplage(1), false);

    brightness->setValue(11);
    add(m, QStringLiteral("button1"));
    brightness->setValue(22);
    add(m, QStringLiteral("button2"));
    add(m, QStringLiteral("Button3"));
    // The dialog takes over the manager's changes when the manager closes; without this its list
    // would not have the new rows.
    closeManager(m);
    // A value no button template holds, so the 22 and 11 read below can only come from loading
    // one.
    brightness->setValue(0);

    // The rows are now 自订, button1, button2 and Button3, so button 2 is row 2 and loads 22.
    QCOMPARE(d->setButtonTemplage(2), true);
    QCOMPARE(list->currentIndex(), 2);
    QCOMPARE(brightness->value(), 22);
    QCOMPARE(d->setButtonTemplage(1), true);
    QCOMPARE(brightness->value(), 11);
    QCOMPARE(d->setButtonTemplage(3), false); // case counts
    QCOMPARE(d->setButtonTemplage(-1), false);
    // The failed calls for 3 and -1 left the selection where button 1 had put it.
    QCOMPARE(list->currentIndex(), 1);
    // The current row again: nothing is loaded.
    brightness->setValue(5);
    // Being on the row already counts as success, but the unsaved 5 stays instead of being
    // replaced by the stored 11.
    QCOMPARE(d->setButtonTemplage(1), true);
    QCOMPARE(brightness->value(), 5);
}

void TestTemplates::listAfterManagerCloses()
{
    QString folder;
    PellionSettingUI *d = bound(&folder);
    auto *m = d->findChild<EditTemplate *>();
    QComboBox *list = w<QComboBox>(d, "usertemplate");
    auto *brightness = w<QScrollBar>(d, "brightness_set");

    // Opened from its button and left at once, on a file with no list yet,
    // by "离开" or by Escape; both tell the dialog.
    QSignalSpy closed(m, &EditTemplate::resetCurrentUserTemplate);
    for (bool escape : {false, true}) {
        ModalAnswerer answerer;
        answerer.act([escape](QWidget *manager) {
            if (escape)
                QTest::keyClick(manager, Qt::Key_Escape);
            else
                QTimer::singleShot(0, w<QPushButton>(manager, "template_reset_2"), &QPushButton::click);
        });
        // Blocks while the manager is open; the callback prepared above is what ends it.
        w<QPushButton>(d, "template_setting")->click();
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen().first().title, QStringLiteral("编辑使用者设置"));
        QVERIFY(!m->isVisible());
    }
    QCOMPARE(closed.size(), 2);
    QCOMPARE(list->count(), 1);

    brightness->setValue(40);
    add(m, QStringLiteral("A"));
    brightness->setValue(-40);
    add(m, QStringLiteral("B"));
    brightness->setValue(3);
    w<QPushButton>(d, "sure")->click(); // stores 3 for the device, row 0
    closeManager(m);
    QCOMPARE(list->count(), 3);
    QCOMPARE(list->currentIndex(), 0);
    QCOMPARE(brightness->value(), 3);

    // The template in use removed: back on row 0 with the device's settings.
    list->setCurrentIndex(2);
    QCOMPARE(brightness->value(), -40);
    // The manager has a row of its own, independent of the dialog's, so B has to be selected here
    // as well before it can be removed.
    w<QComboBox>(m, "usertemplate")->setCurrentIndex(2);
    w<QPushButton>(m, "template_remove")->click();
    closeManager(m);
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->itemText(1), QStringLiteral("A"));
    QCOMPARE(list->currentIndex(), 0);
    QCOMPARE(brightness->value(), 3);

    // A stored row of 1 or more ends on row 0 too, though nothing changed.
    list->setCurrentIndex(1);
    // Stores row 1 as the current one, with A loaded at 40. Closing the manager then has to bring
    // back row 0 and the 3 kept in the device's group.
    w<QPushButton>(d, "sure")->click();
    closeManager(m);
    QCOMPARE(list->currentIndex(), 0);
    QCOMPARE(brightness->value(), 3);
}

void TestTemplates::firstSelection()
{
    QString folder = m_dir.path() + QStringLiteral("/first");
    QDir().mkpath(folder);
    {
        // The inner scope destroys s, which writes the file before the dialog is bound to it.
        QSettings s(m_fx->iniPath(folder), QSettings::IniFormat);
        s.setValue("PS-286config_version/config_version", "102");
        s.setValue("PS-286/brightness", "1");
        s.setValue(QStringLiteral("模板一/brightness"), "44");
        // Names the store would read as the top level or as a path are no
        // rows, neither here nor in the manager; nor are the device's own
        // groups, which OK would otherwise overwrite with a template.
        s.setValue("UserTemplates/usertemplate",
                   QStringLiteral("自订;;/;a\\b;PS-286default;PS-286;PS-286config_version;UserTemplates;模板一"));
        // Position 8 in the stored list, counted from 0 and including the empty name, is 模板一. The
        // seven names before it that are no rows drop out, so it becomes row 1 and its brightness
        // 44 is loaded.
        s.setValue("UserTemplates/usertemplate_index", "8");
    }
    PellionSettingUI *d = m_fx->bound(folder);
    m_dialogs << d;
    QComboBox *list = w<QComboBox>(d, "usertemplate");
    const QStringList rows = {QStringLiteral("自订"), QStringLiteral("模板一")};
    QCOMPARE(rowsOf(list), rows);
    QCOMPARE(list->currentIndex(), 1);
    QCOMPARE(w<QScrollBar>(d, "brightness_set")->value(), 44);
    QCOMPARE(rowsOf(w<QComboBox>(d->findChild<EditTemplate *>(), "usertemplate")), rows);

    // A stored row the list does not have selects the device's group.
    QSettings(m_fx->iniPath(folder), QSettings::IniFormat).setValue("UserTemplates/usertemplate_index", "7");
    PellionSettingUI *again = m_fx->bound(folder);
    m_dialogs << again;
    QCOMPARE(w<QComboBox>(again, "usertemplate")->currentIndex(), 0);
    QCOMPARE(w<QScrollBar>(again, "brightness_set")->value(), 1);
}

void TestTemplates::unusableNames()
{
    // A hand-edited list naming "/" and "\\": no operation may reach other
    // groups of the file, or all of them, through such a name.
    const QString folder = m_dir.path() + QStringLiteral("/unusable");
    QDir().mkpath(folder);
    QSettings s(m_fx->iniPath(folder), QSettings::IniFormat);
    s.setValue("A/brightness", "5");
    s.setValue("UserTemplates/usertemplate", QStringLiteral("自订;/;A;\\"));
    // s stays open for the whole test, so the values are written explicitly before the dialog is
    // bound.
    s.sync();
    PellionSettingUI *d = m_fx->bound(folder);
    m_dialogs << d;
    auto *m = d->findChild<EditTemplate *>();
    QComboBox *rows = w<QComboBox>(m, "usertemplate");
    QCOMPARE(rowsOf(rows), QStringList({QStringLiteral("自订"), QStringLiteral("A")}));
    // Taken after binding, when the device's own group has been added to the file next to A; the
    // later comparisons start from this state.
    const QStringList groups = s.childGroups();

    // Such a name is refused even when it gets past the name dialog.
    for (const char *button : {"template_add", "template_rename"}) {
        for (const QString name : {QStringLiteral("x/y"), QStringLiteral("\\")}) {
            rows->setCurrentIndex(1);
            ModalAnswerer answerer;
            answerer.act([name](QWidget *dialog) {
                w<QLineEdit>(dialog, "lineEdit")->setText(name);
                // Accepting the dialog directly bypasses the character check behind its OK button,
                // so the refusal has to come from the manager. The cast relies on the window being
                // a QDialog.
                QTimer::singleShot(0, dialog, [dialog] { static_cast<QDialog *>(dialog)->accept(); });
            });
            answerer.press(QStringLiteral("OK"));
            w<QPushButton>(m, button)->click();
            QCOMPARE(answerer.seen().size(), 2);
            QCOMPARE(answerer.seen().at(1).title, QStringLiteral("提示"));
            QCOMPARE(answerer.seen().at(1).text, QStringLiteral("模板名称无效"));
        }
    }
    QCOMPARE(rowsOf(rows), QStringList({QStringLiteral("自订"), QStringLiteral("A")}));

    // Nothing is copied to or from the top level.
    m->renameUserTemplate(QStringLiteral("A"), QStringLiteral("/"));
    m->renameUserTemplate(QStringLiteral("/"), QStringLiteral("B"));
    // childKeys() at this level lists keys that belong to no group; a copy of A to "/" would have
    // put its settings there.
    QCOMPARE(s.childKeys(), QStringList());
    QCOMPARE(s.childGroups(), groups);

    // Resetting removes the one real template and nothing else.
    w<QPushButton>(m, "template_reset")->click();
    QStringList left = groups;
    left.removeOne(QStringLiteral("A"));
    QCOMPARE(s.childGroups(), left);
    QCOMPARE(s.value("PS-286/brightness").isValid(), true);
}

void TestTemplates::storedRowNamesItsTemplate_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("index");
    QTest::addColumn<int>("row");       // current after binding
    QTest::addColumn<QString>("group"); // what that row loads, and OK stores into

    const QString own = QStringLiteral("自订");
    QTest::newRow("plain list") << own + ";A;B" << "2" << 2 << "B";
    // Position 2 of "自订;/;A;B" is A. With the slash dropped from the rows, A is row 1.
    QTest::newRow("a slash before") << own + ";/;A;B" << "2" << 1 << "A";
    QTest::newRow("an empty name before") << own + ";;A;B" << "2" << 1 << "A";
    QTest::newRow("a device group before") << own + ";PS-286default;A;B" << "3" << 2 << "B";
    // The stored position points at a name that is no row, so the selection falls back to row 0
    // and the device's group.
    QTest::newRow("the row of the slash") << own + ";/;A;B" << "1" << 0 << "PS-286";
    // Row 0 is the device's group whatever the first name says.
    QTest::newRow("a slash first") << "/;A;B" << "1" << 1 << "A";
    QTest::newRow("a slash first, row 0") << "/;A;B" << "0" << 0 << "PS-286";
    // Position 0 is replaced by 自订 rather than dropped, so the positions after it keep their
    // numbers and 2 is still B.
    QTest::newRow("a backslash first") << "a\\b;A;B" << "2" << 2 << "B";
}

void TestTemplates::storedRowNamesItsTemplate()
{
    QFETCH(QString, list);
    QFETCH(QString, index);
    QFETCH(int, row);
    QFETCH(QString, group);

    const QString folder = folderWith(list, index);
    PellionSettingUI *d = m_fx->bound(folder);
    m_dialogs << d;
    QComboBox *templates = w<QComboBox>(d, "usertemplate");
    // The same three rows are expected for each list in the data, whatever unusable names it holds
    // and even where its first name is not 自订.
    const QStringList rows = {QStringLiteral("自订"), "A", "B"};
    QCOMPARE(rowsOf(templates), rows);
    QCOMPARE(rowsOf(w<QComboBox>(d->findChild<EditTemplate *>(), "usertemplate")), rows);
    QCOMPARE(templates->currentIndex(), row);
    QSettings s(m_fx->iniPath(folder), QSettings::IniFormat);
    auto *brightness = w<QScrollBar>(d, "brightness_set");
    QCOMPARE(brightness->value(), s.value(group + "/brightness").toInt());

    // OK stores into that group only, and the stored row keeps naming it.
    const QMap<QString, QString> before = {{"PS-286", "1"}, {"A", "11"}, {"B", "22"}};
    d->show();
    brightness->setValue(77);
    w<QPushButton>(d, "sure")->click();
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        QCOMPARE(s.value(it.key() + "/brightness").toString(), it.key() == group ? QStringLiteral("77") : it.value());
    // A new dialog reads the list and the index back from the file, so the two must still agree on
    // the same template after OK.
    PellionSettingUI *again = m_fx->bound(folder);
    m_dialogs << again;
    QCOMPARE(w<QComboBox>(again, "usertemplate")->currentIndex(), row);
    QCOMPARE(w<QScrollBar>(again, "brightness_set")->value(), 77);
    // Cancel goes back to it as well.
    again->show();
    // Moves to another row first, so that Cancel has a selection and a loaded brightness to undo.
    w<QComboBox>(again, "usertemplate")->setCurrentIndex(row == 0 ? 1 : 0);
    w<QPushButton>(again, "cancel")->click();
    QCOMPARE(w<QComboBox>(again, "usertemplate")->currentIndex(), row);
    QCOMPARE(w<QScrollBar>(again, "brightness_set")->value(), 77);

    // Every template can be reached, so resetting the list leaves none behind.
    w<QPushButton>(again->findChild<EditTemplate *>(), "template_reset")->click();
    QVERIFY(!s.childGroups().contains("A"));
    QVERIFY(!s.childGroups().contains("B"));
    QVERIFY(s.childGroups().contains("PS-286"));
}

void TestTemplates::renameKeepsStoredRow_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("index");
    QTest::addColumn<QString>("storedList"); // after A is renamed C
    QTest::addColumn<QString>("storedIndex");

    const QString own = QStringLiteral("自订");
    QTest::newRow("plain list") << own + ";A;B" << "2" << own + ";C;B" << "2";
    // The rename writes the list without the unusable names, so the index must follow its
    // template: B moves from position 3 to 2 when the slash goes.
    QTest::newRow("B after a slash") << own + ";/;A;B" << "3" << own + ";C;B" << "2";
    // Here the stored position belongs to the renamed template itself: A at 3, behind two empty
    // names, becomes C at 1.
    QTest::newRow("the renamed one after empty names") << own + ";;;A;B" << "3" << own + ";C;B" << "1";
    // A position that named no usable template becomes 0, the device's row.
    QTest::newRow("the row of the slash") << own + ";/;A;B" << "1" << own + ";C;B" << "0";
    QTest::newRow("a slash first") << "/;A;B" << "2" << own + ";C;B" << "2";
    // A position beyond the end names nothing that could move, so it is kept as it was.
    QTest::newRow("past the list") << own + ";/;A;B" << "9" << own + ";C;B" << "9";
}

void TestTemplates::renameKeepsStoredRow()
{
    QFETCH(QString, list);
    QFETCH(QString, index);

    const QString folder = folderWith(list, index);
    PellionSettingUI *d = m_fx->bound(folder);
    m_dialogs << d;
    auto *m = d->findChild<EditTemplate *>();
    // Row 1 of the manager is A in each data row, because the unusable names are not shown.
    w<QComboBox>(m, "usertemplate")->setCurrentIndex(1);
    ModalAnswerer answerer;
    answerName(answerer, QStringLiteral("C"));
    w<QPushButton>(m, "template_rename")->click();

    QSettings s(m_fx->iniPath(folder), QSettings::IniFormat);
    // QTEST compares with the column of that name in the current data row, which is why the two
    // expected values are not fetched above.
    QTEST(s.value("UserTemplates/usertemplate").toString(), "storedList");
    QTEST(s.value("UserTemplates/usertemplate_index").toString(), "storedIndex");
}

void TestTemplates::presetRowsPerDevice()
{
    // Device A keeps two preset rows; device B, bound next on the same
    // dialog, has no count in its file and so only row 0.
    const QString folder = m_dir.path() + QStringLiteral("/presets");
    QDir().mkpath(folder);
    {
        // Each device has a file of its own in the same folder; both are written when this scope
        // ends, before the first binding.
        QSettings a(m_fx->iniPath(folder, QStringLiteral("PS-A")), QSettings::IniFormat);
        a.setValue("UserTemplates/preset_template_num", "2");
        a.setValue("UserTemplates/usertemplate", QStringLiteral("自订;A1"));
        QSettings b(m_fx->iniPath(folder, QStringLiteral("PS-B")), QSettings::IniFormat);
        b.setValue("UserTemplates/usertemplate", QStringLiteral("自订;B1"));
    }
    PellionSettingUI *d = m_fx->bound(folder, "PS-A");
    m_dialogs << d;
    DeviceRecord b = SettingUiFixture::record("PS-B");
    // Binds the same dialog a second time instead of creating another, so whatever the manager
    // kept from PS-A would still be in effect.
    QCOMPARE(d->set_device(m_fx->handle, &b, QFile::encodeName(folder).constData()), 1);

    auto *m = d->findChild<EditTemplate *>();
    QComboBox *rows = w<QComboBox>(m, "usertemplate");
    QCOMPARE(rowsOf(rows), QStringList({QStringLiteral("自订"), QStringLiteral("B1")}));
    // B1 is row 1. Under the count of 2 from PS-A it would be preset and the button would leave
    // it; its removal shows that the count went back to 1.
    rows->setCurrentIndex(1);
    w<QPushButton>(m, "template_remove")->click();
    QCOMPARE(rowsOf(rows), QStringList(QStringLiteral("自订")));
}

// These tests create widgets and so need the full application object, unlike the system
// information tests.
QTEST_MAIN(TestTemplates)
#include "tst_templates.moc"
