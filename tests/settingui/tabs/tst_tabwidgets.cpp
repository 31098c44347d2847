// The image, paper, multifeed and preview tabs and the custom resolution
// dialog, driven through the real dialog's widgets: clicks, typing, Enter and
// combo changes. The device reader's part (lists, ranges) is done by the
// fixture for a device of 220 x 355.6 mm with a ruler standard of 35.
#include "pellionsettingui.h"

#include "formchild.h"
#include "modalanswerer.h"
#include "previewboxui.h"
#include "tabrules_image.h"
#include "tabrules_paper.h"

#include <QAbstractSpinBox>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QtTest>

#include <memory>

// Drives the settings dialog through its own widgets and compares the resulting fields, check
// states, enabled states and side byte with expected values. Most tests pair a _data function that
// fills a table with a test function that builds a fresh Dialog for its row, replays clicks, combo
// changes and typing, then reads the widgets back. Where a result lives in a private member, the
// accessor here hands out a reference, so a test can both set and read it. The side byte ties many
// tests together: bits 0 to 5 are the side boxes in the order of sideBoxes, 64 is front colour
// detection and 128 is rear detection. Positions and sizes are in millimetres, and the preview
// tests turn them into pixels at 1.75 per millimetre.
struct PellionSettingUITestAccess
{
    static unsigned char &bits(PellionSettingUI *d) { return d->multistreamBits; }
    static bool &multiCrop(PellionSettingUI *d) { return d->multi_crop_offered; }
    static int &longPaperOn(PellionSettingUI *d) { return d->long_paper_max_on; }
    static int &longPaperOff(PellionSettingUI *d) { return d->long_paper_max_off; }
};
using Access = PellionSettingUITestAccess;

namespace {

// The index is the bit number in the side byte, so the order matters: front_bw is 1, front_gray 2,
// front_color 4, rear_bw 8, rear_gray 16 and rear_color 32. Front and rear colour together give
// 36.
const char *const sideBoxes[6] = {"front_bw", "front_gray", "front_color", "rear_bw", "rear_gray", "rear_color"};

// Owns one shown dialog and offers the user's actions on it by widget name. Each test function,
// and so each table row, builds its own, so no state passes from one row to the next.
class Dialog
{
public:
    Dialog()
        : d(new PellionSettingUI)
    {
        // The rows a device would supply. Tests pick them by text, so their order does not matter
        // to choose().
        combo("source")->addItems({tabrules::sourceFeederText(), tabrules::sourceFlatbedText(),
                                   tabrules::sourceAutomaticText()});
        // Joins the row the combo already has and becomes row 1. cropMode selects it by index, and
        // cropRowsFollowSource counts on two rows under the feeder.
        combo("autocropdeskew")->addItem(QStringLiteral("原稿尺寸"));
        // Ranges come before the paper rows: the first row added to an empty combo becomes current
        // at once and can start the dialog's slots, and a spin box clamps what they set to its
        // range.
        for (const char *name : {"tl_x", "br_x"})
            spin(name)->setRange(0, 220);
        for (const char *name : {"tl_y", "br_y", "length_detection_value"})
            spin(name)->setRange(0, 355.6);
        combo("scanrange_setting")->addItems(tabrules::paperSizeTexts());
        // The preview fields get the same limits as the paper fields, again before their combo is
        // filled.
        spin("offset_w")->setRange(0, 220);
        spin("offset_h")->setRange(0, 355.6);
        child<PreviewBoxUI>(d.get(), "preview_box")->setMaxHeightAndStandrad(355.6f, 35);
        combo("preview_scanrange")->addItems(tabrules::paperSizeTexts());
        d->show();
        // Clicks, focus and grabbed pixels need a window that is really on screen, so the
        // constructor waits for it.
        QVERIFY(QTest::qWaitForWindowExposed(d.get()));
    }

    // The Dialog keeps ownership; the pointer is valid as long as the Dialog lives.
    PellionSettingUI *get() const { return d.get(); }
    template<typename T = QWidget>
    T *w(const char *name) const { return child<T>(d.get(), name); }
    QComboBox *combo(const char *name) const { return w<QComboBox>(name); }
    QDoubleSpinBox *spin(const char *name) const { return w<QDoubleSpinBox>(name); }
    QAbstractButton *button(const char *name) const { return w<QAbstractButton>(name); }
    bool checked(const char *name) const { return button(name)->isChecked(); }
    bool enabled(const char *name) const { return w(name)->isEnabled(); }

    // The page of a widget becomes current, as a user would go there.
    void showPageOf(QWidget *widget) const
    {
        // Widgets on a page that is not current are hidden and take neither mouse clicks nor
        // focus. A widget outside the tabs matches no page, and the current page then stays.
        auto *tabs = w<QTabWidget>("tabWidget");
        for (int i = 0; i < tabs->count(); ++i) {
            if (tabs->widget(i)->isAncestorOf(widget))
                tabs->setCurrentIndex(i);
        }
    }

    void click(const QString &name) const
    {
        // A real mouse click goes through the button's own handling: a checkable box toggles, and
        // a disabled button ignores it, so the checks that follow would fail.
        QAbstractButton *b = button(qPrintable(name));
        showPageOf(b);
        QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
    }

    void choose(const char *comboName, const QString &text) const
    {
        QComboBox *c = combo(comboName);
        // The whole text must match. A missing row is a mistake in the test table, so qFatal ends
        // the program instead of letting the row pass on a stale selection.
        const int row = c->findText(text);
        if (row < 0)
            qFatal("no row %s", qPrintable(text));
        showPageOf(c);
        // Emits the change signal when the row differs from the current one. Choosing the row that
        // is already current does nothing.
        c->setCurrentIndex(row);
    }

    // Key by key with the event loop between, as a user types: the preview
    // box repaints after each change.
    void type(const char *name, const QString &text) const
    {
        auto *s = w<QAbstractSpinBox>(name);
        showPageOf(s);
        s->setFocus();
        // With the old text selected, the first key replaces it; otherwise the new digits would be
        // mixed into the old number.
        s->selectAll();
        for (const QChar c : text) {
            QTest::keyClicks(s, QString(c));
            QCoreApplication::processEvents();
        }
        // Return commits the text, so a limit the dialog applies at the end of editing has taken
        // effect before the values are read.
        QTest::keyClick(s, Qt::Key_Return);
        QCoreApplication::processEvents();
    }

    // Sides as the settings loader leaves them: the byte and its boxes.
    void setSides(int bits) const
    {
        // The byte is written directly, past the rules that a click would apply. That allows
        // starts such as 32, the rear alone, without first finding clicks that lead there.
        Access::bits(d.get()) = (unsigned char)bits;
        // Covers the six side bits. Detection bits (64 and 128) have no side box; tests set those
        // by clicking the detection buttons.
        for (int bit = 0; bit < 6; ++bit)
            button(sideBoxes[bit])->setChecked(bits & (1 << bit));
    }

    // Widened to int so that QCOMPARE sees the same type as the table columns and prints a number
    // on failure.
    int bits() const { return Access::bits(d.get()); }

    // The byte as the side boxes show it.
    int shownSides() const
    {
        int shown = 0;
        // Each checked box contributes its bit: front_gray and rear_gray checked give 2 + 16 = 18.
        // The result can differ from bits() while colour detection is on, when the boxes are
        // cleared and the byte keeps its sides.
        for (int bit = 0; bit < 6; ++bit)
            shown |= checked(sideBoxes[bit]) << bit;
        return shown;
    }

    // Enter in a field without typing anything.
    void enter(const char *name) const
    {
        // Unlike type(), the text is neither selected nor changed, so a difference afterwards
        // comes from the Return key alone.
        auto *s = w<QAbstractSpinBox>(name);
        showPageOf(s);
        s->setFocus();
        QTest::keyClick(s, Qt::Key_Return);
        QCoreApplication::processEvents();
    }

    // Steps of a table row: "click:name", "row:combo=text", "type:name=text",
    // "enter:name".
    void run(const QStringList &steps) const
    {
        // Splits at the first colon and then at the first equals sign, leaving the rest of the
        // text whole. "type:br_x=100" gives verb "type", name "br_x" and value "100";
        // "click:vertical_range" gives an empty value. An unknown verb aborts the run, so a typo
        // in a table cannot skip a step.
        for (const QString &step : steps) {
            const QString verb = step.section(QLatin1Char(':'), 0, 0);
            const QString rest = step.section(QLatin1Char(':'), 1);
            const QString name = rest.section(QLatin1Char('='), 0, 0);
            const QString value = rest.section(QLatin1Char('='), 1);
            if (verb == QLatin1String("click"))
                click(name);
            else if (verb == QLatin1String("row"))
                choose(qPrintable(name), value);
            else if (verb == QLatin1String("type"))
                type(qPrintable(name), value);
            else if (verb == QLatin1String("enter"))
                enter(qPrintable(name));
            else
                qFatal("bad step %s", qPrintable(step));
        }
    }

private:
    // Destroying the Dialog destroys the window and its child widgets, so pointers taken from w()
    // must not outlive it.
    std::unique_ptr<PellionSettingUI> d;
};

// These texts must equal the rows from tabrules::paperSizeTexts() character for character:
// choose() looks them up, and the tests compare them with the combo's current text.
const QString A3 = QStringLiteral("ISO A3 - 29.7 x 42.0 厘米");
const QString A4 = QStringLiteral("ISO A4 - 21.0 x 29.7 厘米");
const QString A5 = QStringLiteral("ISO A5 - 14.8 x 21.0 厘米");
const QString A6 = QStringLiteral("ISO A6 - 10.5 x 14.8 厘米");
const QString legal = QStringLiteral("US Legal - 8.5 x 14 英寸");
const QString letter = QStringLiteral("US Letter - 8.5 x 11 英寸");
// The row for the whole scan area, 220 x 355.6 here.
const QString whole = QStringLiteral("最大扫描范围");
// The row shown once a size no longer matches a named paper.
const QString custom = QStringLiteral("自定义尺寸");

// Builds a run() step for the paper tab; previewRow does the same for the preview tab's combo.
QString paperRow(const QString &text) { return QStringLiteral("row:scanrange_setting=") + text; }
QString previewRow(const QString &text) { return QStringLiteral("row:preview_scanrange=") + text; }

// The selection as the preview box draws it: the bounds of its red outline
// within the box (null when none is drawn).
QRect drawnSelection(PreviewBoxUI *box)
{
    // Grabbing renders the widget as painted, so the test sees what a user sees and not a stored
    // rectangle.
    const QImage img = box->grab().toImage();
    QRect bounds;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if ((img.pixel(x, y) & 0xffffff) == 0xff0000)
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

} // namespace

// Qt Test runs the private slots in this order and calls a slot's _data function before the slot,
// which then runs once per table row.
class TestTabWidgets : public QObject
{
    Q_OBJECT
private slots:
    void sideRule_data();
    void sideRule();
    void colourDetection_data();
    void colourDetection();
    void sourceRule_data();
    void sourceRule();
    void cropRowsFollowSource();
    void binarization();
    void gammaTyped_data();
    void gammaTyped();
    void gammaFromSlider();
    void enterPressesNoButton_data();
    void enterPressesNoButton();
    void paperRules_data();
    void paperRules();
    void longPaper();
    void cropMode();
    void multifeedSwitches_data();
    void multifeedSwitches();
    void previewRules_data();
    void previewRules();
    void previewSelection();
    void previewRectangle_data();
    void previewRectangle();
    void smallAreaMovedFromTheEdge_data();
    void smallAreaMovedFromTheEdge();
    void customResolution_data();
    void customResolution();
    void customResolutionRefused_data();
    void customResolutionRefused();
};

void TestTabWidgets::sideRule_data()
{
    // "start" and "expect" are side bytes, "box" is the box clicked, and "imageButton" is the
    // image selection button that must be checked afterwards.
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("expect");
    QTest::addColumn<QString>("imageButton");

    const QString feeder = tabrules::sourceFeederText();
    const QString automatic = tabrules::sourceAutomaticText();
    // Clicking off the one remaining type must not empty the byte: 4 stays 4.
    QTest::newRow("last type stays") << 4 << feeder << "front_color" << 4 << "color_front_image";
    QTest::newRow("rear colour joins") << 4 << feeder << "rear_color" << 36 << "color_back_image";
    // With both sides on, a new type on one side is given to the other: 36 (4 + 32) gains 2 + 16
    // and becomes 54.
    QTest::newRow("front grey copied") << 36 << feeder << "front_gray" << 54 << "gray_front_image";
    // Switching a type off at the rear takes it from the front too: 54 loses 32 and 4, leaving 18.
    // The image button goes to the front one although the rear box was clicked.
    QTest::newRow("rear colour off takes front") << 54 << feeder << "rear_color" << 18 << "color_front_image";
    // Under the feeder the reverse does not hold: the front may go alone, 36 - 4 = 32.
    QTest::newRow("front off leaves rear") << 36 << feeder << "front_color" << 32 << "color_front_image";
    // The same click under the automatic source is refused, because the front may not be dropped
    // while the rear stays.
    QTest::newRow("front kept, automatic") << 36 << automatic << "front_color" << 36 << "color_front_image";
    // Starting from the rear alone, a front type brings both sides to the same types: 32 becomes 1
    // + 4 + 8 + 32 = 45.
    QTest::newRow("front bw onto rear only") << 32 << feeder << "front_bw" << 45 << "lineart_front_image";
    QTest::newRow("rear bw onto both") << 36 << feeder << "rear_bw" << 45 << "lineart_back_image";
    // The rear starts empty and takes over the front's colour along with the grey: 4 becomes 2 + 4
    // + 16 + 32 = 54.
    QTest::newRow("rear grey adds colour") << 4 << feeder << "rear_gray" << 54 << "gray_back_image";
    // The box of the same side on the dropout page must act exactly as the plain one, so the
    // result equals the row above.
    QTest::newRow("dropout twin") << 4 << feeder << "rear_gray_dropout" << 54 << "gray_back_image";
}

void TestTabWidgets::sideRule()
{
    QFETCH(int, start);
    QFETCH(QString, source);
    QFETCH(QString, box);
    QFETCH(int, expect);
    QFETCH(QString, imageButton);

    Dialog d;
    // The source comes first, since changing it can rewrite the byte (see sourceRule).
    d.choose("source", source);
    d.setSides(start);
    d.click(box);

    QCOMPARE(d.bits(), expect);
    // Byte and boxes are compared separately: a rule that updates one and forgets the other would
    // otherwise go unnoticed.
    QCOMPARE(d.shownSides(), expect);
    // Each side box has a second box named with "_dropout"; the pair must agree after a click on
    // either of them.
    for (const char *name : sideBoxes) {
        const QByteArray twin = QByteArray(name) + "_dropout";
        QCOMPARE(d.checked(twin.constData()), d.checked(name));
    }
    QVERIFY(d.checked(qPrintable(imageButton)));
}

void TestTabWidgets::colourDetection_data()
{
    QTest::addColumn<QString>("control");
    // Two controls switch front detection, and both must behave alike and stay in step.
    QTest::newRow("button") << "color_detection_image_front";
    QTest::newRow("small box") << "color_detection_checkbox";
}

void TestTabWidgets::colourDetection()
{
    QFETCH(QString, control);
    Dialog d;
    d.setSides(18);
    // Makes the grey image the selected one, so that the later check for the colour image button
    // shows a real change.
    d.click(QStringLiteral("gray_front_image"));

    d.click(control);
    // Detection adds 64 and leaves the 18 in the byte. The boxes read 0 meanwhile, and the kept
    // bits are what brings them back below.
    QCOMPARE(d.bits(), 18 + 64);
    QVERIFY(d.checked("color_detection_image_front"));
    QVERIFY(d.checked("color_detection_checkbox"));
    QVERIFY(d.checked("test_button"));
    QCOMPARE(d.shownSides(), 0);
    QVERIFY(!d.enabled("front_widget"));
    QVERIFY(!d.enabled("rear_widget"));
    QVERIFY(!d.w("tab_colordrop")->isEnabled());
    QVERIFY(d.w("tab_color_detection")->isEnabled());
    // Front detection opens the front group alone; the rear group stays off because 128 is not
    // set.
    QVERIFY(d.w("groupBox_front_autodetection")->isEnabled());
    QVERIFY(!d.w("groupBox_back_autodetection")->isEnabled());
    // the tone panels are all off while detection chooses
    for (const char *panel : {"color_widget", "gray_widget", "binarization_widget"})
        QVERIFY(!d.enabled(panel));

    // The second click on the same control undoes the first: the byte falls back to 18 and the
    // boxes are filled from it again.
    d.click(control);
    QCOMPARE(d.bits(), 18);
    QCOMPARE(d.shownSides(), 18);
    // Leaving detection selects the colour image, not the grey one chosen before it.
    QVERIFY(d.checked("color_front_image"));
    QVERIFY(d.enabled("front_widget"));
    QVERIFY(d.w("tab_colordrop")->isEnabled());
    QVERIFY(!d.w("tab_color_detection")->isEnabled());
}

void TestTabWidgets::sourceRule_data()
{
    // "from" is the source before the change, "start" the byte set under it, and "kind" the number
    // that get_scan_source_type() returns: 0 feeder, 1 flatbed, 2 automatic.
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("start");
    QTest::addColumn<QStringList>("before");  // clicks before the change
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("expect");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("frontDetection");
    QTest::addColumn<bool>("rearDetection");

    const QString flatbed = tabrules::sourceFlatbedText();
    const QString feeder = tabrules::sourceFeederText();
    // A flatbed has one side, so the rear bits go: 45 (1 + 4 + 8 + 32) becomes 5.
    QTest::newRow("flatbed keeps the front") << feeder << 45 << QStringList() << flatbed << 5 << 1 << false << false;
    // Removing the rear from 32 would leave nothing, so front colour is put in: 4.
    QTest::newRow("flatbed, rear only") << feeder << 32 << QStringList() << flatbed << 4 << 1 << false << false;
    // The byte is 36 + 128 before the change. The flatbed removes 128 along with 32, and detection
    // is off afterwards.
    QTest::newRow("flatbed drops rear detection")
        << feeder << 36 << QStringList{"color_detection_image_back"} << flatbed << 4 << 1 << false << false;
    // Front detection survives: 36 + 64 loses 32 and stays at 68.
    QTest::newRow("flatbed keeps front detection")
        << feeder << 36 << QStringList{"color_detection_image_front"} << flatbed << 4 + 64 << 1 << true << false;
    // The automatic source does not take rear detection alone: 4 + 128 gains 64 and becomes 196.
    QTest::newRow("automatic: rear detection takes front")
        << feeder << 4 << QStringList{"color_detection_image_back"} << tabrules::sourceAutomaticText() << 4 + 64 + 128 << 2
        << true << true;
    // The byte is set after the flatbed was chosen, so 36 can stand there; returning to the feeder
    // leaves it as it is.
    QTest::newRow("feeder after flatbed") << flatbed << 36 << QStringList() << feeder << 36 << 0 << false << false;
    // A byte with no side at all is not left empty: the change sets front colour, 4.
    QTest::newRow("feeder turns an empty byte to colour") << flatbed << 0 << QStringList() << feeder << 4 << 0 << false
                                                          << false;
}

void TestTabWidgets::sourceRule()
{
    QFETCH(QString, from);
    QFETCH(int, start);
    QFETCH(QStringList, before);
    QFETCH(QString, source);
    QFETCH(int, expect);
    QFETCH(int, kind);
    QFETCH(bool, frontDetection);
    QFETCH(bool, rearDetection);

    Dialog d;
    d.choose("source", from);
    // Set after the first source and before the clicks, so that neither the first change nor an
    // earlier default touches the start value.
    d.setSides(start);
    for (const QString &name : before)
        d.click(name);
    d.choose("source", source);

    QCOMPARE(d.bits(), expect);
    QCOMPARE(d.get()->get_scan_source_type(), kind);
    QCOMPARE(d.checked("color_detection_image_front"), frontDetection);
    QCOMPARE(d.checked("color_detection_image_back"), rearDetection);
    // While detection is on the boxes are cleared, so they can be compared with the byte in the
    // remaining rows alone. The mask 0x3F keeps the six side bits.
    if (!frontDetection && !rearDetection)
        QCOMPARE(d.shownSides(), expect & 0x3F);
    const bool flatbed = kind == 1;
    // Rear settings and paper detection belong to the feeders, the waiting job settings to the
    // flatbed; the two groups swap with the source.
    QCOMPARE(d.enabled("widget_rear"), !flatbed);
    QCOMPARE(d.w("scan_waitingjob_widget")->isEnabled(), flatbed);
    QCOMPARE(d.enabled("paper_detection"), !flatbed);

    // Switching detection off afterwards shows the byte's sides again.
    if (frontDetection && flatbed) {
        d.click(QStringLiteral("color_detection_image_front"));
        // Applies to the row that expects 68: without 64 the byte is 4, and the front colour box
        // must show again.
        QCOMPARE(d.bits(), expect - 64);
        QCOMPARE(d.shownSides(), expect - 64);
    }
}

void TestTabWidgets::cropRowsFollowSource()
{
    Dialog d;
    // Must be set before the source changes, because the row is added in response to that change.
    Access::multiCrop(d.get()) = true;
    d.choose("source", tabrules::sourceFlatbedText());
    QCOMPARE(d.combo("autocropdeskew")->count(), 3);
    QCOMPARE(d.combo("autocropdeskew")->itemText(2), tabrules::multiCropRowText());
    // Selects the row that is about to go away, the case in which the combo could be left on the
    // wrong row.
    d.combo("autocropdeskew")->setCurrentIndex(2);

    d.choose("source", tabrules::sourceFeederText());
    QCOMPARE(d.combo("autocropdeskew")->count(), 2);
    // The removed row was current, so the selection must go to row 0, which leaves the fixed size
    // settings enabled.
    QCOMPARE(d.combo("autocropdeskew")->currentIndex(), 0);
    QVERIFY(d.enabled("fixed_sizesetting"));
}

void TestTabWidgets::binarization()
{
    Dialog d;
    d.click(QStringLiteral("lineart_front_image"));
    auto *bar = d.w<QScrollBar>("binarization_value");
    auto *shown = d.w<QSpinBox>("spinBox_9");
    // Each entry is a row of the combo with the range and value expected after it. Row 0 comes
    // last so that it is reached from another row and its change signal fires. Its value shows
    // that the dialog sets it: 128 merely clamped into 1 to 30 would give 30, not 20.
    const struct {
        int row;
        bool enabled;
        int minimum, maximum, value;
    } steps[] = {{1, true, 0, 255, 128}, {2, false, 0, 255, 128}, {0, true, 1, 30, 20}};
    for (const auto &s : steps) {
        d.choose("binarization", d.combo("binarization")->itemText(s.row));
        QCOMPARE(d.w("binarization_value_widget")->isEnabled(), s.enabled);
        QCOMPARE(bar->minimum(), s.minimum);
        QCOMPARE(bar->maximum(), s.maximum);
        // Scroll bar and number field show one value, so range and value have to change in both.
        QCOMPARE(shown->maximum(), s.maximum);
        QCOMPARE(bar->value(), s.value);
        QCOMPARE(shown->value(), s.value);
    }
}

void TestTabWidgets::gammaTyped_data()
{
    QTest::addColumn<int>("start"); // slider position before typing
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("slider");
    // The slider holds gamma times 100: 2.3 stands at 230.
    QTest::newRow("2.3 from 2.00") << 200 << "2.3" << 230;
    QTest::newRow("1.5 from 2.00") << 200 << "1.5" << 150;
    QTest::newRow("0.8 from 2.00") << 200 << "0.8" << 80;
    QTest::newRow("2.75 from 1.00") << 100 << "2.75" << 275;
    // Starts from an odd slider position, so that a digit left over from 0.57 would show in the
    // result.
    QTest::newRow("1.5 from 0.57") << 57 << "1.5" << 150;
}

void TestTabWidgets::gammaTyped()
{
    QFETCH(int, start);
    QFETCH(QString, typed);
    QFETCH(int, slider);
    Dialog d;
    auto *bar = d.w<QScrollBar>("gamma_set");
    QDoubleSpinBox *field = d.spin("gamma_value");
    bar->setValue(start);

    d.showPageOf(field);
    field->setFocus();
    field->selectAll();
    // No Return yet: the slider must follow while the text is still being edited. Were it to write
    // back after the first key, "2" would be reformatted and the following ".3" would land in the
    // wrong place.
    QTest::keyClicks(field, typed);
    // Nothing wrote into the field while it was typed into.
    QCOMPARE(field->findChild<QLineEdit *>()->text(), typed);
    QCOMPARE(bar->value(), slider);
    QTest::keyClick(field, Qt::Key_Return);
    // Committing must not move either of them, for instance by rounding the value once more.
    QCOMPARE(field->value(), typed.toDouble());
    QCOMPARE(bar->value(), slider);
}

void TestTabWidgets::gammaFromSlider()
{
    Dialog d;
    auto *bar = d.w<QScrollBar>("gamma_set");
    bar->setValue(57);
    // 0.57 times 100 is slightly below 57 in binary floating point. A conversion that cuts off
    // would send the slider back to 56, so the next check looks at the bar again.
    QCOMPARE(d.spin("gamma_value")->value(), 0.57);
    QCOMPARE(bar->value(), 57);
    d.type("gamma_value", QStringLiteral("1.5"));
    // One page step up from 150 must arrive at 2.0, so the step has to start from the typed value
    // and not from the old 57.
    bar->setValue(bar->value() + bar->pageStep());
    QCOMPARE(d.spin("gamma_value")->value(), 2.0);
}

void TestTabWidgets::enterPressesNoButton_data()
{
    QTest::addColumn<QString>("before"); // a button clicked first, or none
    QTest::addColumn<QString>("focus");
    QTest::newRow("gamma field") << "" << "gamma_value";
    QTest::newRow("side box") << "" << "front_color";
    QTest::newRow("detection box") << "" << "color_detection_checkbox";
    QTest::newRow("field after a button") << "color_front_image" << "gamma_value";
    // A focused button is pressed by Enter itself, and no other with it.
    QTest::newRow("focused button") << "" << "gray_front_image";
}

void TestTabWidgets::enterPressesNoButton()
{
    QFETCH(QString, before);
    QFETCH(QString, focus);
    Dialog d;
    if (!before.isEmpty())
        d.click(before);
    // Read after the optional click, so the comparison below covers the effect of Enter alone.
    const int bits = d.bits();

    QStringList pressed;
    // Records each push button's clicked signal in the dialog. It is connected after the first
    // click, which is therefore not in the list.
    for (QPushButton *button : d.get()->findChildren<QPushButton *>())
        QObject::connect(button, &QPushButton::clicked, d.get(), [&pressed, button] { pressed << button->objectName(); });
    QWidget *target = d.w(qPrintable(focus));
    d.showPageOf(target);
    target->setFocus();
    QVERIFY(target->isEnabled());
    // Return and the keypad's Enter are different key codes, and both could trigger a default
    // button.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter})
        QTest::keyClick(target, key);
    // A default OK or Cancel button would have closed the dialog.
    QVERIFY(d.get()->isVisible());
    // Nor is any button drawn as the default, as if Enter pressed it.
    for (QPushButton *button : d.get()->findChildren<QPushButton *>())
        QVERIFY2(!button->isDefault(), qPrintable(button->objectName()));
    if (qobject_cast<QPushButton *>(target)) {
        // One press for each of the two keys, both from the focused button itself.
        QCOMPARE(pressed, QStringList({focus, focus}));
        return;
    }
    QCOMPARE(pressed, QStringList());
    QCOMPARE(d.bits(), bits);
    QVERIFY(!d.checked("color_detection_image_back"));
}

void TestTabWidgets::paperRules_data()
{
    // "steps" are replayed by run(). "extraLength" is the maximum expected for the length
    // detection field: the area's height less top offset and paper height. For A4 that is 355.6 -
    // 0 - 297 = 58.6.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<double>("tlx");
    QTest::addColumn<double>("tly");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<QString>("row");
    QTest::addColumn<bool>("portrait");
    QTest::addColumn<bool>("landscapeEnabled");
    QTest::addColumn<double>("extraLength");

    // Centred on 220 the left edge is (220 - 210) / 2 = 5. Landscape is disabled because 297 would
    // not fit across 220.
    QTest::newRow("A4 portrait") << QStringList{paperRow(A4)} << 5.0 << 0.0 << 210.0 << 297.0 << A4 << true << false
                                 << 58.6;
    // A4 cannot be turned, so choosing it while landscape is checked must switch back to portrait.
    // The last click, on the side already current, changes nothing.
    QTest::newRow("A4 from landscape turns portrait")
        << QStringList{paperRow(A5), "click:horizontal_range", paperRow(A4), "click:vertical_range"} << 5.0 << 0.0
        << 210.0 << 297.0 << A4 << true << false << 58.6;
    // Turned, A5 is 210 wide and 148 high: left edge 5, and 355.6 - 148 = 207.6 left over.
    QTest::newRow("A5 turned") << QStringList{paperRow(A5), "click:horizontal_range"} << 5.0 << 0.0 << 210.0
                               << 148.0 << A5 << false << true << 207.6;
    // A click on the checked orientation must not swap width and height. The preview tab behaves
    // differently, see "every click swaps".
    QTest::newRow("clicking the current side") << QStringList{paperRow(A5), "click:vertical_range"} << 36.0 << 0.0
                                               << 148.0 << 210.0 << A5 << true << true << 145.6;
    // Half of 220 - 215.9 is 2.05; the field is expected to hold 2.0.
    QTest::newRow("Legal") << QStringList{paperRow(legal)} << 2.0 << 0.0 << 215.9 << 355.6 << legal << true
                           << false << 0.0;
    QTest::newRow("Letter") << QStringList{paperRow(letter)} << 2.0 << 0.0 << 215.9 << 279.4 << letter << true
                            << false << 76.2;
    QTest::newRow("whole area") << QStringList{paperRow(whole), "click:vertical_range"} << 0.0 << 0.0 << 220.0
                                << 355.6 << whole << true << false << 0.0;
    // The typed 100 is centred anew, (220 - 100) / 2 = 60, and the size no longer matches a named
    // paper.
    QTest::newRow("typed width, centred") << QStringList{paperRow(A4), "type:br_x=100"} << 60.0 << 0.0 << 100.0
                                          << 297.0 << custom << true << false << 58.6;
    // With centring off the left edge stays at 50, and the width is cut to the room beside it: 220
    // - 50 = 170 instead of 200. The row is expected to stay on A5.
    QTest::newRow("typed width, not centred")
        << QStringList{paperRow(A5), "click:center_alignment", "type:tl_x=50", "type:br_x=200"} << 50.0 << 0.0
        << 170.0 << 210.0 << A5 << true << true << 145.6;
    // Going to the custom row also puts the left edge back to 5, although 0 was typed and centring
    // is off.
    QTest::newRow("typed height resets the row")
        << QStringList{paperRow(A4), "click:center_alignment", "type:tl_x=0", "type:br_y=200"} << 5.0 << 0.0
        << 210.0 << 200.0 << custom << true << true << 155.6;
    // Only a size that changes makes the paper size the user's own.
    QTest::newRow("Enter in the width") << QStringList{paperRow(A4), "enter:br_x"} << 5.0 << 0.0 << 210.0 << 297.0
                                        << A4 << true << false << 58.6;
    QTest::newRow("Enter in the height") << QStringList{paperRow(letter), "enter:br_y"} << 2.0 << 0.0 << 215.9
                                         << 279.4 << letter << true << false << 76.2;
    QTest::newRow("same width retyped") << QStringList{paperRow(A4), "type:br_x=210"} << 5.0 << 0.0 << 210.0
                                        << 297.0 << A4 << true << false << 58.6;
    QTest::newRow("same height retyped") << QStringList{paperRow(letter), "type:br_y=279.4"} << 2.0 << 0.0
                                         << 215.9 << 279.4 << letter << true << false << 76.2;
    QTest::newRow("same height retyped, not centred")
        << QStringList{paperRow(A5), "click:center_alignment", "type:br_y=210.0"} << 36.0 << 0.0 << 148.0 << 210.0
        << A5 << true << true << 145.6;
    // The paper must stay within the area, so the top offset stops at 355.6 - 297 = 58.6 and
    // leaves no extra length.
    QTest::newRow("top offset limited") << QStringList{paperRow(A4), "type:tl_y=100"} << 5.0 << 58.6 << 210.0
                                        << 297.0 << A4 << true << false << 0.0;
}

void TestTabWidgets::paperRules()
{
    QFETCH(QStringList, steps);
    Dialog d;
    d.run(steps);
    // QTEST compares with the column of that name in the current row; doubles are compared with
    // Qt's fuzzy comparison.
    QTEST(d.spin("tl_x")->value(), "tlx");
    QTEST(d.spin("tl_y")->value(), "tly");
    QTEST(d.spin("br_x")->value(), "width");
    QTEST(d.spin("br_y")->value(), "height");
    QTEST(d.combo("scanrange_setting")->currentText(), "row");
    QTEST(d.checked("vertical_range"), "portrait");
    QTEST(d.enabled("horizontal_range"), "landscapeEnabled");
    QFETCH(double, extraLength);
    // An absolute tolerance is needed because some rows expect 0, where a relative comparison
    // would reject the tiny remainder of 355.6 - 58.6 - 297.
    QVERIFY(qAbs(d.spin("length_detection_value")->maximum() - extraLength) < 1e-6);
}

void TestTabWidgets::longPaper()
{
    Dialog d;
    // Both limits are fixed-point numbers with 16 fraction bits, so one millimetre is 65536.
    Access::longPaperOn(d.get()) = 1000 * 65536;
    Access::longPaperOff(d.get()) = int(355.6 * 65536);
    // Gives a top offset and a named paper, both of which the switch below has to reset.
    d.run({paperRow(A4), "type:tl_y=20"});

    d.click(QStringLiteral("long_paper_scan"));
    QVERIFY(qAbs(d.spin("br_y")->maximum() - 1000.0) < 1e-6);
    // Switching on does more than widen the range: the height jumps to the new maximum, the top
    // offset returns to 0 and the row becomes the whole area.
    QCOMPARE(d.spin("br_y")->value(), 1000.0);
    QCOMPARE(d.spin("tl_y")->value(), 0.0);
    QCOMPARE(d.combo("scanrange_setting")->currentText(), whole);

    // Leaves the whole area again, so that the row check after switching off shows a real change.
    d.choose("scanrange_setting", A4);
    d.click(QStringLiteral("long_paper_scan"));
    // Wider tolerance than above: 355.6 * 65536 is 23304601.6, and cutting off the fraction loses
    // about 0.00001 mm.
    QVERIFY(qAbs(d.spin("br_y")->maximum() - 355.6) < 1e-4);
    QCOMPARE(d.spin("br_y")->value(), 355.6);
    QCOMPARE(d.combo("scanrange_setting")->currentText(), whole);
}

void TestTabWidgets::cropMode()
{
    Dialog d;
    d.run({previewRow(A5), "type:offset_y=10"});
    // Makes sure there is a selection to lose, or the zeros below would prove nothing.
    QVERIFY(d.spin("offset_w")->value() > 0);

    // Row 1 is the one added by the fixture. It takes the size from the original, so the fixed
    // size settings go off and the preview selection is cleared.
    d.combo("autocropdeskew")->setCurrentIndex(1);
    for (const char *name : {"fixed_sizesetting", "widget", "widget_3", "widget_4", "widget_length_detection"})
        QVERIFY2(!d.enabled(name), name);
    QVERIFY(d.enabled("autocropdeskew_widget"));
    for (const char *name : {"offset_x", "offset_y", "offset_w", "offset_h"})
        QCOMPARE(d.spin(name)->value(), 0.0);

    d.combo("autocropdeskew")->setCurrentIndex(0);
    for (const char *name : {"fixed_sizesetting", "widget", "widget_3", "widget_4", "widget_length_detection"})
        QVERIFY2(d.enabled(name), name);
    QVERIFY(!d.enabled("autocropdeskew_widget"));
    // Returning to row 0 enables the settings again but does not bring the cleared selection back.
    QCOMPARE(d.spin("offset_w")->value(), 0.0);
}

void TestTabWidgets::multifeedSwitches_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("dependent");
    // Applies when the dependent widget is a button. The length field is not one, so its value in
    // that row is unused.
    QTest::addColumn<bool>("dependentChecked");
    QTest::newRow("ultrasonic") << "ultrasonic" << "stop_scanning_after_multifeed" << true;
    QTest::newRow("extra length") << "length_detection" << "length_detection_value" << false;
}

void TestTabWidgets::multifeedSwitches()
{
    QFETCH(QString, box);
    QFETCH(QString, dependent);
    QFETCH(bool, dependentChecked);
    Dialog d;
    QWidget *field = d.w(qPrintable(dependent));
    // Null for the spin box, which skips the checks on the checked state below.
    auto *dependentBox = qobject_cast<QAbstractButton *>(field);
    QVERIFY(!field->isEnabled());

    d.click(box);
    QVERIFY(field->isEnabled());
    if (dependentBox)
        QCOMPARE(dependentBox->isChecked(), dependentChecked);
    // Switching the box off disables the dependent one without unchecking it, so its choice is
    // still there the next time.
    d.click(box);
    QVERIFY(!field->isEnabled());
    if (dependentBox)
        QCOMPARE(dependentBox->isChecked(), dependentChecked);

    // The flatbed greys the whole group out; the boxes keep their state.
    d.click(box);
    d.choose("source", tabrules::sourceFlatbedText());
    QVERIFY(!d.enabled(qPrintable(box)));
    QVERIFY(d.checked(qPrintable(box)));
    d.choose("source", tabrules::sourceFeederText());
    // The dependent widget must come back enabled too, which needs both the group and the box to
    // be on.
    QVERIFY(field->isEnabled());
}

void TestTabWidgets::previewRules_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<bool>("portrait");
    QTest::addColumn<bool>("landscapeEnabled");

    QTest::newRow("A4 portrait") << QStringList{previewRow(A4)} << 5.0 << 0.0 << 210.0 << 297.0 << true << false;
    // Landscape is kept while papers that fit turned are chosen: after A6 and back to A5 the size
    // is still 210 x 148.
    QTest::newRow("A5 in landscape")
        << QStringList{previewRow(A5), "click:horizontal_range_preview", previewRow(A6), previewRow(A5)} << 5.0
        << 0.0 << 210.0 << 148.0 << false << true;
    // A3 (297 x 420) exceeds the area both ways, so it is cut to 220 x 355.6 and landscape is
    // switched off.
    QTest::newRow("A3 turns portrait")
        << QStringList{previewRow(A5), "click:horizontal_range_preview", previewRow(A3)} << 0.0 << 0.0 << 220.0
        << 355.6 << true << false;
    // The typed offset of 30 must be dropped, since a full-size area leaves no room for it.
    QTest::newRow("whole area") << QStringList{previewRow(A5), "type:offset_y=30", previewRow(whole)} << 0.0 << 0.0
                                << 220.0 << 355.6 << true << false;
    QTest::newRow("turned once") << QStringList{previewRow(A5), "click:horizontal_range_preview"} << 5.0 << 0.0
                                 << 210.0 << 148.0 << false << true;
    // The second click on the checked landscape button swaps back to 148 x 210 while landscape
    // stays checked, so here the button and the shape disagree by rule.
    QTest::newRow("every click swaps")
        << QStringList{previewRow(A5), "click:horizontal_range_preview", "click:horizontal_range_preview"} << 36.0
        << 0.0 << 148.0 << 210.0 << false << true;
    // X is limited to what the width leaves: 220 - 100 = 120. The next row types that limit itself
    // and must get it unchanged.
    QTest::newRow("X beyond the room")
        << QStringList{previewRow(A5), "type:offset_w=100", "type:offset_x=150"} << 120.0 << 0.0 << 100.0 << 210.0
        << true << true;
    QTest::newRow("X at the room") << QStringList{previewRow(A5), "type:offset_w=100", "type:offset_x=120"} << 120.0
                                   << 0.0 << 100.0 << 210.0 << true << true;
    // X is limited first, to 220 - 148 = 72. That leaves 220 - 72 = 148 for the width, so the
    // typed 200 ends up at 148.
    QTest::newRow("width beyond the room") << QStringList{previewRow(A5), "type:offset_x=100", "type:offset_w=200"}
                                           << 72.0 << 0.0 << 148.0 << 210.0 << true << true;
    // The custom row keeps 148 x 210 but resets the offset: Y returns to 0, and landscape becomes
    // unavailable.
    QTest::newRow("custom keeps the size")
        << QStringList{previewRow(A5), "type:offset_y=30", previewRow(custom)} << 36.0 << 0.0 << 148.0 << 210.0
        << true << false;
}

void TestTabWidgets::previewRules()
{
    QFETCH(QStringList, steps);
    Dialog d;
    d.run(steps);
    QTEST(d.spin("offset_x")->value(), "x");
    QTEST(d.spin("offset_y")->value(), "y");
    QTEST(d.spin("offset_w")->value(), "width");
    QTEST(d.spin("offset_h")->value(), "height");
    QTEST(d.checked("vertical_range_preview"), "portrait");
    QTEST(d.enabled("horizontal_range_preview"), "landscapeEnabled");
}

void TestTabWidgets::previewSelection()
{
    Dialog d;
    auto *box = d.w<PreviewBoxUI>("preview_box");
    d.showPageOf(box);
    // 385 is 220 * 1.75 and 622 is 355.6 * 1.75 cut to whole pixels, so one millimetre is 1.75
    // pixels. White keeps the image free of the red that drawnSelection looks for.
    QImage image(385, 622, QImage::Format_RGB32);
    image.fill(Qt::white);
    QVERIFY(box->setImage(image));
    QTest::qWait(0);

    // Press, move and release as a user drags. The move event is built by hand so that it reports
    // the left button as held.
    const auto drag = [box](QPoint from, QPoint to) {
        QTest::mousePress(box, Qt::LeftButton, {}, from);
        QMouseEvent move(QEvent::MouseMove, QPointF(to), box->mapToGlobal(QPointF(to)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(box, &move);
        QTest::mouseRelease(box, Qt::LeftButton, {}, to);
    };
    // Reads the four fields together, so that one comparison covers position and size.
    const auto fields = [&d] {
        return QList<double>{d.spin("offset_x")->value(), d.spin("offset_y")->value(), d.spin("offset_w")->value(),
                             d.spin("offset_h")->value()};
    };
    const QList<double> zeros{0, 0, 0, 0};

    drag(QPoint(35, 35), QPoint(210, 210));
    // 35 / 1.75 = 20 and (210 - 35) / 1.75 = 100.
    QCOMPARE(fields(), (QList<double>{20, 20, 100, 100}));

    // A selection reported without a scale cannot be measured: zeros.
    emit box->selected(QRect(35, 35, 175, 175), 0);
    QCOMPARE(fields(), zeros);

    drag(QPoint(250, 250), QPoint(320, 390));
    // 250 / 1.75 is 142.857, shown as 142.9; 70 / 1.75 = 40 and 140 / 1.75 = 80. This also fills
    // the fields again, so that the right click has something to clear.
    QCOMPARE(fields(), (QList<double>{142.9, 142.9, 40, 80}));
    QTest::mousePress(box, Qt::RightButton, {}, QPoint(100, 100));
    QCOMPARE(fields(), zeros);
}

void TestTabWidgets::previewRectangle_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("imageWidth"); // 0: no preview scan yet
    QTest::addColumn<QRect>("selection"); // preview pixels, k = 1.75

    // A5 in pixels: left 36 * 1.75 = 63, width 148 * 1.75 = 259, height 210 * 1.75 = 367.5 cut to
    // 367. QRect's corners are inclusive, hence 63 + 259 - 1 = 321 and 366.
    const QRect a5(QPoint(63, 0), QPoint(321, 366));
    const QStringList x120{previewRow(A5), "type:offset_w=100", "type:offset_x=120"};
    // The rectangle has to be the same before and after a preview scan.
    for (int image : {0, 385}) {
        const QByteArray with = image ? " with an image" : ", no image";
        QTest::newRow("paper" + with) << QStringList{previewRow(A5)} << image << a5;
        // 120 * 1.75 = 210, and 100 * 1.75 = 175 pixels end at 384, the last column of the area.
        QTest::newRow("X typed" + with) << x120 << image << QRect(QPoint(210, 0), QPoint(384, 366));
        // 30 * 1.75 = 52.5, cut to 52.
        QTest::newRow("Y typed" + with) << QStringList{previewRow(A5), "type:offset_y=30"} << image
                                        << a5.translated(0, 52);
        QTest::newRow("width typed" + with) << QStringList{previewRow(A5), "type:offset_w=100"} << image
                                            << QRect(QPoint(63, 0), QPoint(237, 366));
        // A new paper is centred again and does not inherit the typed X: (220 - 105) / 2 = 57.5,
        // which is 100 in pixels. The width is 183 and the height 259.
        QTest::newRow("paper after X" + with) << x120 + QStringList{previewRow(A6)} << image
                                              << QRect(QPoint(100, 0), QPoint(282, 258));
    }
    // The image's right edge (pixel 299) stops the move.
    QTest::newRow("X typed, narrow image") << x120 << 300 << QRect(QPoint(125, 0), QPoint(299, 366));
}

void TestTabWidgets::previewRectangle()
{
    QFETCH(QStringList, steps);
    QFETCH(int, imageWidth);
    QFETCH(QRect, selection);
    Dialog d;
    auto *box = d.w<PreviewBoxUI>("preview_box");
    d.showPageOf(box);
    // The image is set before the steps, since they must act on a box that already has one.
    if (imageWidth) {
        QImage image(imageWidth, 622, QImage::Format_RGB32);
        image.fill(Qt::white);
        QVERIFY(box->setImage(image));
    }
    d.run(steps);
    // The outline runs one pixel beyond the right and bottom edges.
    QCOMPARE(drawnSelection(box), selection.adjusted(0, 0, 1, 1) & box->rect());
}

void TestTabWidgets::smallAreaMovedFromTheEdge_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QList<double>>("area"); // x, y, width, height after the answer

    // The width grows from 10 to the minimum of 15. At 208.1 that would pass the edge, so X moves
    // to 220 - 15 = 205.
    QTest::newRow("right edge") << QStringList{previewRow(A5), "type:offset_w=10", "type:offset_x=208.1"}
                                << QList<double>{205, 0, 15, 210};
    // The same along the height: 355.6 - 15 = 340.6.
    QTest::newRow("bottom edge") << QStringList{previewRow(A5), "type:offset_h=10", "type:offset_y=345.6"}
                                 << QList<double>{36, 340.6, 148, 15};
    QTest::newRow("corner") << QStringList{previewRow(A5), "type:offset_w=10", "type:offset_x=210",
                                           "type:offset_h=5", "type:offset_y=350.6"}
                            << QList<double>{205, 340.6, 15, 15};
    // With room to spare the area grows to 15 in place and X stays at 100.
    QTest::newRow("room enough") << QStringList{previewRow(A5), "type:offset_w=10", "type:offset_x=100"}
                                 << QList<double>{100, 0, 15, 210};
}

void TestTabWidgets::smallAreaMovedFromTheEdge()
{
    QFETCH(QStringList, steps);
    QFETCH(QList<double>, area);
    Dialog d;
    d.run(steps);

    // Answers are queued before the click, which does not return until the message boxes it opens
    // are closed.
    ModalAnswerer answerer;
    answerer.press(QStringLiteral("Yes"));
    answerer.press(QStringLiteral("OK"));
    d.button("sure")->click();
    // The second message is the one about the size; it must have come after the first was answered
    // with Yes.
    QCOMPARE(answerer.seen().size(), 2);
    QCOMPARE(answerer.seen().at(1).text, QStringLiteral("所选择的区域不能小于 15.0x15.0 毫米"));
    const QList<double> fields{d.spin("offset_x")->value(), d.spin("offset_y")->value(), d.spin("offset_w")->value(),
                               d.spin("offset_h")->value()};
    QCOMPARE(fields, area);
    auto *box = d.w<PreviewBoxUI>("preview_box");
    d.showPageOf(box);
    // The rectangle went with the fields (the box shows 561 of the 622
    // pixels of the area's height).
    const QPoint corner(int(area[0] * 1.75), int(area[1] * 1.75));
    const QRect drawn = drawnSelection(box);
    if (box->rect().contains(corner))
        QCOMPARE(drawn.topLeft(), corner);
    else
        QVERIFY(drawn.isNull());

    // The second OK takes the area without asking about its size again.
    answerer.clear();
    answerer.press(QStringLiteral("Yes"));
    d.button("sure")->click();
    QCOMPARE(answerer.seen().size(), 1);
    QVERIFY(!d.get()->isVisible());
}

void TestTabWidgets::customResolution_data()
{
    // The combo starts with seven rows, 0 to 6, and a custom resolution takes row 7. "button" is
    // the visible text of the button pressed in the dialog.
    QTest::addColumn<QString>("customRow");  // row 7 before, or empty
    QTest::addColumn<int>("current");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("expectRow7");  // empty: no row 7
    QTest::addColumn<int>("expectCurrent");

    QTest::newRow("add") << "" << 3 << "250" << "添加" << "custom-250" << 3;
    QTest::newRow("change") << "custom-250" << 3 << "300" << "修改" << "custom-300" << 3;
    QTest::newRow("change the current row") << "custom-250" << 7 << "300" << "修改" << "custom-300" << 7;
    // The current row disappears, so the selection falls back to row 3. The next row shows that
    // another selection is left alone.
    QTest::newRow("remove the current row") << "custom-300" << 7 << "" << "删除" << "" << 3;
    QTest::newRow("remove another row") << "custom-300" << 5 << "" << "删除" << "" << 5;
    // A typed number must have no effect when the dialog is cancelled.
    QTest::newRow("cancel") << "custom-300" << 7 << "500" << "取消" << "custom-300" << 7;
    QTest::newRow("lowest") << "" << 0 << "72" << "添加" << "custom-72" << 0;
}

void TestTabWidgets::customResolution()
{
    QFETCH(QString, customRow);
    QFETCH(int, current);
    QFETCH(QString, typed);
    QFETCH(QString, button);
    QFETCH(QString, expectRow7);
    QFETCH(int, expectCurrent);

    Dialog d;
    QComboBox *resolution = d.combo("resolution_gengel_slide");
    if (!customRow.isEmpty())
        resolution->addItem(customRow);
    resolution->setCurrentIndex(current);

    bool addShown = false, modifyShown = false, removeEnabled = false;
    ModalAnswerer answerer;
    // Runs while the modal dialog is open. The button states are copied out here and checked after
    // the click returns.
    answerer.act([&](QWidget *dialog) {
        addShown = child<QPushButton>(dialog, "add")->isVisible();
        modifyShown = child<QPushButton>(dialog, "modify")->isVisible();
        removeEnabled = child<QPushButton>(dialog, "remove")->isEnabled();
        if (!typed.isEmpty()) {
            auto *spin = child<QSpinBox>(dialog, "spinBox_resolution");
            spin->selectAll();
            QTest::keyClicks(spin, typed);
        }
        // Found by its text, and it must be visible, because either "add" or "modify" is shown
        // depending on whether a custom row exists.
        for (QPushButton *b : dialog->findChildren<QPushButton *>()) {
            if (b->text() == button && b->isVisible())
                QTest::mouseClick(b, Qt::LeftButton);
        }
    });
    d.click(QStringLiteral("customresolution"));

    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(answerer.seen().first().title, QStringLiteral("自订大小"));
    // Without a custom row one can be added; with one it can be changed or removed.
    QCOMPARE(addShown, customRow.isEmpty());
    QCOMPARE(modifyShown, !customRow.isEmpty());
    QCOMPARE(removeEnabled, !customRow.isEmpty());
    QCOMPARE(resolution->count(), expectRow7.isEmpty() ? 7 : 8);
    if (!expectRow7.isEmpty())
        QCOMPARE(resolution->itemText(7), expectRow7);
    QCOMPARE(resolution->currentIndex(), expectCurrent);
    // "custom-" has seven characters, so mid(7) of "custom-300" leaves the 300 that the dialog
    // must report.
    if (expectCurrent == 7)
        QCOMPARE(d.get()->get_resolution(), expectRow7.mid(7).toInt());
}

void TestTabWidgets::customResolutionRefused_data()
{
    // A row fills one of the two columns, which decides the path taken below: through the dialog's
    // widgets, or a direct call of the slot.
    QTest::addColumn<QString>("typed");   // into the dialog, or empty
    QTest::addColumn<QString>("reported"); // straight to the slot, or empty
    QTest::newRow("typed below the range") << "7" << "";
    // Backspaces: the first deletes the selected number, and the field is then empty.
    QTest::newRow("typed nothing") << "\b\b\b" << "";
    // Values like these skip the spin box, so the slot has to check the number itself.
    QTest::newRow("reported above the range") << "" << "custom-700";
    QTest::newRow("reported not a number") << "" << "custom-abc";
}

void TestTabWidgets::customResolutionRefused()
{
    QFETCH(QString, typed);
    QFETCH(QString, reported);
    Dialog d;
    QComboBox *resolution = d.combo("resolution_gengel_slide");
    // An existing custom row, which a refused value must leave as it was.
    resolution->addItem(QStringLiteral("custom-250"));
    ModalAnswerer answerer;

    if (!typed.isEmpty()) {
        answerer.act([&](QWidget *dialog) {
            auto *spin = child<QSpinBox>(dialog, "spinBox_resolution");
            spin->selectAll();
            QTest::keyClicks(spin, typed);
            // after this answer returns, so the message box gets the next one
            QTimer::singleShot(0, dialog, [dialog] { QTest::mouseClick(child<QPushButton>(dialog, "modify"), Qt::LeftButton); });
        });
        answerer.press(QStringLiteral("OK"));
        // the dialog stays open after the message; nothing queued closes it
        d.click(QStringLiteral("customresolution"));
        // In order: the resolution dialog, the message, and the resolution dialog once more, still
        // open.
        QCOMPARE(answerer.seen().size(), 3);
        QCOMPARE(answerer.seen().at(2).title, QStringLiteral("自订大小"));
    } else {
        answerer.press(QStringLiteral("OK"));
        d.get()->getCustomResolution(reported);
        QCOMPARE(answerer.seen().size(), 1);
    }
    // The message is the second dialog seen when typing, and the first when the slot is called
    // directly.
    const SeenDialog &message = answerer.seen().at(typed.isEmpty() ? 0 : 1);
    QCOMPARE(message.title, QStringLiteral("提示"));
    QCOMPARE(message.text, QStringLiteral("分辨率只能是 72 ～ 600 dpi 之间的整数"));
    QCOMPARE(resolution->count(), 8);
    QCOMPARE(resolution->itemText(7), QStringLiteral("custom-250"));
}

// Supplies main() with a QApplication, which widgets need. The moc output is included after it
// because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestTabWidgets)
#include "tst_tabwidgets.moc"
