// The colour dropout, colour detection, advanced and image enhancement
// tabs, driven through their widgets' own signals on an unbound dialog.

#include "formchild.h"
#include "pellionsettingui.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QtTest>

#include <memory>

namespace {

// Clicks and sets named widgets of a dialog that has no scanner bound, then checks how their
// neighbours react: enabled state, check marks, values and list items. The small helpers look
// widgets up by name and turn a set of button states into one string, so a single comparison
// covers them together. The table-driven slots read their rows with QFETCH from the matching _data
// slot, which Qt Test runs first. Each row starts from a newly built dialog, so results rest on
// its starting state (front colour checked) plus the clicks made in the row.
const char *const kSideBoxes[] = {"front_color", "front_gray", "front_bw", "rear_color", "rear_gray", "rear_bw"};
const char *const kImageButtons[] = {"color_front_image", "gray_front_image", "lineart_front_image",
                                     "color_back_image",  "gray_back_image",  "lineart_back_image"};

// The byte array from toLatin1 is a temporary that lives until the end of the full expression, so
// its pointer is valid only during the lookup and must not be kept. Names have to fit in Latin-1.
QAbstractButton *button(QWidget *dialog, const QString &name)
{
    return child<QAbstractButton>(dialog, name.toLatin1().constData());
}

QChar mark(QAbstractButton *b)
{
    return b->isChecked() ? QLatin1Char('1') : QLatin1Char('0');
}

// Check states of the image tab's side boxes and their twins on the
// dropout tab, as one comparable text.
QString sideBoxes(QWidget *dialog)
{
    // Each box gives two digits, image tab first and dropout twin second. With only front_color
    // checked on both tabs the text reads "11 00 00 00 00 00 ", so a failed comparison shows which
    // box or twin differs.
    QString s;
    for (const char *name : kSideBoxes) {
        s += mark(button(dialog, QLatin1String(name)));
        s += mark(button(dialog, QLatin1String(name) + QLatin1String("_dropout")));
        s += QLatin1Char(' ');
    }
    return s;
}

// The side boxes and which image button is checked.
QString sideState(QWidget *dialog)
{
    // Six more digits follow the box pairs, in the order of kImageButtons, so two dialogs with
    // equal boxes but a different image selected still compare unequal.
    QString s = sideBoxes(dialog);
    for (const char *name : kImageButtons)
        s += mark(button(dialog, QLatin1String(name)));
    return s;
}

// A failed QCOMPARE returns from this helper only. The calling slot carries on with its next line,
// although the test is already recorded as failed.
void expectTwinsEqual(QWidget *dialog)
{
    for (const char *name : kSideBoxes)
        QCOMPARE(button(dialog, QLatin1String(name) + QLatin1String("_dropout"))->isChecked(),
                 button(dialog, QLatin1String(name))->isChecked());
}

QStringList items(QComboBox *combo)
{
    QStringList list;
    for (int i = 0; i < combo->count(); ++i)
        list << combo->itemText(i);
    return list;
}

} // namespace

class TestCleanupTabs : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init and cleanup around each data row, not once per slot, so clicks made in
    // one row can't reach the next.
    void init() { m_dialog = std::make_unique<PellionSettingUI>(); }
    void cleanup() { m_dialog.reset(); }

    void dropoutClickActsLikeImageTab_data();
    void dropoutClickActsLikeImageTab();
    void dropoutColourBoxesOnlyMirror();
    void advancedDropoutFollowsColour();
    void detectionEnablesPages_data();
    void detectionEnablesPages();
    void sensitivityShownOneWay();
    void rotationEnablesOrientationMode_data();
    void rotationEnablesOrientationMode();
    void blankPageThreshold();
    void backgroundModes();
    void despeckleCoupling_data();
    void despeckleCoupling();
    void despeckleGroupFollowsBlackAndWhite();

private:
    std::unique_ptr<PellionSettingUI> m_dialog;
};

void TestCleanupTabs::dropoutClickActsLikeImageTab_data()
{
    QTest::addColumn<QStringList>("setup"); // image tab clicks on both dialogs
    QTest::addColumn<QString>("box");       // then this box, on either tab

    // No row holds an expected state: the image tab's own reaction to the same box is the
    // expectation. Front colour is checked from the start, so a setup of rear_color alone already
    // gives both sides colour.
    QTest::newRow("grey onto front colour") << QStringList() << "front_gray";
    QTest::newRow("grey onto both sides colour") << QStringList{"rear_color"} << "front_gray";
    QTest::newRow("rear bw onto both sides colour") << QStringList{"rear_color"} << "rear_bw";
    // The two setup clicks add grey to the front and then take colour away, so the final click
    // tries to remove the only front type left.
    QTest::newRow("last front type undone") << QStringList{"front_gray", "front_color"} << "front_gray";
    QTest::newRow("rear grey off") << QStringList{"rear_color", "front_gray"} << "rear_gray";
}

void TestCleanupTabs::dropoutClickActsLikeImageTab()
{
    QFETCH(QStringList, setup);
    QFETCH(QString, box);

    // The reference dialog. It gets the final click on the image tab, while m_dialog gets it on
    // the dropout tab.
    PellionSettingUI viaImageTab;
    QWidget *dialogs[] = {&viaImageTab, m_dialog.get()};
    for (QWidget *dialog : dialogs) {
        // Setup runs through the image tab on both dialogs, so that the final click is the only
        // difference between them.
        for (const QString &name : setup)
            button(dialog, name)->click();
        expectTwinsEqual(dialog);
    }
    button(&viaImageTab, box)->click();
    button(m_dialog.get(), box + QLatin1String("_dropout"))->click();

    expectTwinsEqual(&viaImageTab);
    expectTwinsEqual(m_dialog.get());
    // Equal twins within each dialog don't prove that the two dialogs agree, so boxes and image
    // buttons are also compared across them.
    QCOMPARE(sideState(m_dialog.get()), sideState(&viaImageTab));
}

void TestCleanupTabs::dropoutColourBoxesOnlyMirror()
{
    QWidget *d = m_dialog.get();
    QAbstractButton *frontDrop = button(d, "front_color_dropout");
    QAbstractButton *rearDrop = button(d, "rear_color_dropout");
    // The colour twins are display only: they are disabled from the start, yet the front one shows
    // the check mark of front_color.
    QVERIFY(!frontDrop->isEnabled());
    QVERIFY(!rearDrop->isEnabled());
    QVERIFY(frontDrop->isChecked());

    // A click on a disabled box does nothing.
    frontDrop->click();
    QVERIFY(frontDrop->isChecked());
    QVERIFY(button(d, "front_color")->isChecked());

    // The image tab's colour boxes still show through.
    button(d, "rear_color")->click();
    // Being disabled blocks clicks by the user but not a change made by the program, so the mirror
    // can still be updated.
    QVERIFY(rearDrop->isChecked());
    expectTwinsEqual(d);
}

void TestCleanupTabs::advancedDropoutFollowsColour()
{
    auto *colour = child<QComboBox>(m_dialog.get(), "color_dropout");
    auto *advanced = child<QCheckBox>(m_dialog.get(), "adv_color_dropout");
    // The advanced box is usable only while a dropout colour is chosen, and a new dialog starts
    // without one.
    QVERIFY(!advanced->isEnabled());

    colour->setCurrentIndex(1); // "红色"
    QVERIFY(advanced->isEnabled());
    advanced->click();
    QVERIFY(advanced->isChecked());

    colour->setCurrentIndex(0); // "无"
    QVERIFY(!advanced->isEnabled());
    // Going back to row 0 disables the box but must not clear it, so the user's choice is there
    // again when a colour is picked.
    QVERIFY(advanced->isChecked());

    // Row 3 instead of row 1 shows that the box opens for another colour too, not just for the one
    // it was checked under.
    colour->setCurrentIndex(3); // "蓝色"
    QVERIFY(advanced->isEnabled());
    QVERIFY(advanced->isChecked());
}

void TestCleanupTabs::detectionEnablesPages_data()
{
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<bool>("detectionPage");
    QTest::addColumn<bool>("frontGroup");
    QTest::addColumn<bool>("backGroup");

    // The detection page and the dropout page exclude each other, so one column serves both. The
    // group columns tell which side's settings are open.
    QTest::newRow("front") << QStringList{"color_detection_image_front"} << true << true << false;
    QTest::newRow("back") << QStringList{"color_detection_image_back"} << true << false << true;
    // Each side can be switched by its image button or by its small box, color_detection_checkbox
    // for the front and color_detection_checkbox_2 for the back.
    QTest::newRow("front by its small box") << QStringList{"color_detection_checkbox"} << true << true << false;
    QTest::newRow("both") << QStringList{"color_detection_image_front", "color_detection_checkbox_2"} << true
                          << true << true;
    QTest::newRow("back on, then off")
        << QStringList{"color_detection_image_back", "color_detection_image_back"} << false << false << false;
    // The front goes on by its image button and off by its small box, which works only if both act
    // on one shared state. The detection page must close when the second side goes off.
    QTest::newRow("both on, then both off")
        << QStringList{"color_detection_image_front", "color_detection_image_back", "color_detection_checkbox",
                       "color_detection_image_back"}
        << false << false << false;
}

void TestCleanupTabs::detectionEnablesPages()
{
    QFETCH(QStringList, clicks);
    QFETCH(bool, detectionPage);
    QFETCH(bool, frontGroup);
    QFETCH(bool, backGroup);

    QWidget *d = m_dialog.get();
    button(d, "rear_color")->click(); // both sides colour, to be brought back
    // Taken with both sides colour, which differs from the front-only start. A dialog that fell
    // back to its defaults instead of restoring the sides would fail the later comparison.
    const QString sidesBefore = sideBoxes(d);

    for (const QString &name : clicks)
        button(d, name)->click();

    // The page stays open while at least one side is detected, and the dropout page is open
    // exactly when it is closed.
    QCOMPARE(child<QWidget>(d, "tab_color_detection")->isEnabled(), detectionPage);
    QCOMPARE(child<QWidget>(d, "tab_colordrop")->isEnabled(), !detectionPage);
    QCOMPARE(child<QWidget>(d, "groupBox_front_autodetection")->isEnabled(), frontGroup);
    QCOMPARE(child<QWidget>(d, "groupBox_back_autodetection")->isEnabled(), backGroup);
    if (detectionPage) {
        // Detection takes the place of the fixed image types, so the six side boxes must be clear
        // while it is on for either side.
        for (const char *name : kSideBoxes)
            QVERIFY2(!button(d, QLatin1String(name))->isChecked(), name);
    } else {
        // Off again: the sides come back as they were, front colour edited.
        QCOMPARE(sideBoxes(d), sidesBefore);
        QVERIFY(button(d, "color_front_image")->isChecked());
    }
    expectTwinsEqual(d);
}

void TestCleanupTabs::sensitivityShownOneWay()
{
    const char *const sides[][2] = {{"acd_sensitivity_front", "acd_sensitivity_front_value"},
                                    {"acd_sensitivity_back", "acd_sensitivity_back_value"}};
    for (const auto &side : sides) {
        auto *bar = child<QScrollBar>(m_dialog.get(), side[0]);
        auto *shown = child<QSpinBox>(m_dialog.get(), side[1]);
        // The scroll bar is the master: moving it to 73 writes 73 into the spin box. Typing 20
        // into the box afterwards leaves the bar at 73.
        bar->setValue(73);
        QCOMPARE(shown->value(), 73);
        shown->setValue(20);
        QCOMPARE(bar->value(), 73);
        // The bar moves from 73 to 1, which is a real change, so its signal fires and replaces the
        // 20 left in the spin box.
        bar->setValue(0); // clamped to the scroll bar's minimum
        QCOMPARE(bar->value(), 1);
        QCOMPARE(shown->value(), 1);
    }
}

void TestCleanupTabs::rotationEnablesOrientationMode_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("modeEnabled");

    // The row number is the index in the rotate list. Only automatic, index 4, opens the
    // orientation mode and its caption.
    QTest::newRow("none") << 0 << false;
    QTest::newRow("90 clockwise") << 1 << false;
    QTest::newRow("180") << 2 << false;
    QTest::newRow("90 anticlockwise") << 3 << false;
    QTest::newRow("automatic") << 4 << true;
}

void TestCleanupTabs::rotationEnablesOrientationMode()
{
    QFETCH(int, row);
    QFETCH(bool, modeEnabled);

    auto *rotate = child<QComboBox>(m_dialog.get(), "rotate");
    auto *mode = child<QComboBox>(m_dialog.get(), "auto_orientation_mode");
    auto *caption = child<QLabel>(m_dialog.get(), "label_rotate_mode");

    // From automatic with a chosen mode, so that every row is a change.
    rotate->setCurrentIndex(4);
    // A choice other than the first row, so that the last check can tell a kept mode from one that
    // was reset.
    mode->setCurrentIndex(2);
    // Setting the index a combo box already has emits no change signal. For row 4 the test
    // therefore leaves automatic first and comes back to it.
    if (row == 4)
        rotate->setCurrentIndex(0);
    rotate->setCurrentIndex(row);

    QCOMPARE(mode->isEnabled(), modeEnabled);
    QCOMPARE(caption->isEnabled(), modeEnabled);
    QCOMPARE(mode->currentIndex(), 2);
}

void TestCleanupTabs::blankPageThreshold()
{
    auto *remove = child<QCheckBox>(m_dialog.get(), "remove_blankpage");
    auto *slider = child<QSlider>(m_dialog.get(), "blankpage_threshold");
    auto *shown = child<QLabel>(m_dialog.get(), "blankpage_threshold_value");
    QVERIFY(!slider->isEnabled());
    // The label has to show the slider's starting value before any move has been signalled.
    QCOMPARE(shown->text(), QStringLiteral("50"));

    remove->click();
    QVERIFY(slider->isEnabled());
    slider->setValue(7);
    QCOMPARE(shown->text(), QStringLiteral("7"));
    // The slider clamps 120 to its maximum of 99, and the label shows the clamped value, not the
    // requested one.
    slider->setValue(120);
    QCOMPARE(shown->text(), QStringLiteral("99"));

    remove->click();
    QVERIFY(!slider->isEnabled());
    // Switching the removal off disables the slider but keeps its value for the next time.
    QCOMPARE(slider->value(), 99);
    // setChecked emits toggled but not clicked, so the slider must follow the check state itself
    // and not only the user's clicks.
    remove->setChecked(true); // as a loaded setting does
    QVERIFY(slider->isEnabled());
}

void TestCleanupTabs::backgroundModes()
{
    auto *processing = child<QComboBox>(m_dialog.get(), "background_processing");
    auto *modeRow = child<QWidget>(m_dialog.get(), "background_widget");
    auto *mode = child<QComboBox>(m_dialog.get(), "background_processing_setting");
    auto *sensitivity = child<QScrollBar>(m_dialog.get(), "background_processing_sensitivity");
    auto *shown = child<QLabel>(m_dialog.get(), "label_background");
    QVERIFY(!modeRow->isEnabled());
    // The mode list has no items until a kind of processing is chosen for the first time.
    QCOMPARE(mode->count(), 0);

    processing->setCurrentIndex(1); // "平滑"
    QVERIFY(modeRow->isEnabled());
    QCOMPARE(items(mode), (QStringList{"自动", "网纹"}));
    // Picks the second row so that the return to row 0 after the list is refilled can be seen.
    mode->setCurrentIndex(1);

    processing->setCurrentIndex(2); // "移除"
    QCOMPARE(items(mode), (QStringList{"白色", "自动"}));
    QCOMPARE(mode->currentIndex(), 0);

    processing->setCurrentIndex(0); // "无"
    QVERIFY(!modeRow->isEnabled());
    // Choosing none only disables the row. The list of the last kind stays, here the two removal
    // modes.
    QCOMPARE(items(mode), (QStringList{"白色", "自动"}));

    sensitivity->setValue(7);
    QCOMPARE(shown->text(), QStringLiteral("7"));
}

void TestCleanupTabs::despeckleCoupling_data()
{
    QTest::addColumn<int>("startDots");
    QTest::addColumn<int>("startRange");
    QTest::addColumn<int>("dots");
    QTest::addColumn<int>("expectRange");

    // A range r has room for (2r+1) squared minus 1 dots: 8 for 1, 24 for 2, 48 for 3. So 24 still
    // fits range 2, and 25 needs 3.
    QTest::newRow("24 raises 1 to 2") << 0 << 1 << 24 << 2;
    QTest::newRow("25 raises 1 to 3") << 0 << 1 << 25 << 3;
    QTest::newRow("8 leaves the range") << 0 << 1 << 8 << 1;
    // 255 dots need range 8, since 7 holds 224 and 8 holds 288. The coupling only raises the
    // range, so 10 stays.
    QTest::newRow("a wider range stays") << 0 << 10 << 255 << 10;
    QTest::newRow("loaded range 2, then dots 100") << 0 << 2 << 100 << 5;
    // Dot count already 100: assigning it again is no change, so a range
    // lowered by hand (or loaded) stays.
    QTest::newRow("unchanged count keeps a lower range") << 100 << 2 << 100 << 2;
}

void TestCleanupTabs::despeckleCoupling()
{
    QFETCH(int, startDots);
    QFETCH(int, startRange);
    QFETCH(int, dots);
    QFETCH(int, expectRange);

    auto *count = child<QSpinBox>(m_dialog.get(), "despeckle_dotsnumber");
    auto *range = child<QSpinBox>(m_dialog.get(), "despeckle_ratios");
    // The count goes first because changing it may raise the range. Set the other way round, a
    // starting pair such as 100 dots with range 2 would be lifted to 5 before the test began.
    count->setValue(startDots);
    range->setValue(startRange);
    // Confirms that a range below what the count needs is accepted when it is set directly. Only a
    // change of the count corrects it.
    QCOMPARE(range->value(), startRange);

    count->setValue(dots);
    QCOMPARE(range->value(), expectRange);
    QCOMPARE(count->value(), dots);
}

void TestCleanupTabs::despeckleGroupFollowsBlackAndWhite()
{
    QWidget *d = m_dialog.get();
    auto *group = child<QWidget>(d, "despeckle_groupBox");
    auto *despeckle = child<QCheckBox>(d, "despeckle");
    auto *row = child<QWidget>(d, "despeckle_widget");
    QVERIFY(!group->isEnabled());

    // The group follows the image being edited: it opens for a black and white image of either
    // side and closes again for a grey one.
    button(d, "lineart_front_image")->click();
    QVERIFY(group->isEnabled());
    button(d, "lineart_back_image")->click();
    QVERIFY(group->isEnabled());

    // A second guard inside the group: the row of settings also needs the despeckle box, even
    // while the group itself is open.
    QVERIFY(!row->isEnabled());
    despeckle->click();
    QVERIFY(row->isEnabled());

    button(d, "gray_back_image")->click();
    QVERIFY(!group->isEnabled());
}

// Widgets need a running application object, which this macro creates before the slots run.
QTEST_MAIN(TestCleanupTabs)
#include "tst_cleanuptabs.moc"
