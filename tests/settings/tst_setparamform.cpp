// The settings dialog as built: its fresh form, the links between its
// widgets, the reactions it makes itself and the checks of its OK button.
#include "formchild.h"
#include "modalanswerer.h"
#include "mywidget.h"
#include "sanesandbox.h"
#include "setparam.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QtTest>

// Builds the settings dialog without a real scanner and operates it through its child widgets,
// which are looked up by object name. The tests read a fresh form, then move sliders, boxes, rows
// and buttons and look at what the dialog changed in answer. The OK button is run from a table: a
// data row fills the form, the button is clicked, and either the dialog closes or one message
// appears. The sandbox is the shared state; it is renewed before each test function and each data
// row, and the dialogs are local to the tests.
class TestSetParamForm : public QObject
{
    Q_OBJECT
private slots:
    // The sandbox has to exist before a dialog is built, because the folder shown in the form is
    // expected under the sandbox's home.
    void init() { m_sandbox.reset(new SaneSandbox({})); }

    void freshForm();
    void valueLinks();
    void resolutionFollowsRowText();
    void widgetReactions();
    void confirmChecks_data();
    void confirmChecks();
    void logButton();
    void frameFollowsSize();

private:
    QScopedPointer<SaneSandbox> m_sandbox;
};

void TestSetParamForm::freshForm()
{
    // The text slots must not be offered to the by-name pass.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("connectSlotsByName")));
    SetParam dialog;

    auto *tabs = child<QTabWidget>(&dialog, "tabWidget");
    QStringList titles;
    for (int i = 0; i < tabs->count(); ++i)
        titles << tabs->tabText(i);
    // Comparing the whole list fixes the order as well as the texts. Other tests rely on the
    // indexes: 1 is "图像设置", 2 is "预览" and 3 is "存储设置".
    QCOMPARE(titles, QStringList({"基础设置", "图像设置", "预览", "存储设置", "连接设置"}));
    QCOMPARE(tabs->currentIndex(), 0);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("首选项"));
    QCOMPARE(dialog.size(), QSize(469, 715));

    const QList<QPair<const char *, QString>> shown = {
        {"resolution_gengel_slide", "100"},
        {"usertemplate", "Default setting"},
        {"paper_size", "自定义"},
        {"rotate", "无"},
        {"background_processing", "无"},
        {"background_processing_setting", "白色"},
        {"filetype", "jpg"},
        {"dateformat", "yyyyMMdd"},
        {"image_num_length", "4"},
        {"comboBox", "毫米"},
    };
    // The widget name is passed as the failure message, because a bare check in a loop would not
    // tell which row failed.
    for (const auto &[name, text] : shown)
        QVERIFY2(child<QComboBox>(&dialog, name)->currentText() == text, name);
    // The two lists start without rows, which is why confirmChecks() adds the source rows itself
    // before choosing one.
    QCOMPARE(child<QComboBox>(&dialog, "mode")->count(), 0);
    QCOMPARE(child<QComboBox>(&dialog, "source")->count(), 0);
    QCOMPARE(child<QLineEdit>(&dialog, "name_before")->text(), QStringLiteral("IMAGE"));

    // The paper rows are found again by their text, so every character counts.
    auto *paper = child<QComboBox>(&dialog, "paper_size");
    QStringList paperRows;
    for (int i = 0; i < paper->count(); ++i)
        paperRows << paper->itemText(i);
    QCOMPARE(paperRows, QStringList({"自定义", "商务卡片 - 5.4 x 9.0 厘米", "中国商务卡 - 8.0 x 17.0 厘米",
                                     "ISO A4 - 21.0 x 29.7 厘米", "ISO A5 - 14.8 x 21.0 厘米",
                                     "ISO A6 - 10.5 x 14.8 厘米", "信函 - 21.5 x 28.0 厘米",
                                     "ISO B5 - 17.6 x 25.0 厘米", "ISO B6 - 12.5 x 17.6 厘米"}));

    // isEnabled() is also false when a parent is disabled, so this checks whether the user could
    // operate the widget, not which widget was switched off.
    for (const char *name : {"time_delay_widget", "height_2", "tl_x", "width_2", "tl_y", "comboBox",
                             "background_widget", "widget_preview_box", "printerAddressLineEdit"})
        QVERIFY2(!child<QWidget>(&dialog, name)->isEnabled(), name);
    QVERIFY(!child<QWidget>(&dialog, "time_delay_set")->isEnabled());
    QVERIFY(child<QWidget>(&dialog, "fixed_sizesetting")->isEnabled());
    QVERIFY(child<QWidget>(&dialog, "widget_quality")->isEnabled());

    for (const char *name : {"image_date", "image_number", "USB_set"})
        QVERIFY2(child<QAbstractButton>(&dialog, name)->isChecked(), name);
    for (const char *name : {"image_time", "image_number_2", "image_cover", "imprevention", "time_delay_b", "IP_set"})
        QVERIFY2(!child<QAbstractButton>(&dialog, name)->isChecked(), name);

    // The dialog is not shown here, so isVisible() would be false for its children in any case.
    // isHidden() tells whether the widget itself was hidden.
    QVERIFY(child<QWidget>(&dialog, "preview")->isHidden());
    QVERIFY(child<QWidget>(&dialog, "fixed_sizesetting_preview")->isHidden());
    QCOMPARE(child<QLineEdit>(&dialog, "printerAddressLineEdit")->placeholderText(), QStringLiteral("请输入扫描仪IP"));
    auto *folder = child<QLineEdit>(&dialog, "pwd_edit");
    QCOMPARE(folder->text(), m_sandbox->home() + "/vx-scan-image/");
    QCOMPARE(folder->toolTip(), folder->text());
    QVERIFY(folder->isReadOnly());

    auto *gamma = child<QDoubleSpinBox>(&dialog, "gamma_value");
    QCOMPARE(gamma->value(), 1.0);
    // The slider holds hundredths of the gamma value: 1.0 in the box is 100 on the slider.
    QCOMPARE(child<QSlider>(&dialog, "gamma_set")->value(), 100);
    QCOMPARE(child<QSlider>(&dialog, "image_quality_set")->value(), 3);

    auto *prefix = child<QLineEdit>(&dialog, "name_before");
    // The default prefix is cleared first so that the typed characters alone count. Of 31 key
    // presses the last finds the field full, leaving 30.
    prefix->clear();
    QTest::keyClicks(prefix, QString(31, QLatin1Char('x')));
    QCOMPARE(prefix->text().size(), 30);
}

void TestSetParamForm::valueLinks()
{
    SetParam dialog;
    auto *delay = child<QCheckBox>(&dialog, "time_delay_b");
    delay->click();
    QVERIFY(child<QWidget>(&dialog, "time_delay_set")->isEnabled());
    delay->click();
    QVERIFY(!child<QWidget>(&dialog, "time_delay_set")->isEnabled());

    // Both ways for the tone pairs.
    for (const auto &[slider, box] : {std::pair{"brightness", "brightness_val"}, std::pair{"contrast", "contrast_val"}}) {
        // The two directions use different numbers, 37 and then -20, so a link that does nothing
        // cannot pass on a value left by the other step. The negative number also needs both
        // ranges to reach below zero.
        child<QSlider>(&dialog, slider)->setValue(37);
        QCOMPARE(child<QSpinBox>(&dialog, box)->value(), 37);
        child<QSpinBox>(&dialog, box)->setValue(-20);
        QCOMPARE(child<QSlider>(&dialog, slider)->value(), -20);
    }

    // One way only for the delay and the background sensitivity.
    for (const auto &[bar, box] : {std::pair{"time_delay_set", "time_delay_value"},
                                   std::pair{"background_processing_sensitivity",
                                             "background_processing_sensitivity_value"}}) {
        // The bar takes the box to 3; setting the box to 1 must then leave the bar at 3.
        // setValue() works on the read-only delay box too, as read-only stops typing and stepping
        // by the user, not calls from code.
        child<QScrollBar>(&dialog, bar)->setValue(3);
        QCOMPARE(child<QSpinBox>(&dialog, box)->value(), 3);
        child<QSpinBox>(&dialog, box)->setValue(1);
        QCOMPARE(child<QScrollBar>(&dialog, bar)->value(), 3);
    }
    QVERIFY(child<QSpinBox>(&dialog, "time_delay_value")->isReadOnly());

    auto *usb = child<QRadioButton>(&dialog, "USB_set");
    auto *ip = child<QRadioButton>(&dialog, "IP_set");
    ip->click();
    QVERIFY(ip->isChecked() && !usb->isChecked());
    usb->click();
    QVERIFY(usb->isChecked() && !ip->isChecked());
}

void TestSetParamForm::resolutionFollowsRowText()
{
    SetParam dialog;
    auto *combo = child<QComboBox>(&dialog, "resolution_gengel_slide");
    combo->clear();
    combo->addItems({"75*75", "300*300", "400*400", "1200*1200", "12345678901234567890"});
    // The expected texts match the rows above by index. "75*75" gives the part before the star,
    // while "400*400" is expected whole, and the 20 digits without a star are cut to the first 15.
    const QStringList expected = {"75", "300", "400*400", "1200", "123456789012345"};
    // Runs from the last row to the first because filling an empty combo box already selects row
    // 0. Starting there would change nothing and send no index signal; from row 4 downwards each
    // step is a real change.
    for (int row = combo->count() - 1; row >= 0; --row) {
        combo->setCurrentIndex(row);
        QCOMPARE(dialog.getResolution(), expected.at(row));
    }
    // A renamed row is not a new choice.
    combo->setCurrentIndex(1);
    // The current index stays 1 while its text changes, so the resolution taken when the row was
    // chosen, "300", must remain.
    combo->setItemText(1, QStringLiteral("600*600"));
    QCOMPARE(dialog.getResolution(), QStringLiteral("300"));
    // No row at all.
    combo->setCurrentIndex(-1);
    // A null QString equals an empty one in this comparison, so either result passes.
    QCOMPARE(dialog.getResolution(), QString());
}

void TestSetParamForm::widgetReactions()
{
    SetParam dialog;
    auto *tabs = child<QTabWidget>(&dialog, "tabWidget");
    auto *preview = child<QWidget>(&dialog, "preview");
    tabs->setCurrentIndex(2);
    QVERIFY(!preview->isHidden());
    tabs->setCurrentIndex(3);
    QVERIFY(preview->isHidden());

    auto *filetype = child<QComboBox>(&dialog, "filetype");
    // Row 0 is "jpg", as freshForm() shows. Leaving it disables the quality widget and returning
    // enables it again.
    filetype->setCurrentIndex(1);
    QVERIFY(!child<QWidget>(&dialog, "widget_quality")->isEnabled());
    filetype->setCurrentIndex(0);
    QVERIFY(child<QWidget>(&dialog, "widget_quality")->isEnabled());

    auto *background = child<QComboBox>(&dialog, "background_processing");
    background->setCurrentIndex(1);
    QVERIFY(child<QWidget>(&dialog, "background_widget")->isEnabled());
    background->setCurrentIndex(0);
    QVERIFY(!child<QWidget>(&dialog, "background_widget")->isEnabled());

    auto *gammaSlider = child<QSlider>(&dialog, "gamma_set");
    auto *gammaBox = child<QDoubleSpinBox>(&dialog, "gamma_value");
    gammaSlider->setValue(57);
    QCOMPARE(gammaBox->value(), 0.57);
    // 2.26 * 100 is slightly below 226 in floating point, so cutting off the fraction would give
    // 225. The slider must show 226, and the box is read again because a slider at 225 could push
    // it back to 2.25.
    gammaBox->setValue(2.26);
    QCOMPARE(gammaSlider->value(), 226);
    QCOMPARE(gammaBox->value(), 2.26);

    auto *address = child<QLineEdit>(&dialog, "printerAddressLineEdit");
    child<QRadioButton>(&dialog, "IP_set")->click();
    QVERIFY(address->isEnabled());
    child<QRadioButton>(&dialog, "USB_set")->click();
    QVERIFY(!address->isEnabled());
}

void TestSetParamForm::confirmChecks_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("source");
    QTest::addColumn<double>("height");
    QTest::addColumn<double>("width");
    QTest::addColumn<QString>("address"); // empty: USB mode
    QTest::addColumn<QString>("title");   // empty: accepted
    QTest::addColumn<QString>("message");
    // The tab expected in front after a refusal. Accepted rows carry 0 as a filler, because
    // confirmChecks() returns before reading it. The bad addresses expect 0 too, the tab on which
    // the dialog opens.
    QTest::addColumn<int>("tab");

    const QString flat = QStringLiteral("平板");
    const QString feeder = QStringLiteral("自动输稿器");
    const QString zero = QStringLiteral("纸张宽/纸张高不能为0（mm），请重新设置");
    const QString flatMax = QStringLiteral("平板扫描范围最大值为216*297（mm），请重新设置");
    const QString badIp = QStringLiteral("请输入正确格式的IP");

    QTest::newRow("full stop") << "scan.2024" << flat << 297.0 << 210.0 << "" << "提示" << "文件名字不能含有\".\"" << 3;
    // The comma comes first in the name, yet the message must name "~": the order of the forbidden
    // set decides which character is reported, not the position in the prefix.
    QTest::newRow("set order, not name order") << "a,b~" << flat << 297.0 << 210.0 << "" << "提示"
                                                << "文件名字不能含有\"~\"" << 3;
    QTest::newRow("parentheses allowed") << "scan(1)" << flat << 297.0 << 210.0 << "" << "" << "" << 0;
    QTest::newRow("chinese with blank") << "扫描 文件" << flat << 297.0 << 210.0 << "" << "" << "" << 0;
    // Just 0.1 above the flatbed height of 297, while the full stop row and others use exactly
    // 297.0. The feeder row below passes with 355.6, so the limit depends on the source.
    QTest::newRow("flatbed too high") << "IMAGE" << flat << 297.1 << 210.0 << "" << "提示" << flatMax << 1;
    QTest::newRow("feeder may be higher") << "IMAGE" << feeder << 355.6 << 216.0 << "" << "" << "" << 0;
    QTest::newRow("no width") << "IMAGE" << feeder << 100.0 << 0.0 << "" << "提示" << zero << 1;
    QTest::newRow("no height") << "IMAGE" << feeder << 0.0 << 100.0 << "" << "提示" << zero << 1;
    QTest::newRow("address") << "IMAGE" << flat << 297.0 << 210.0 << "192.168.1.254" << "" << "" << 0;
    QTest::newRow("leading zeros") << "IMAGE" << flat << 297.0 << 210.0 << "010.0.0.1" << "" << "" << 0;
    // The last group is accepted at 254 in the "address" row and refused at 255 here.
    QTest::newRow("broadcast") << "IMAGE" << flat << 297.0 << 210.0 << "192.168.1.255" << "错误" << badIp << 0;
    QTest::newRow("three groups") << "IMAGE" << flat << 297.0 << 210.0 << "192.168.1" << "错误" << badIp << 0;
    QTest::newRow("group over 255") << "IMAGE" << flat << 297.0 << 210.0 << "256.1.1.1" << "错误" << badIp << 0;
    QTest::newRow("trailing blank") << "IMAGE" << flat << 297.0 << 210.0 << "192.168.1.20 " << "错误" << badIp << 0;
    // Both the prefix and the address are wrong. The prefix message alone is expected, which fixes
    // the order of the checks.
    QTest::newRow("prefix before address") << "a.b" << flat << 297.0 << 210.0 << "1.2.3" << "提示"
                                           << "文件名字不能含有\".\"" << 3;
}

void TestSetParamForm::confirmChecks()
{
    QFETCH(QString, prefix);
    QFETCH(QString, source);
    QFETCH(double, height);
    QFETCH(double, width);
    QFETCH(QString, address);
    QFETCH(QString, title);
    QFETCH(QString, message);
    QFETCH(int, tab);

    SetParam dialog;
    // Needed for the checks at the end: a window that was never shown counts as hidden, so
    // acceptance would seem to succeed and a refusal could not find the dialog visible.
    dialog.show();
    child<QLineEdit>(&dialog, "name_before")->setText(prefix);
    auto *sources = child<QComboBox>(&dialog, "source");
    sources->addItems({"平板", "自动输稿器"});
    sources->setCurrentText(source);
    // The range is widened before the values are set, since a spin box clamps to its range and
    // 355.6 would otherwise be at risk. br_x takes the width and br_y the height.
    for (const char *name : {"br_x", "br_y"})
        child<QDoubleSpinBox>(&dialog, name)->setRange(0, 356);
    child<QDoubleSpinBox>(&dialog, "br_x")->setValue(width);
    child<QDoubleSpinBox>(&dialog, "br_y")->setValue(height);
    if (!address.isEmpty()) {
        child<QRadioButton>(&dialog, "IP_set")->click();
        child<QLineEdit>(&dialog, "printerAddressLineEdit")->setText(address);
    }

    // Created before the click so that it is in place when a message opens; its record is read
    // after click() has returned.
    ModalAnswerer answerer;
    child<QPushButton>(&dialog, "sure")->click();

    if (title.isEmpty()) {
        QVERIFY(answerer.seen().isEmpty());
        QVERIFY(dialog.isHidden());
        return;
    }
    // Exactly one message means the checks stop at the first failure.
    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(answerer.seen().at(0).title, title);
    QCOMPARE(answerer.seen().at(0).text, message);
    QVERIFY(dialog.isVisible());
    QCOMPARE(child<QTabWidget>(&dialog, "tabWidget")->currentIndex(), tab);
}

void TestSetParamForm::logButton()
{
    SetParam dialog;
    auto *button = child<QPushButton>(&dialog, "showlog");
    {
        // A separate answerer in each block starts with an empty record, so both counts are 1. The
        // dialog stays the same, which shows that the log is looked for at the press and not just
        // once at construction.
        ModalAnswerer answerer;
        button->click();
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen().at(0).title, QStringLiteral("提示"));
        QCOMPARE(answerer.seen().at(0).text, QStringLiteral("没有可查看的日志"));
    }
    QFile log(m_sandbox->userLogFile());
    QVERIFY(log.open(QIODevice::WriteOnly));
    log.write("line\n");
    // Closing flushes the buffered line to disk before the button makes the dialog look at the
    // file.
    log.close();
    {
        ModalAnswerer answerer;
        button->click();
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen().at(0).title, QStringLiteral("日志管理"));
    }
}

void TestSetParamForm::frameFollowsSize()
{
    const QRgb frame = qRgb(216, 216, 216);
    MyWidget panel;
    // The second size is given to the same panel, so a frame kept from the first would miss the
    // new edges. For 100 x 50 the points are (0,25), (99,25), (50,0) and (50,49).
    for (const QSize size : {QSize(100, 50), QSize(160, 80)}) {
        panel.resize(size);
        // grab() renders the panel without showing it. The pixel positions match widget positions
        // at a device pixel ratio of 1.
        const QImage image = panel.grab().toImage();
        const int w = size.width(), h = size.height();
        for (const QPoint p : {QPoint(0, h / 2), QPoint(w - 1, h / 2), QPoint(w / 2, 0), QPoint(w / 2, h - 1)})
            QCOMPARE(image.pixel(p), frame);
        // The centre must differ, or a panel filled with the frame colour would pass.
        QVERIFY(image.pixel(w / 2, h / 2) != frame);
    }
}

QTEST_MAIN(TestSetParamForm)
#include "tst_setparamform.moc"
