// The settings library's form as uic builds it: frame, pages, the widgets
// the option writer and the settings file address by name, start states,
// button groups, the form's own connections, styles and pictures.
#include "ui_pellionsettingui.h"

#include <QImageReader>
#include <QResource>
#include <QTranslator>
#include <QtTest>

#include <memory>

namespace {

// Owns one complete copy of the form. The dialog is the parent of the widgets setupUi creates and
// deletes them with itself, while ui holds plain pointers into that tree, so nothing taken from ui
// or get() may outlive the Form. The dialog is passed in without an object name, which is what
// makes setupUi give it the form's own name.
struct Form
{
    QDialog dialog;
    Ui_PellionSetting ui;
    Form() { ui.setupUi(&dialog); }

    // Looks a child up by object name at any depth and by type, where a base class also matches:
    // get<QAbstractButton> finds check boxes, radio buttons and push buttons alike. The default of
    // QWidget suits tests that only use properties or attributes.
    template<typename T = QWidget>
    T *get(const QString &name)
    {
        // A missing name ends the whole run with its name in the message, so callers can use the
        // result without a null test. QVERIFY would not do here, because on failure it returns
        // from the enclosing function without a value.
        T *w = dialog.findChild<T *>(name);
        if (!w)
            qFatal("no child %s", qPrintable(name));
        return w;
    }
};

// Disabled by the form itself, as opposed to greyed out by a parent.
bool formEnabled(QWidget *w) { return !w->testAttribute(Qt::WA_ForceDisabled); }

// Group boxes keep their caption in "title", labels and buttons in "text". Asking the meta-object
// which property exists lets one table in texts_data() cover both kinds without a cast.
QString shownText(QObject *o)
{
    return o->metaObject()->indexOfProperty("title") >= 0 ? o->property("title").toString()
                                                           : o->property("text").toString();
}

// Translates exactly one source text in one context, so a changed title proves that the form asks
// for its texts under the context "PellionSetting". The same text requested under another context
// stays as it is.
class ContextProbe : public QTranslator
{
public:
    QString translate(const char *context, const char *source, const char *, int) const override
    {
        // A null QString means "no translation here", and Qt then goes on to the next translator
        // or to the source text. An empty but non-null string would count as a translation and
        // blank the other texts of the form.
        return qstrcmp(context, "PellionSetting") == 0 && QString::fromUtf8(source) == QStringLiteral("扫描设置")
                   ? QStringLiteral("probe")
                   : QString();
    }
    // A QTranslator with no loaded messages reports itself empty, and installTranslator() then
    // returns false without announcing a language change. This one holds no message file, so it
    // has to say otherwise.
    bool isEmpty() const override { return false; }
};

} // namespace

// Qt Test calls the private slots in the order they are declared. A slot with a matching _data
// slot runs once per table row, and init() runs before each of those rows, so a row can't rely on
// what an earlier row of a changing test left behind.
class TestPellionSettingForm : public QObject
{
    Q_OBJECT
    std::unique_ptr<Form> f;
    // True when the test that ran last was one of the changing ones, so that the next init()
    // throws its form away even if the coming test only reads.
    bool dirty = false;

private slots:
    // Building the form takes a while, so tests that only read share one;
    // those that change it get a fresh one for every row.
    void init()
    {
        // These strings must match the slot names exactly. A test that alters the form and isn't
        // listed here would pass its changes on to the reading tests after it, so a new or renamed
        // one has to be entered.
        static const QStringList changing = {"frame", "translateContext", "separatorTabTakesNoRoom",
                                             "imageButtonsDrivePanels", "twins", "followers", "enablers"};
        // During init() the current test function is already the test about to run, not init
        // itself, and it carries no row name. All rows of one test therefore get the same answer.
        const bool changes = changing.contains(QLatin1String(QTest::currentTestFunction()));
        // For example, tabs() follows translateContext(): changes is false, but dirty is still
        // true, so a new form is built for its first row. From the second row on all three
        // conditions are false and that form is shared.
        if (!f || changes || dirty)
            f = std::make_unique<Form>();
        // Set after the decision above, since that still needs the value left by the previous
        // test.
        dirty = changes;
    }

    void frame();
    void translateContext();
    void tabs_data();
    void tabs();
    void separatorTabTakesNoRoom();
    void widgets_data();
    void widgets();
    void texts_data();
    void texts();
    void comboItems_data();
    void comboItems();
    void ranges_data();
    void ranges();
    void startStates_data();
    void startStates();
    void buttonGroups_data();
    void buttonGroups();
    void imageButtonsDrivePanels_data();
    void imageButtonsDrivePanels();
    void twins_data();
    void twins();
    void followers_data();
    void followers();
    void enablers_data();
    void enablers();
    void styles();
    void pictures_data();
    void pictures();
};

void TestPellionSettingForm::frame()
{
    QDialog &d = f->dialog;
    // The style sheet on the dialog selects QWidget#PellionSetting, as styles() checks, so a
    // different object name would make that rule miss the dialog.
    QCOMPARE(d.objectName(), QStringLiteral("PellionSetting"));
    QCOMPARE(d.windowTitle(), QStringLiteral("扫描设置"));
    QCOMPARE(d.windowModality(), Qt::ApplicationModal);
    QVERIFY(d.isModal());
    QCOMPARE(d.size(), QSize(770, 750));
    // Width is fixed, height between 600 and 750.
    d.resize(900, 500);
    // resize() clamps to the minimum and maximum size even while the dialog is hidden. Asking for
    // 900 x 500 is cut to 770 in width and raised to 600 in height; the next request, 100 x 1000,
    // hits the opposite limits and ends at 770 x 750.
    QCOMPARE(d.size(), QSize(770, 600));
    d.resize(100, 1000);
    QCOMPARE(d.size(), QSize(770, 750));

    QCOMPARE(f->ui.scrollArea->widget(), f->ui.scrollAreaWidgetContents);
    QVERIFY(f->ui.scrollArea->widgetResizable());
    QCOMPARE(f->ui.scrollAreaWidgetContents->minimumSize(), QSize(750, 740));
    QCOMPARE(f->ui.tabWidget->geometry(), QRect(10, 10, 750, 670));
    QCOMPARE(f->ui.widget_13->geometry(), QRect(10, 690, 750, 50));
    QCOMPARE(f->ui.tabWidget->currentIndex(), 0);
    // Index 3 of 75, 100, 150, 200 and so on, which means the form starts at 200;
    // comboItems_data() holds the whole list.
    QCOMPARE(f->ui.resolution_gengel_slide->currentIndex(), 3);

    // Bottom row, in layout order, with the spacer second.
    QHBoxLayout *row = f->ui.horizontalLayout;
    // Four buttons and one spacer. Checking the count first also protects the itemAt() calls
    // below, which give null for a position past the end.
    QCOMPARE(row->count(), 5);
    QVERIFY(row->itemAt(1)->spacerItem());
    const QList<QPair<QPushButton *, QString>> buttons = {{f->ui.default_setting, "默认设置"},
                                                          {f->ui.preview, "预览"},
                                                          {f->ui.sure, "确定"},
                                                          {f->ui.cancel, "取消"}};
    // Layout positions of the four buttons; 1 is left out because the spacer sits there. The
    // entries run parallel to the list above, so both have to change together when a button is
    // added or moved.
    const int positions[] = {0, 2, 3, 4};
    for (int i = 0; i < buttons.size(); ++i) {
        QCOMPARE(row->itemAt(positions[i])->widget(), buttons[i].first);
        QCOMPARE(buttons[i].first->text(), buttons[i].second);
    }
}

// Checks the translation context through its effect, by letting ContextProbe replace the window
// title.
void TestPellionSettingForm::translateContext()
{
    ContextProbe probe;
    QCoreApplication::installTranslator(&probe);
    // Texts are looked up at the moment retranslateUi() runs, so the probe has to be installed
    // before this call. The title it sets is a stored string and stays after the translator is
    // removed, which is why the comparison can come last.
    f->ui.retranslateUi(&f->dialog);
    QCoreApplication::removeTranslator(&probe);
    QCOMPARE(f->dialog.windowTitle(), QStringLiteral("probe"));
}

void TestPellionSettingForm::tabs_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("text");
    // Page object name and tab caption, in tab order: the position in this array is the index the
    // test expects. Inserting a page shifts the later rows, and the loop bound below, the count in
    // tabs() and the fixed indexes in separatorTabTakesNoRoom() have to follow.
    const char *rows[][2] = {{"tab_image", "图像"},         {"tab_color_detection", "自动彩色侦测"},
                             {"tab_colordrop", "滤色"},     {"tab_page_size", "纸张"},
                             {"tab_ultrasonic", "重张检测"}, {"tab_preview", "预览"},
                             {"tab_advance_setting", "高级设置"}, {"tab_7", "分隔"},
                             {"tab_image_enhancement", "图像增强"}, {"tab_setting", "设置"},
                             {"tab_info", "信息"}};
    for (int i = 0; i < 11; ++i)
        QTest::newRow(rows[i][0]) << i << QString::fromUtf8(rows[i][0]) << QString::fromUtf8(rows[i][1]);
}

void TestPellionSettingForm::tabs()
{
    QFETCH(int, index);
    QFETCH(QString, page);
    QFETCH(QString, text);
    QTabWidget *tabs = f->ui.tabWidget;
    // Repeated for each row because a wrong count ends the row here, before widget(index) could
    // return null and be dereferenced.
    QCOMPARE(tabs->count(), 11);
    QCOMPARE(tabs->widget(index)->objectName(), page);
    QCOMPARE(tabs->tabText(index), text);
}

void TestPellionSettingForm::separatorTabTakesNoRoom()
{
    // The dialog blanks and disables tab 7; the tab style then gives it no width.
    QTabWidget *tabs = f->ui.tabWidget;
    // The form itself ships this tab with a caption, as tabs_data() lists it, so the blank text
    // and the disabled state have to be made here. Disabling is what brings in the
    // QTabBar::tab:disabled rule that styles() looks for.
    tabs->setTabText(7, QString());
    tabs->setTabEnabled(7, false);
    f->dialog.show();
    // Tab rectangles are measured on the exposed window, after styles and layouts have been
    // applied.
    QVERIFY(QTest::qWaitForWindowExposed(&f->dialog));
    QTabBar *bar = tabs->tabBar();
    QVERIFY2(bar->tabRect(7).width() <= 4, qPrintable(QString::number(bar->tabRect(7).width())));
    // The neighbours on both sides must keep a real width. Without these two checks a tab bar that
    // had collapsed altogether would pass the test for tab 7.
    QVERIFY(bar->tabRect(6).width() > 20);
    QVERIFY(bar->tabRect(8).width() > 20);
}

// Pins class, direct parent and position of the widgets listed. Rectangles are relative to the
// direct parent, so moving a widget into another container changes its row even if it stays at the
// same place on screen.
void TestPellionSettingForm::widgets_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("cls");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("geometry"); // null: placed by a layout
    const QRect lay;
    // The name serves twice, as the row's label in the test output and as the object name to look
    // up.
    auto row = [](const char *name, const char *cls, const char *parent, QRect g) {
        QTest::newRow(name) << QString(name) << QString(cls) << QString(parent) << g;
    };
    // image
    row("widget_mode", "MyWidget", "tab_image", QRect(10, 20, 201, 321));
    row("front_color", "QCheckBox", "front_widget", lay);
    row("rear_bw", "QCheckBox", "rear_widget", lay);
    row("color_detection_image_front", "QPushButton", "widget_cd_front", QRect(27, 0, 162, 23));
    row("color_detection_image_back", "QPushButton", "widget_cd_rear", QRect(27, 0, 162, 23));
    row("test_button", "QPushButton", "tab_image", QRect(10, 350, 162, 23));
    row("widget_12", "MyWidget", "tab_image", QRect(220, 20, 481, 321));
    row("resolution_gengel_slide", "QComboBox", "widget_12", QRect(145, 250, 241, 21));
    row("customresolution", "QPushButton", "widget_12", QRect(392, 250, 50, 21));
    row("invert", "QComboBox", "widget_12", QRect(145, 290, 241, 21));
    row("binarization", "QComboBox", "binarization_widget", QRect(135, 10, 241, 21));
    row("binarization_value", "QScrollBar", "binarization_value_widget", QRect(135, 5, 241, 21));
    row("brightness_set", "QScrollBar", "color_widget", lay);
    row("contrast_set", "QScrollBar", "color_widget", lay);
    row("gamma_set", "QScrollBar", "color_widget", lay);
    row("gamma_value", "QDoubleSpinBox", "color_widget", lay);
    row("gray_doc_type", "QComboBox", "gray_widget", QRect(135, 16, 241, 21));
    row("gray_value", "QScrollBar", "gray_widget", QRect(199, 50, 191, 21));
    row("source", "QComboBox", "tab_image", QRect(240, 370, 311, 25));
    row("template_setting", "QPushButton", "tab_image", QRect(140, 410, 91, 25));
    row("usertemplate", "QComboBox", "tab_image", QRect(240, 410, 311, 25));
    row("color_correction", "QComboBox", "color_correction_widget", QRect(110, 0, 311, 25));
    row("redhead", "QCheckBox", "color_correction_widget", QRect(110, 25, 101, 21));
    // automatic colour detection
    row("groupBox_front_autodetection", "QGroupBox", "tab_color_detection", QRect(10, 20, 671, 161));
    row("groupBox_back_autodetection", "QGroupBox", "tab_color_detection", QRect(10, 190, 661, 151));
    row("acd_nocolor_mode_front", "QComboBox", "adc_front_widget", QRect(200, 20, 221, 21));
    row("acd_nocolor_mode_back", "QComboBox", "adc_back_widget", QRect(200, 13, 221, 21));
    row("acd_sensitivity_front", "QScrollBar", "adc_front_widget", QRect(200, 60, 221, 21));
    row("acd_mode_back", "QComboBox", "adc_back_widget", QRect(200, 103, 221, 21));
    // colour dropout
    row("front_gray_dropout", "QCheckBox", "widget_6", lay);
    row("rear_bw_dropout", "QCheckBox", "widget_11", lay);
    row("color_dropout", "QComboBox", "widget_8", QRect(190, 30, 204, 21));
    row("adv_color_dropout", "QCheckBox", "widget_8", QRect(190, 60, 91, 23));
    row("widget_dropout", "QWidget", "widget_8", QRect(10, 90, 451, 201));
    // paper
    row("widget_9", "MyWidget", "widget_14", lay);
    row("autocropdeskew", "QComboBox", "widget_9", QRect(170, 16, 311, 21));
    row("long_paper_scan", "QCheckBox", "widget_9", QRect(170, 50, 111, 20));
    row("scanrange_setting", "QComboBox", "fixed_sizesetting", QRect(160, 10, 311, 21));
    row("pushButton_custum", "QPushButton", "fixed_sizesetting", QRect(490, 10, 51, 27));
    row("center_alignment", "QCheckBox", "fixed_sizesetting", QRect(570, 10, 71, 27));
    row("vertical_range", "QRadioButton", "fixed_sizesetting", QRect(160, 50, 93, 23));
    row("tl_x", "QDoubleSpinBox", "fixed_sizesetting", QRect(260, 80, 81, 27));
    row("br_y", "QDoubleSpinBox", "fixed_sizesetting", QRect(480, 120, 81, 27));
    row("crop_adjust_bottom", "QDoubleSpinBox", "autocropdeskew_widget", QRect(480, 50, 81, 27));
    row("background_setting_combobox", "QComboBox", "background_setting_widget", QRect(170, 10, 251, 21));
    row("groupBox_prefeed", "QGroupBox", "widget_14", lay);
    row("prefeed", "QCheckBox", "groupBox_prefeed", QRect(160, 30, 91, 22));
    row("prefeed_time", "QDoubleSpinBox", "prefeed_widget", QRect(0, 10, 61, 21));
    row("waitingjob_time", "QScrollBar", "scan_waitingjob_widget", QRect(160, 10, 251, 21));
    row("waitingjob_value", "QSpinBox", "scan_waitingjob_widget", QRect(420, 10, 41, 21));
    // multifeed
    row("paper_detection", "QGroupBox", "tab_ultrasonic", QRect(10, 20, 681, 481));
    row("ultrasonic", "QCheckBox", "paper_detection", QRect(30, 40, 121, 23));
    row("length_detection", "QCheckBox", "widget_length_detection", QRect(0, 10, 151, 23));
    row("length_detection_value", "QDoubleSpinBox", "widget_length_detection", QRect(230, 10, 71, 23));
    row("stop_scanning_after_multifeed", "QCheckBox", "paper_detection", QRect(30, 340, 181, 23));
    // preview
    row("widget", "MyWidget", "tab_preview", QRect(300, 20, 441, 621));
    // className() returns the name of the nearest class that has Q_OBJECT. This row and the next
    // depend on the macro in the two preview classes; without it both widgets would report plain
    // QWidget.
    row("widget_5", "PreViewUI", "widget", QRect(10, 10, 421, 601));
    // The rectangles add up through the parents: widget at (300, 20), widget_5 at (10, 10) inside
    // it and this box at (36, 31) inside that, so it starts at (346, 61) on the preview page.
    row("preview_box", "PreviewBoxUI", "widget_5", QRect(36, 31, 371, 561));
    row("preview_scanrange", "QComboBox", "widget_3", QRect(10, 30, 231, 21));
    row("horizontal_range_preview", "QRadioButton", "widget_3", QRect(140, 60, 93, 23));
    row("offset_x", "QDoubleSpinBox", "widget_4", QRect(140, 30, 70, 25));
    row("offset_h", "QDoubleSpinBox", "widget_4", QRect(140, 120, 70, 25));
    // advanced and separation
    row("rotate", "QComboBox", "groupBox_rotate_image", QRect(200, 40, 221, 21));
    row("auto_orientation_mode", "QComboBox", "groupBox_rotate_image", QRect(200, 80, 221, 21));
    row("remove_blankpage", "QCheckBox", "groupBox_blank_remove", QRect(30, 40, 101, 21));
    row("blankpage_threshold", "QSlider", "groupBox_blank_remove", QRect(200, 40, 261, 21));
    row("split_image", "QComboBox", "groupBox_split_image", QRect(200, 40, 221, 24));
    row("checkBox_28", "QCheckBox", "groupBox_9", QRect(30, 40, 61, 23));
    // image enhancement
    row("punch_hole_removal", "QCheckBox", "groupBox_10", QRect(30, 40, 111, 21));
    row("background_processing", "QComboBox", "groupBox_11", QRect(200, 40, 251, 21));
    row("background_processing_sensitivity", "QScrollBar", "background_widget", QRect(180, 10, 251, 21));
    row("background_processing_setting", "QComboBox", "background_widget", QRect(180, 50, 251, 21));
    row("despeckle", "QCheckBox", "despeckle_groupBox", QRect(30, 40, 111, 21));
    row("despeckle_dotsnumber", "QSpinBox", "despeckle_widget", QRect(230, 10, 50, 21));
    row("despeckle_ratios", "QSpinBox", "despeckle_widget", QRect(230, 40, 50, 21));
    row("groupBox_add_frame", "QGroupBox", "tab_image_enhancement", QRect(10, 430, 681, 91));
    // device settings
    row("cachemode", "QComboBox", "widget_15", lay);
    row("cachemode_memory", "QWidget", "widget_16", lay);
    row("cachemode_use_default", "QCheckBox", "cachemode_memory", QRect(470, 10, 97, 22));
    row("cachemode_value", "QScrollBar", "cachemode_widget", QRect(170, 0, 191, 21));
    row("cachemode_image_num", "QScrollBar", "cachemode_widget_image_num", QRect(170, 0, 191, 21));
    row("cachemode_page_num", "QScrollBar", "cachemode_widget_page_num", QRect(170, 0, 191, 21));
    row("powersaving_time", "QScrollBar", "groupBox_15", QRect(200, 40, 261, 21));
    row("poweroff_time", "QScrollBar", "groupBox_15", QRect(200, 80, 261, 21));
    row("eject_paper_opposite_side", "QCheckBox", "eject_paper_groupBox", QRect(30, 40, 111, 23));
    row("eject_paper_manual", "QPushButton", "eject_paper_groupBox", QRect(200, 40, 99, 23));
    // information
    row("scanner_info", "QTextEdit", "tab_info", QRect(20, 60, 711, 381));
}

void TestPellionSettingForm::widgets()
{
    QFETCH(QString, name);
    QFETCH(QString, cls);
    QFETCH(QString, parent);
    QFETCH(QRect, geometry);
    // Callers address widgets by name, and findChild() returns just one match, so a second widget
    // with the same name could be picked up instead. Zero matches also fail here, for this row
    // alone, before get() would stop the whole run.
    QCOMPARE(f->dialog.findChildren<QWidget *>(name).size(), 1);
    QWidget *w = f->get(name);
    QCOMPARE(QString(w->metaObject()->className()), cls);
    QCOMPARE(w->parentWidget()->objectName(), parent);
    // Fixed rectangles are set by setupUi() and can be read from a dialog that was never shown. A
    // layout places its widgets later and according to font and style, so those rows check name,
    // class and parent only.
    if (!geometry.isNull())
        QCOMPARE(w->geometry(), geometry);
}

void TestPellionSettingForm::texts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    auto row = [](const char *name, const char *text) { QTest::newRow(name) << QString(name) << QString::fromUtf8(text); };
    // Blanks, ideographic spaces and punctuation are part of the texts.
    row("brightness_label", "亮     度 ：");
    row("contrast_label", "对 比 度 ：");
    row("gamma_label", "Gamma：");
    row("label_37", "灵\u3000敏\u3000度：");
    // label_41 has three ideographic spaces between its characters and label_48 in the next row
    // has five ordinary blanks. They look much alike on screen but are different strings, both for
    // this comparison and as translation sources.
    row("label_41", "模\u3000\u3000\u3000式：");
    row("label_48", "模     式：");
    row("label_43", " %");
    row("pushButton_custum", " ...");
    row("customresolution", "...");
    row("template_setting", "使用者设置...");
    row("color_detection_image_front", "正面自动彩色侦测");
    row("color_detection_image_back", "背面自动彩色侦测");
    row("test_button", "测试按钮");
    row("front_color", "");
    row("lineart_back_image", "黑白背面");
    row("pushButton_16", "灰阶正面");
    row("label_13", "欲滤除的颜色：");
    // No blank after the X here, but one in offset_x_label below; the two are separate texts and
    // can't share a translation entry.
    row("tl_x_label", "X偏移量：");
    row("offset_x_label", "X 偏移量：");
    row("waitjob_label", "平板扫描间隔：");
    row("stop_scanning_after_multifeed", "重叠进纸时，停止扫描");
    row("length_detection", "多余长度侦测：");
    row("remove_blankpage", "去白页阀值：");
    // A plain caption that has to agree with the start value of the blankpage_threshold slider, 50
    // in ranges_data(). The same holds for powersaving_value with 15 and poweroff_value with 120:
    // changing the slider's start in the form means changing its caption too.
    row("blankpage_threshold_value", "50");
    row("label_background", "0");
    row("cachemode_value_label", "");
    row("cachemode_image_num_label", "1");
    row("powersaving_value", "15");
    row("poweroff_value", "120");
    row("eject_paper_manual", "手动退纸");
    row("label_12", "信息");
    row("paper_detection", "重叠进纸侦测");
    row("groupBox_split_image", "图像控制");
    row("groupBox_image_contral", "图像控制");
    row("groupBox_rotate_double_slide", "旋转双面文件");
    row("groupBox_front_autodetection", "正面彩色侦测设置");
    row("groupBox_prefeed", "进纸");
    row("groupBox_14", "缓存");
    row("eject_paper_groupBox", "退纸设置");
}

void TestPellionSettingForm::texts()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QCOMPARE(shownText(f->get(name)), text);
}

void TestPellionSettingForm::comboItems_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<int>("current");
    // Takes the items as one string joined with '|', so an item can't contain that character
    // itself; "水平|垂直" would become two items.
    auto row = [](const char *name, const char *joined, int current) {
        const QString j = QString::fromUtf8(joined);
        // split() on an empty string returns a list with one empty entry, not an empty list.
        // Without the test for it, the rows for boxes that start without items would expect one
        // blank item.
        QTest::newRow(name) << QString(name) << (j.isEmpty() ? QStringList() : j.split('|')) << current;
    };
    row("resolution_gengel_slide", "75|100|150|200|300|400|600", 3);
    row("invert", "白底黑字|黑底白字", 0);
    row("binarization", "动态阈值|固定处理|扩散", 0);
    row("gray_doc_type", "文本|图片|普通", 0);
    // A box without items has no current entry, which Qt reports as index -1. The form leaves
    // these boxes empty, so code that reads their index before filling them gets -1.
    row("source", "", -1);
    row("usertemplate", "自订", 0);
    row("color_correction", "无|图文混合|文本|图片", 0);
    row("acd_nocolor_mode_front", "黑白|灰阶", 0);
    row("acd_mode_back", "普通|忽略纸张颜色", 0);
    row("color_dropout", "无|红色|绿色|蓝色", 0);
    row("comboBox_4", "普通", 0);
    row("autocropdeskew", "固定尺寸", 0);
    row("scanrange_setting", "", -1);
    row("comboBox_11", "毫米", 0);
    row("background_setting_combobox", "无|黑色背景|白色背景", 0);
    row("comboBox_12", "毫米", 0);
    row("preview_scanrange", "", -1);
    row("comboBox", "毫米", 0);
    row("rotate", "无|顺时针90度|180度|逆时针90度|自动翻转", 0);
    row("auto_orientation_mode", "快速|全文本|复杂模式", 0);
    row("split_image", "无|水平|垂直", 0);
    row("background_processing", "无|平滑|移除", 0);
    row("background_processing_setting", "", -1);
    row("cachemode", "无|纸张数量|内存模式", 0);
}

// Compares the whole list at once, so a missing, extra or reordered item fails. The order matters
// because the current entry is checked by its index.
void TestPellionSettingForm::comboItems()
{
    QFETCH(QString, name);
    QFETCH(QStringList, items);
    QFETCH(int, current);
    auto *c = f->get<QComboBox>(name);
    QStringList shown;
    for (int i = 0; i < c->count(); ++i)
        shown << c->itemText(i);
    QCOMPARE(shown, items);
    QCOMPARE(c->currentIndex(), current);
}

// One table serves integer sliders and spin boxes as well as double spin boxes. All numbers are
// held as double, which represents these integers exactly.
void TestPellionSettingForm::ranges_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<double>("step");
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("pageStep");  // -1: not a slider
    QTest::addColumn<int>("decimals");  // -1: not a double spin box
    auto row = [](const char *name, double lo, double hi, double step, double value, int page, int dec) {
        QTest::newRow(name) << QString(name) << lo << hi << step << value << page << dec;
    };
    row("binarization_value", 1, 30, 1, 1, 10, -1);
    // Same limits as binarization_value, which this box follows in followers(). With a narrower
    // range the box would clamp the values passed on to it, and the two would show different
    // numbers.
    row("spinBox_9", 1, 30, 1, 1, -1, -1);
    row("brightness_set", -100, 100, 1, 0, 10, -1);
    row("contrast_balue", -100, 100, 1, 0, -1, -1);
    // The slider counts in hundredths of the spin box below: 30 to 300 stands against 0.3 to 3.0,
    // a step of 10 against 0.1 and the start 200 against 2.0. Neither range can change alone
    // without breaking this ratio.
    row("gamma_set", 30, 300, 10, 200, 50, -1);
    row("gamma_value", 0.3, 3.0, 0.1, 2.0, -1, 2);
    row("gray_value", 1, 30, 1, 1, 10, -1);
    row("spinBox_11", 1, 30, 1, 1, -1, -1);
    // the detection sensitivity keeps the plain maximum of 99
    row("acd_sensitivity_front", 1, 99, 1, 50, 10, -1);
    row("acd_sensitivity_back_value", 1, 99, 1, 50, -1, -1);
    row("horizontalScrollBar", 0, 99, 1, 0, 10, -1);
    row("tl_x", 0, 100, 0.1, 0, -1, 1);
    row("crop_adjust_left", 0, 100, 0.1, 0, -1, 1);
    row("prefeed_time", 0, 100, 1, 0, -1, 1);
    row("waitingjob_time", 0, 120, 1, 0, 5, -1);
    row("waitingjob_value", 0, 120, 1, 0, -1, -1);
    row("length_detection_value", 0, 100, 1, 0, -1, 1);
    row("offset_x", 0, 215.6, 0.1, 0, -1, 1);
    row("offset_y", 0, 1000, 0.1, 0, -1, 1);
    row("offset_w", 0, 1000, 1, 0, -1, 1);
    row("offset_h", 0, 1000, 0.1, 0, -1, 1);
    row("blankpage_threshold", 0, 99, 1, 50, 10, -1);
    row("background_processing_sensitivity", 0, 99, 1, 0, 10, -1);
    row("despeckle_dotsnumber", 0, 255, 1, 0, -1, -1);
    row("despeckle_ratios", 1, 30, 1, 1, -1, -1);
    row("spinBox_4", 0, 105, 1, 0, -1, -1);
    row("cachemode_value", 0, 99, 1, 0, 10, -1);
    row("cachemode_image_num", 1, 100, 1, 1, 10, -1);
    row("cachemode_page_num", 1, 25, 1, 1, 10, -1);
    row("powersaving_time", 1, 240, 1, 15, 10, -1);
    row("poweroff_time", 1, 480, 1, 120, 10, -1);
}

// Sliders and spin boxes share no base class with these accessors, so everything is read through
// Qt properties, which have the same names in both families.
void TestPellionSettingForm::ranges()
{
    QFETCH(QString, name);
    QFETCH(double, minimum);
    QFETCH(double, maximum);
    QFETCH(double, step);
    QFETCH(double, value);
    QFETCH(int, pageStep);
    QFETCH(int, decimals);
    QWidget *w = f->get(name);
    QCOMPARE(w->property("minimum").toDouble(), minimum);
    QCOMPARE(w->property("maximum").toDouble(), maximum);
    QCOMPARE(w->property("singleStep").toDouble(), step);
    QCOMPARE(w->property("value").toDouble(), value);
    // The orientation is checked along with the page step because both exist for sliders and
    // scroll bars only; -1 skips them for spin boxes.
    if (pageStep >= 0) {
        QCOMPARE(w->property("pageStep").toInt(), pageStep);
        QCOMPARE(w->property("orientation").value<Qt::Orientation>(), Qt::Horizontal);
    }
    if (decimals >= 0)
        QCOMPARE(w->property("decimals").toInt(), decimals);
}

// Lists the state right after setupUi(), before the user or any program code touches the form.
// "enabled" refers to the widget's own flag as read by formEnabled(), so a widget in a greyed
// panel can still be listed as enabled.
void TestPellionSettingForm::startStates_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("checked"); // -1: not a button
    auto row = [](const char *name, bool enabled, int checked) { QTest::newRow(name) << QString(name) << enabled << checked; };
    // image tab: the tone panels start in the colour pattern
    row("color_widget", true, -1);
    row("binarization_widget", false, -1);
    row("gray_widget", false, -1);
    row("color_correction_widget", true, -1);
    row("front_color", true, 1);
    row("front_gray", true, 0);
    row("rear_color", true, 0);
    row("color_front_image", true, 1);
    row("lineart_front_image", true, 0);
    row("color_detection_image_front", true, 0);
    row("color_detection_checkbox_2", true, 0);
    // Disabled in its own right, in addition to its parent gray_widget. Enabling the parent
    // doesn't lift a child's own disabled flag, so the scroll bar needs its own setEnabled(true)
    // before it can be used.
    row("gray_value", false, -1);
    row("spinBox_11", false, -1);
    // dropout
    row("front_color_dropout", false, 1);
    row("rear_color_dropout", false, 0);
    row("front_gray_dropout", true, 0);
    row("pushButton_14", false, 0);
    row("pushButton_16", true, 1);
    row("adv_color_dropout", false, 0);
    row("widget_dropout", false, -1);
    // paper
    row("center_alignment", true, 1);
    row("vertical_range", true, 1);
    row("horizontal_range", true, 0);
    row("tl_x", false, -1);
    row("br_x", true, -1);
    row("autocropdeskew_widget", false, -1);
    row("comboBox_11", false, -1);
    row("prefeed", true, 0);
    row("prefeed_time", false, -1);
    row("scan_waitingjob_widget", false, -1);
    // multifeed
    row("ultrasonic", true, 0);
    // Already checked while disabled, so ticking ultrasonic makes it available in the switched-on
    // state.
    row("stop_scanning_after_multifeed", false, 1);
    row("length_detection_value", false, -1);
    row("comboBox_12", false, -1);
    // preview
    row("widget_2", false, -1);
    row("pushButton_11", true, 1);
    row("checkBox", true, 1);
    row("checkBox_2", true, 0);
    row("vertical_range_preview", true, 1);
    row("comboBox", false, -1);
    // advanced, separation
    row("label_rotate_mode", false, -1);
    row("auto_orientation_mode", false, -1);
    row("remove_blankpage", true, 0);
    row("blankpage_threshold", false, -1);
    row("tab_7", false, -1);
    // enhancement
    row("background_widget", false, -1);
    row("despeckle_groupBox", false, -1);
    row("despeckle_widget", false, -1);
    row("despeckle", true, 0);
    // device settings
    row("cachemode_use_default", true, 1);
    row("cachemode_widget", false, -1);
    row("cachemode_image_num_default", true, 1);
    row("cachemode_widget_image_num", false, -1);
    row("cachemode_widget_page_num", true, -1);
    row("powersaving", true, 1);
    row("poweroff", true, 1);
    row("eject_paper_opposite_side", true, 0);
}

void TestPellionSettingForm::startStates()
{
    QFETCH(QString, name);
    QFETCH(bool, enabled);
    QFETCH(int, checked);
    QWidget *w = f->get(name);
    QCOMPARE(formEnabled(w), enabled);
    // The cast gives null for anything that isn't a button, so a row for such a widget must have
    // -1 in the last column to stay out of this line.
    if (checked >= 0)
        QCOMPARE(qobject_cast<QAbstractButton *>(w)->isChecked(), checked == 1);
}

void TestPellionSettingForm::buttonGroups_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<bool>("exclusive");
    QTest::addColumn<QStringList>("members");
    auto row = [](const char *g, bool excl, const char *members) {
        // Names are separated by single blanks. Where a list runs over two source lines, the first
        // literal has to end with a blank, or the last name and the next would fuse into one.
        QTest::newRow(g) << QString(g) << excl << QString(members).split(' ');
    };
    // Members in the order they are added; automatic ids follow that order.
    row("buttonGroup_multistream", false, "rear_color rear_gray rear_bw front_bw front_color front_gray");
    // Exclusive and with test_button as a member, so checking the test button unchecks whichever
    // image button was active. The last two rows of imageButtonsDrivePanels_data() build on that.
    row("buttonGroup_mode_image", true,
        "color_back_image gray_back_image lineart_back_image gray_front_image color_front_image "
        "lineart_front_image test_button");
    row("buttonGroup_multistream_dropout", false,
        "front_color_dropout front_gray_dropout front_bw_dropout rear_color_dropout rear_gray_dropout rear_bw_dropout");
    row("buttonGroup_mode_crop", true, "pushButton_14 pushButton_16 pushButton_18 pushButton_17 pushButton_13 pushButton_15");
    row("buttonGroup_range", true, "vertical_range horizontal_range");
    row("buttonGroup_Vertical", true, "vertical_range_preview horizontal_range_preview");
    row("buttonGroup_preview", true, "pushButton_9 pushButton_7 pushButton_8 pushButton_10 pushButton_11 pushButton_12");
}

void TestPellionSettingForm::buttonGroups()
{
    QFETCH(QString, group);
    QFETCH(bool, exclusive);
    QFETCH(QStringList, members);
    // The groups hang directly under the dialog, not under the page their buttons are on, so the
    // search needs no recursion and a group created elsewhere isn't accepted.
    auto *g = f->dialog.findChild<QButtonGroup *>(group, Qt::FindDirectChildrenOnly);
    // Unlike get(), this fails just the current row when the group is missing, which is possible
    // because a test slot returns void.
    QVERIFY(g);
    QCOMPARE(g->exclusive(), exclusive);
    QStringList names;
    for (QAbstractButton *b : g->buttons())
        names << b->objectName();
    QCOMPARE(names, members);
}

// Each row names the buttons to check, starting from a fresh form in the colour state, and the
// panels that must be enabled afterwards.
void TestPellionSettingForm::imageButtonsDrivePanels_data()
{
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QString>("panels"); // color gray binarization correction despeckle, 1 = enabled
    QTest::newRow("start") << QStringList() << "10010";
    QTest::newRow("grey") << QStringList{"gray_front_image"} << "01000";
    QTest::newRow("black and white") << QStringList{"lineart_back_image"} << "00101";
    // Both buttons lead to the same pattern, but changing over unchecks the front button first and
    // checks the back one after that. The panels go off and on again, and a connection missing on
    // the back button would leave them off.
    QTest::newRow("bw front to back") << QStringList{"lineart_front_image", "lineart_back_image"} << "00101";
    QTest::newRow("bw then colour") << QStringList{"lineart_front_image", "color_back_image"} << "10010";
    // Colour needs no entry because color_front_image starts checked. Leaving colour turns the
    // first and fourth panels off, from 10010 to 00000, and the test button enables none of the
    // five.
    QTest::newRow("colour then test") << QStringList{"test_button"} << "00000";
    // The outcome depends on the button that was left, not on the test button alone. Grey gives
    // 01000; unchecking it turns the grey panel off and the correction panel back on, which leaves
    // 00010.
    QTest::newRow("grey then test") << QStringList{"gray_back_image", "test_button"} << "00010";
}

void TestPellionSettingForm::imageButtonsDrivePanels()
{
    QFETCH(QStringList, clicks);
    QFETCH(QString, panels);
    // setChecked() emits toggled() just as a click on a checkable button does, and it works on a
    // hidden dialog. A button that is already checked emits nothing.
    for (const QString &b : clicks)
        f->get<QAbstractButton>(b)->setChecked(true);
    const char *names[] = {"color_widget", "gray_widget", "binarization_widget", "color_correction_widget",
                           "despeckle_groupBox"};
    QString shown;
    // The order of the names fixes the position of each digit, so it has to match the column
    // comment in the data function. Joining the digits makes a failed row print the complete
    // pattern.
    for (const char *n : names)
        shown += formEnabled(f->get(n)) ? '1' : '0';
    QCOMPARE(shown, panels);
}

void TestPellionSettingForm::twins_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    // The second name is built from the first, so front_color is paired with front_color_dropout.
    // A new pair outside this naming scheme needs a row of its own, like the two below.
    for (const char *kind : {"front_color", "front_gray", "front_bw", "rear_color", "rear_gray", "rear_bw"})
        QTest::newRow(kind) << QString(kind) << QString(kind) + "_dropout";
    QTest::newRow("front detection") << "color_detection_image_front" << "color_detection_checkbox";
    QTest::newRow("rear detection") << "color_detection_image_back" << "color_detection_checkbox_2";
}

void TestPellionSettingForm::twins()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    auto *first = f->get<QAbstractButton>(a);
    auto *second = f->get<QAbstractButton>(b);
    // Checks the pair from both sides: the first button sets the second, then the second flips the
    // first back. The mutual connection can't run in circles, because setChecked() emits toggled()
    // only when the state really changes.
    for (bool on : {true, false}) {
        first->setChecked(on);
        QCOMPARE(second->isChecked(), on);
        second->setChecked(!on);
        QCOMPARE(first->isChecked(), !on);
    }
}

void TestPellionSettingForm::followers_data()
{
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("receiver");
    QTest::addColumn<int>("value");
    // The values in this table lie inside the range of both widgets and differ from the start
    // value. A value equal to the start would send no signal, and one outside the range would be
    // clamped and fail the comparison.
    QTest::newRow("brightness") << "brightness_set" << "brightness_balue" << -42;
    QTest::newRow("contrast") << "contrast_set" << "contrast_balue" << 37;
    QTest::newRow("binarization") << "binarization_value" << "spinBox_9" << 17;
    QTest::newRow("grey threshold") << "gray_value" << "spinBox_11" << 23;
    QTest::newRow("waiting job") << "waitingjob_time" << "waitingjob_value" << 95;
    QTest::newRow("front sensitivity") << "acd_sensitivity_front" << "acd_sensitivity_front_value" << 73;
    QTest::newRow("back sensitivity") << "acd_sensitivity_back" << "acd_sensitivity_back_value" << 12;
}

void TestPellionSettingForm::followers()
{
    QFETCH(QString, sender);
    QFETCH(QString, receiver);
    QFETCH(int, value);
    auto *bar = f->get<QAbstractSlider>(sender);
    auto *box = f->get<QSpinBox>(receiver);
    bar->setValue(value);
    QCOMPARE(box->value(), value);
    // one way only
    box->setValue(value - 1);
    QCOMPARE(bar->value(), value);
}

// Pairs of a check box and the widget it switches. The form's own connections do this, so they
// work without any program code behind the dialog.
void TestPellionSettingForm::enablers_data()
{
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("receiver");
    QTest::addColumn<bool>("enables"); // false: checking disables
    QTest::newRow("prefeed") << "prefeed" << "prefeed_time" << true;
    QTest::newRow("ultrasonic") << "ultrasonic" << "stop_scanning_after_multifeed" << true;
    QTest::newRow("extra length") << "length_detection" << "length_detection_value" << true;
    QTest::newRow("blank pages") << "remove_blankpage" << "blankpage_threshold" << true;
    QTest::newRow("despeckle") << "despeckle" << "despeckle_widget" << true;
    QTest::newRow("cache default") << "cachemode_use_default" << "cachemode_widget" << false;
    QTest::newRow("cache unlimited") << "cachemode_image_num_default" << "cachemode_widget_image_num" << false;
    QTest::newRow("power saving") << "powersaving" << "powersaving_time" << true;
    QTest::newRow("power off") << "poweroff" << "poweroff_time" << true;
}

void TestPellionSettingForm::enablers()
{
    QFETCH(QString, sender);
    QFETCH(QString, receiver);
    QFETCH(bool, enables);
    auto *box = f->get<QAbstractButton>(sender);
    QWidget *target = f->get(receiver);
    // Both values are read before the loop begins, so the list is the opposite of the start state
    // and then the start state. prefeed starts unchecked and gives true, false; powersaving starts
    // checked and gives false, true. That way each step is a real change and emits a signal.
    for (bool on : {!box->isChecked(), box->isChecked()}) {
        box->setChecked(on);
        // For the cache rows the sense is reversed: cachemode_use_default starts checked, the
        // first step unchecks it, and cachemode_widget must then be enabled.
        QCOMPARE(formEnabled(target), enables ? on : !on);
    }
}

void TestPellionSettingForm::styles()
{
    // Every combo box carries the arrow picture and every scroll bar both chevrons.
    const auto combos = f->dialog.findChildren<QComboBox *>();
    // The counts here and further down make sure that a new combo box, scroll bar or group box in
    // the form is noticed; the expected number has to be raised with it.
    QCOMPARE(combos.size(), 26);
    for (QComboBox *c : combos) {
        // styleSheet() returns only what was set on the widget itself, not what it inherits, so
        // each box must carry its own copy. The path has to stay the same as the one pictures()
        // loads.
        QVERIFY2(c->styleSheet().contains("url(:/new/prefix1/picture/down_arrow.png)"), qPrintable(c->objectName()));
        // An exact comparison, since comboBox_4, comboBox_11 and comboBox_12 begin with the same
        // name but must not have the minimum width.
        const bool narrow = c->objectName() == "comboBox";
        QCOMPARE(c->styleSheet().contains("min-width: 5em;"), narrow);
        const bool shortStyle = c->objectName().startsWith("acd_");
        QCOMPARE(c->styleSheet().contains("QAbstractItemView"), !shortStyle);
    }
    QList<QScrollBar *> bars; // not those inside scroll areas and lists
    for (QScrollBar *b : f->dialog.findChildren<QScrollBar *>())
        if (!b->objectName().isEmpty() && !b->objectName().startsWith("qt_"))
            bars << b;
    // The blank page threshold isn't among them: it is a QSlider, so neither this count nor the
    // chevron check applies to it.
    QCOMPARE(bars.size(), 15);
    for (QScrollBar *b : bars) {
        QVERIFY2(b->styleSheet().contains("url(:/new/prefix1/picture/scroll_left.png)"), qPrintable(b->objectName()));
        QVERIFY(b->styleSheet().contains("url(:/new/prefix1/picture/scroll_right.png)"));
    }
    // Framed group boxes; the other four stay plain.
    const QStringList plain = {"groupBox_prefeed", "paper_detection", "groupBox_8", "groupBox_9"};
    const auto boxes = f->dialog.findChildren<QGroupBox *>();
    QCOMPARE(boxes.size(), 18);
    // Works in both directions: a framed box that lost its border fails, and so does one of the
    // plain four that gained it. The match is literal, so even a blank added inside the rule would
    // break it.
    for (QGroupBox *g : boxes)
        QCOMPARE(g->styleSheet().contains("QGroupBox{border-width:1px;"), !plain.contains(g->objectName()));
    QVERIFY(f->dialog.styleSheet().contains("QWidget#PellionSetting"));
    // This rule is what takes the room away from a disabled tab; separatorTabTakesNoRoom() tests
    // its effect on screen.
    QVERIFY(f->ui.tabWidget->styleSheet().contains("QTabBar::tab:disabled{width: 0px;"));
    // The image buttons' disabled look, left off the test button and one preview button.
    for (const char *n : {"color_front_image", "lineart_back_image", "color_detection_image_back", "pushButton_15"})
        QVERIFY2(f->get(n)->styleSheet().contains("QPushButton:disabled"), n);
    for (const char *n : {"test_button", "pushButton_11", "pushButton_custum"})
        QVERIFY2(!f->get(n)->styleSheet().contains("QPushButton:disabled"), n);
    QVERIFY(!f->ui.eject_paper_manual->styleSheet().contains("QPushButton:checked"));
    QVERIFY(!f->ui.pushButton_custum->styleSheet().contains("border:"));
    // These buttons have no sheet of their own, so their look comes from the sheets of their
    // parents or from the application style.
    for (const char *n : {"customresolution", "template_setting", "default_setting", "preview", "sure", "cancel"})
        QVERIFY2(f->get(n)->styleSheet().isEmpty(), n);
}

// The depth counts bits per pixel over all four channels: 64 is 16 bits each for red, green, blue
// and alpha, and 32 is 8 bits each. Saving a chevron again with 8 bits per channel would therefore
// fail its row.
void TestPellionSettingForm::pictures_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("depth");
    QTest::newRow("scroll_right") << "scroll_right.png" << QSize(40, 40) << 64;
    QTest::newRow("scroll_left") << "scroll_left.png" << QSize(40, 40) << 64;
    QTest::newRow("down_arrow") << "down_arrow.png" << QSize(16, 16) << 32;
    QTest::newRow("circle") << "circle.png" << QSize(16, 16) << 32;
}

void TestPellionSettingForm::pictures()
{
    QFETCH(QString, file);
    QFETCH(QSize, size);
    QFETCH(int, depth);
    const QString path = ":/new/prefix1/picture/" + file;
    // Looks at the entry as it is stored in the program. A style sheet with a wrong path gives no
    // compile error, so a missing or renamed picture has to be caught here.
    QResource res(path);
    QVERIFY2(res.isValid(), qPrintable(path));
    // QImageReader unpacks a compressed resource without notice, so the stored form can only be
    // checked on the resource itself.
    QCOMPARE(res.compressionAlgorithm(), QResource::NoCompression);
    QImageReader reader(path);
    const QImage image = reader.read();
    // Comes before the size, depth and pixel checks, which mean nothing for a null image, and
    // reports the reader's own error text.
    QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
    QCOMPARE(image.size(), size);
    QCOMPARE(image.depth(), depth);
    QVERIFY(image.hasAlphaChannel());
    // transparent ground
    QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
}

// Supplies main() with the application object that widgets need before they can be created. The
// moc file after it is included because the Q_OBJECT test class is declared in this source file
// and not in a header.
QTEST_MAIN(TestPellionSettingForm)
#include "tst_pellionsettingform.moc"
