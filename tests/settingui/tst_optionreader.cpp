// Binding a device adapts the form to its option descriptors: the source
// list, paper rows, ranges and current values, inactive options, the
// information text and the long-paper limits; binding again gives the same
// rows; hostile descriptors are skipped.

#include "fakedevicefixture.h"

#include <QAbstractSlider>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QRadioButton>
#include <QTextEdit>
#include <QtTest>

namespace {

// The inline scenarios start with this line and append option lines straight to it, so its
// trailing newline must stay. The demo scenario is read from a file and does not use it.
const QByteArray kHead("device dev | Pellion | PS-286 | sheetfed scanner\n");

// Returns the texts in row order, so a comparison with the result checks order and count as well
// as content. The combo is dereferenced at once and must not be null.
QStringList items(QComboBox *combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

// Describes a scan area from zero to the given maxima, in millimetres. The limits are passed as
// text so that a value such as "355.6" enters the scenario exactly as written. Both current values
// are 100, so a row's maxima should not be below that.
QByteArray area(const char *width, const char *height)
{
    return option("br-x", "FIXED", 4, "", QByteArray("range:0,") + width + ",0", "100")
           + option("br-y", "FIXED", 4, "", QByteArray("range:0,") + height + ",0", "100");
}

// The position in this list is the row number used in paperRows_data(): 0 is the custom size, 9
// the maximum area, and the fixed sizes lie between. Reordering it or inserting a row changes what
// those numbers mean.
const QStringList kPaperRows = {
    "自定义尺寸", "US Legal - 8.5 x 14 英寸", "US Letter - 8.5 x 11 英寸", "ISO A3 - 29.7 x 42.0 厘米",
    "ISO A4 - 21.0 x 29.7 厘米", "ISO A5 - 14.8 x 21.0 厘米", "ISO A6 - 10.5 x 14.8 厘米",
    "JIS B4 - 25.7 x 36.4 厘米", "JIS B5 - 18.2 x 25.7 厘米", "最大扫描范围"};

} // namespace

// Qt Test runs the private slots in declaration order and calls a test once for every row of its
// _data() partner. The tests share one fixture: they bind a scenario, then compare the dialog's
// widgets or the recorded device calls with the row.
class TestOptionReader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void sources_data();
    void sources();
    void paperRows_data();
    void paperRows();
    void widgetValues_data();
    void widgetValues();
    void informationText_data();
    void informationText();
    void longPaperLimits_data();
    void longPaperLimits();
    void bindingTwiceGivesTheSameRows();
    void hostileDescriptors_data();
    void hostileDescriptors();

private:
    QString infoTail();

    // Owned here: created in initTestCase() and deleted in cleanupTestCase(). It outlives single
    // rows, so a test has to bind its own scenario before it looks at a widget.
    FakeDeviceFixture *m_scanner = nullptr;
};

void TestOptionReader::initTestCase()
{
    m_scanner = new FakeDeviceFixture;
}

void TestOptionReader::cleanupTestCase()
{
    delete m_scanner;
}

// The information text after the system part.
QString TestOptionReader::infoTail()
{
    return afterSystemText(m_scanner->widget<QTextEdit>("scanner_info")->toPlainText());
}

// The rows cover how device source names become combo rows: the three ADF names collapse into one
// feeder row, and the automatic choice changes the order.
void TestOptionReader::sources_data()
{
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("counters"); // the lines setScannerInfo shows for the kind of scanner
    // Whether "set source Flatbed" must be among the recorded calls.
    QTest::addColumn<bool>("leftOnFlatbed");

    const QString flatbed = QStringLiteral("平台扫描次数：0\n");
    const QString feeder = QStringLiteral("自动分纸滚轮/垫片次数：0\n自动进纸滚轮次数：0\n");
    // Flatbed comes first and is the current row, so only the flatbed counter is expected although
    // the device also has a feeder.
    QTest::newRow("flatbed and feeder") << QByteArray("Flatbed,ADF Front,ADF Back,ADF Duplex")
                                        << QStringList{"平板", "文档进纸器"} << flatbed << false;
    QTest::newRow("feeder only") << QByteArray("ADF Front,ADF Back,ADF Duplex") << QStringList{"文档进纸器"}
                                 << feeder << false;
    // The device names Flatbed first, yet the feeder row is expected on top and the automatic
    // choice last. Both kinds of counter appear here, feeder lines before the flatbed line.
    QTest::newRow("automatic choice") << QByteArray("Flatbed,automatic,ADF Front")
                                      << QStringList{"文档进纸器", "平板", "自动选择纸张来源"} << feeder + flatbed
                                      << true;
    // "ADF Back" alone yields no row, so the combo stays empty, its index is -1 and no counter
    // line is shown.
    QTest::newRow("nothing known") << QByteArray("ADF Back") << QStringList() << QString() << false;
}

void TestOptionReader::sources()
{
    QFETCH(QByteArray, list);
    QFETCH(QStringList, rows);
    QFETCH(QString, counters);
    QFETCH(bool, leftOnFlatbed);

    const QByteArray first = list.left(list.indexOf(','));
    // The current value is the list's first entry, for example Flatbed in "Flatbed,ADF Front,ADF
    // Back,ADF Duplex". The rule cuts the height's maximum from 355.6 to 297 while the source is
    // Flatbed, so the two sources differ in length.
    QCOMPARE(m_scanner->bind(kHead + option("source", "STRING", 32, "", "list:" + list, first)
                             + option("br-y", "FIXED", 4, "", "range:0,355.6,0", "297")
                             + "range_when br-y | source=Flatbed | 0,297,0\n"),
             1);
    QComboBox *source = m_scanner->widget<QComboBox>("source");
    QCOMPARE(items(source), rows);
    QCOMPARE(source->currentIndex(), rows.isEmpty() ? -1 : 0);
    QCOMPARE(m_scanner->newCalls().contains(QStringLiteral("set source Flatbed")), leftOnFlatbed);
    // Called directly here, whereas informationText() reads the text as bind() left it.
    m_scanner->dialog->setScannerInfo();
    QCOMPARE(infoTail(), counters);
}

void TestOptionReader::paperRows_data()
{
    QTest::addColumn<QByteArray>("width");
    QTest::addColumn<QByteArray>("height");
    // Positions in kPaperRows, in the order the combo must show them.
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<bool>("landscape");

    // 215.9 x 355.6 mm is exactly 8.5 x 14 inches, and Legal (row 1) is still left out. Letter is
    // just as wide but shorter, and keeps row 2.
    QTest::newRow("limits are strict") << QByteArray("215.9") << QByteArray("355.6") << QList<int>{0, 2, 4, 5, 6, 8, 9}
                                       << false;
    // A fraction of a millimetre more in both directions is enough to bring Legal in; B4, 257 mm
    // wide, still does not fit.
    QTest::newRow("legal") << QByteArray("216") << QByteArray("356") << QList<int>{0, 1, 2, 4, 5, 6, 8, 9} << false;
    // 297 x 420 is exactly A3, so row 3 is missing by the same strict comparison, while B4 at 257
    // x 364 fits.
    QTest::newRow("B4, no A3") << QByteArray("297") << QByteArray("420") << QList<int>{0, 1, 2, 4, 5, 6, 7, 8, 9}
                               << false;
    // Larger than A3 both ways, so all ten rows appear, and this is the one case that expects the
    // landscape button to be checked.
    QTest::newRow("A3 device turns to landscape") << QByteArray("304.8") << QByteArray("431.8")
                                                  << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9} << true;
}

void TestOptionReader::paperRows()
{
    QFETCH(QByteArray, width);
    QFETCH(QByteArray, height);
    QFETCH(QList<int>, rows);
    QFETCH(bool, landscape);

    QCOMPARE(m_scanner->bind(kHead + area(width, height)), 1);
    QStringList expected;
    for (int row : rows)
        expected << kPaperRows.at(row);
    QComboBox *paper = m_scanner->widget<QComboBox>("scanrange_setting");
    QCOMPARE(items(paper), expected);
    // The preview's combo must carry the same rows as the settings combo.
    QCOMPARE(items(m_scanner->widget<QComboBox>("preview_scanrange")), expected);
    QCOMPARE(m_scanner->widget<QRadioButton>("horizontal_range")->isChecked(), landscape);
    // A4 is chosen; turning a large device's fields to landscape makes the size custom.
    QCOMPARE(paper->currentText(), landscape ? kPaperRows.at(0) : kPaperRows.at(4));
    // A4's 210 x 297 is swapped to 297 wide and 210 high. The fields keep A4's dimensions even
    // though the paper row now reads custom.
    if (landscape) {
        QCOMPARE(m_scanner->widget<QDoubleSpinBox>("br_x")->value(), 297.0);
        QCOMPARE(m_scanner->widget<QDoubleSpinBox>("br_y")->value(), 210.0);
    }
}

// Each row binds one or two options and looks at a single widget. Between them they fix how names
// and values are matched, which range ends are taken over and what an inactive option hides.
void TestOptionReader::widgetValues_data()
{
    QTest::addColumn<QByteArray>("options");
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QString>("property"); // a property, or "items", or "hidden"
    QTest::addColumn<QVariant>("expected");

    // Document, Photo and Normal stand at 0, 1 and 2, which are the indexes expected below.
    const QByteArray grayList = "list:Document,Photo,Normal";
    QTest::newRow("grey type, other spelling, any case")
        << option("gray-doc-type", "STRING", 32, "", grayList, "photo") << "gray_doc_type" << "currentIndex"
        << QVariant(1);
    QTest::newRow("grey type") << option("gray_doc_type", "STRING", 32, "", grayList, "Normal") << "gray_doc_type"
                               << "currentIndex" << QVariant(2);
    // Only the case differs from the listed "Diffusion", so the value is not matched and the index
    // stays 0. The next row has the exact spelling and gets index 2.
    QTest::newRow("binarization matches exactly")
        << option("binarization", "STRING", 32, "", "list:Dynamic Threshold,Fixed Processing,Diffusion", "diffusion")
        << "binarization" << "currentIndex" << QVariant(0);
    QTest::newRow("binarization") << option("binarization", "STRING", 32, "",
                                            "list:Dynamic Threshold,Fixed Processing,Diffusion", "Diffusion")
                                  << "binarization" << "currentIndex" << QVariant(2);
    // The current value "180" is not among the two listed entries, so the combo has no row for it
    // and stays at 0.
    QTest::newRow("only as many entries as the device lists")
        << option("rotate", "STRING", 32, "", "list:None,90", "180") << "rotate" << "currentIndex" << QVariant(0);
    QTest::newRow("cache mode, any case") << option("cachemode", "STRING", 16, "",
                                                    "list:None,Page Number,Memory Size", "memory size")
                                          << "cachemode" << "currentIndex" << QVariant(2);
    QTest::newRow("brightness") << option("brightness", "INT", 4, "", "range:-100,100,1", "37") << "brightness_set"
                                << "value" << QVariant(37);
    // An INT word takes four bytes, so a size of 8 makes this an array of two. The value must stay
    // 0 instead of taking the first 37.
    QTest::newRow("brightness of two words is not read")
        << option("brightness", "INT", 8, "", "range:-100,100,1", "37,37") << "brightness_set" << "value"
        << QVariant(0);
    QTest::newRow("multifeed switch") << option("ultrasonic", "STRING", 16, "", "list:Enable,Disable", "Enable")
                                      << "ultrasonic" << "checked" << QVariant(true);
    QTest::newRow("power saving, any case") << option("powersaving", "STRING", 16, "", "list:Enable,Disable", "disable")
                                            << "powersaving" << "checked" << QVariant(false);
    QTest::newRow("cache size range") << option("cachemode-value", "INT", 4, "", "range:64,1024,1", "256")
                                      << "cachemode_value" << "maximum" << QVariant(1024);
    // The device's range starts at 5, but the field's minimum is expected to be 1.
    QTest::newRow("power-off time starts at 1") << option("poweroff-time", "INT", 4, "", "range:5,600,1", "240")
                                                << "poweroff_time" << "minimum" << QVariant(1);
    // An entry without a known translation keeps its row with an empty text, so row numbers still
    // agree with positions in the device's list.
    QTest::newRow("background settings")
        << option("background-processing-setting", "STRING", 16, "", "list:Auto,MOIRE,Other", "Auto")
        << "background_processing_setting" << "items" << QVariant(QStringList{"自动", "网纹", ""});
    // The mere presence of this option gives the crop combo its third row; the option's current
    // value is 0.
    QTest::newRow("flatbed multi-crop") << option("flatbed-multi-crop", "BOOL", 4, "", "none", "0")
                                        << "autocropdeskew" << "items"
                                        << QVariant(QStringList{"固定尺寸", "原稿尺寸", "自动多张图像-平台"});
    // The inactive switch hides the whole group although the time option beside it is active. In
    // the next row only the time is inactive, and the check is on its own widget.
    QTest::newRow("inactive prefeed") << option("prefeed", "BOOL", 4, "INACTIVE", "none", "0") + option(
                                             "prefeed-time", "FIXED", 4, "", "range:0,5,0", "1")
                                      << "groupBox_prefeed" << "hidden" << QVariant(true);
    QTest::newRow("inactive prefeed time") << option("prefeed-time", "FIXED", 4, "INACTIVE", "range:0,5,0", "1")
                                           << "prefeed_widget" << "hidden" << QVariant(true);
    QTest::newRow("inactive long paper") << option("long-paper-scan", "BOOL", 4, "INACTIVE", "none", "0")
                                         << "long_paper_scan" << "hidden" << QVariant(true);
    QTest::newRow("inactive eject side") << option("eject-paper-opposite-side", "BOOL", 4, "INACTIVE", "none", "0")
                                         << "eject_paper_groupBox" << "hidden" << QVariant(true);
}

void TestOptionReader::widgetValues()
{
    QFETCH(QByteArray, options);
    QFETCH(QString, widget);
    QFETCH(QString, property);
    QFETCH(QVariant, expected);

    QCOMPARE(m_scanner->bind(kHead + options), 1);
    QWidget *w = child<QWidget>(m_scanner->dialog.get(), widget.toLatin1().constData());
    QVariant actual;
    // isHidden() is true only for a widget that was itself hidden, so the check does not depend on
    // the dialog being on screen, as isVisible() would.
    if (property == QLatin1String("items"))
        actual = items(qobject_cast<QComboBox *>(w));
    else if (property == QLatin1String("hidden"))
        actual = w->isHidden();
    else
        actual = w->property(property.toLatin1().constData());
    // property() returns an invalid QVariant for a name the widget does not have, so a misspelt
    // property fails here instead of passing unnoticed.
    QCOMPARE(actual, expected);
}

void TestOptionReader::informationText_data()
{
    QTest::addColumn<QByteArray>("options");
    QTest::addColumn<QString>("tail");

    // "1234:abcd" is split at the colon into 0x1234 and 0xabcd. The model "X" is the second
    // argument that informationText() gives to bind().
    QTest::newRow("serial, identification and counters")
        << option("serial-number", "STRING", 32, "SOFT_DETECT", "none", "SN1")
               + option("device-info", "STRING", 32, "SOFT_DETECT", "none", "1234:abcd")
               + option("padscan-count", "INT", 4, "SOFT_DETECT", "none", "1520")
               + option("roller-count", "INT", 4, "SOFT_DETECT", "none", "3040")
        << QStringLiteral("扫描仪型号:  X\n序列号:  SN1\n"
                          "VID/PID   :    0x1234/0xabcd\n自动分纸滚轮/垫片次数：1520\n自动进纸滚轮次数：3040\n");
    // Without a colon there is nothing to split, so the VID/PID line is dropped, and the inactive
    // counter is dropped too. With no serial number the model line is also absent, which leaves
    // the tail empty.
    QTest::newRow("identification without a colon, inactive counter")
        << option("device-info", "STRING", 32, "SOFT_DETECT", "none", "12345678")
               + option("padscan-count", "INT", 4, "SOFT_DETECT|INACTIVE", "none", "1520")
        << QString();
}

void TestOptionReader::informationText()
{
    QFETCH(QByteArray, options);
    QFETCH(QString, tail);
    QCOMPARE(m_scanner->bind(kHead + options, "X"), 1);
    QCOMPARE(infoTail(), tail);
}

// Two rules change the height's maximum, one for long paper and one for the flatbed. The rows vary
// the order of the rules, the source the device is found on and the state of the switch, and list
// the calls that measuring both maxima must make.
void TestOptionReader::longPaperLimits_data()
{
    QTest::addColumn<QByteArray>("scenario");
    QTest::addColumn<QStringList>("sets"); // of the source and the long-paper switch
    // Expected maximum of the height field with the long-paper box ticked; the next column is the
    // one with it cleared.
    QTest::addColumn<double>("on");
    QTest::addColumn<double>("off");

    const QByteArray longRule("range_when br-y | long-paper-scan=1 | 0,5588,0\n");
    const QByteArray flatbedRule("range_when br-y | source=Flatbed | 0,297,0\n");
    // Builds a device of 215.9 x 355.6 mm. An empty source list leaves the source option out
    // altogether, so such a device has nothing to switch.
    const auto device = [](const char *longPaper, const QByteArray &sources, const char *current) {
        QByteArray lines = kHead + option("long-paper-scan", "BOOL", 4, "", "none", longPaper);
        if (!sources.isEmpty())
            lines += option("source", "STRING", 32, "", "list:" + sources, current);
        return lines + area("215.9", "355.6");
    };
    // The switch is turned on and then off, so that the height's range can be read in both states.
    const QStringList measure{"set long-paper-scan 1", "set long-paper-scan 0"};
    // Measuring for a device that stands on the flatbed: go to the feeder, measure there, then put
    // the flatbed back.
    const QStringList onFeeder = QStringList{"set source ADF Front"} + measure + QStringList{"set source Flatbed"};

    QTest::newRow("found off") << device("0", "", "") + longRule << measure << 5588.0 << 355.6;
    // Measuring ends with the switch off, so a device found with it on needs a third call to get
    // its state back.
    QTest::newRow("found on, left on") << device("1", "", "") + longRule
                                       << measure + QStringList{"set long-paper-scan 1"} << 5588.0 << 355.6;
    // The flatbed is shorter and long paper is the feeder's: both maxima
    // are the feeder's, whatever source the device was left on.
    QTest::newRow("automatic source") << device("0", "Automatic,Flatbed,ADF Front", "ADF Front") + longRule
                                             + flatbedRule
                                      << QStringList{"set source Flatbed"} + onFeeder << 5588.0 << 355.6;
    QTest::newRow("automatic source, flatbed rule first")
        << device("0", "Automatic,Flatbed,ADF Front", "ADF Front") + flatbedRule + longRule
        << QStringList{"set source Flatbed"} + onFeeder << 5588.0 << 355.6;
    QTest::newRow("found on the flatbed") << device("0", "Flatbed,ADF Front", "Flatbed") + flatbedRule + longRule
                                          << onFeeder << 5588.0 << 355.6;
    // The device already stands on the feeder, so no source call is expected before or after
    // measuring.
    QTest::newRow("found on the feeder") << device("0", "Flatbed,ADF Front", "ADF Front") + flatbedRule + longRule
                                         << measure << 5588.0 << 355.6;
    // With no feeder to move to, measuring happens on the flatbed. The flatbed rule is listed
    // first and holds in both states, so both maxima are 297.
    QTest::newRow("no feeder") << device("0", "Flatbed", "Flatbed") + flatbedRule + longRule << measure << 297.0
                               << 297.0;

    // The path comes from a macro set by the build. The file holds a complete scenario, so kHead
    // is not put in front of it.
    QFile demo(QStringLiteral(PELLION_SCENARIO));
    QVERIFY(demo.open(QIODevice::ReadOnly));
    QTest::newRow("demo scanner") << demo.readAll() << QStringList{"set source Flatbed"} + onFeeder << 5588.0
                                  << 355.6;
}

void TestOptionReader::longPaperLimits()
{
    QFETCH(QByteArray, scenario);
    QFETCH(QStringList, sets);
    QFETCH(double, on);
    QFETCH(double, off);
    QCOMPARE(m_scanner->bind(scenario), 1);
    QStringList seen;
    // Gathered before the box is toggled below, so that calls caused by the toggling cannot mix
    // with those made while binding. Calls for other options are filtered out.
    for (const QString &call : m_scanner->newCalls())
        if (call.startsWith(QLatin1String("set long-paper-scan")) || call.startsWith(QLatin1String("set source")))
            seen << call;

    // The limits measured then are the height's maxima with the box on and off.
    QCheckBox *longPaper = m_scanner->widget<QCheckBox>("long_paper_scan");
    QDoubleSpinBox *height = m_scanner->widget<QDoubleSpinBox>("br_y");
    // A button emits toggled() only when its state changes. Clearing it first makes the next line
    // a real change even if binding left the box ticked.
    longPaper->setChecked(false);
    longPaper->setChecked(true);
    // Compared in whole tenths of a millimetre, since 355.6 may not survive the conversions
    // exactly: both sides become 3556.
    QCOMPARE(qRound(height->maximum() * 10), qRound(on * 10));
    longPaper->setChecked(false);
    QCOMPARE(qRound(height->maximum() * 10), qRound(off * 10));
    QCOMPARE(seen, sets);
}

void TestOptionReader::bindingTwiceGivesTheSameRows()
{
    QFile demo(QStringLiteral(PELLION_SCENARIO));
    QVERIFY(demo.open(QIODevice::ReadOnly));
    QCOMPARE(m_scanner->bind(demo.readAll()), 1);

    // Combos whose rows come from code while binding, so rows appended without clearing would show
    // up here as duplicates.
    const char *const combos[] = {"source", "scanrange_setting", "preview_scanrange", "autocropdeskew",
                                  "background_processing_setting"};
    QList<QStringList> first;
    for (const char *name : combos)
        first << items(m_scanner->widget<QComboBox>(name));
    const QString info = m_scanner->widget<QTextEdit>("scanner_info")->toPlainText();
    // Makes sure the first binding really filled the source combo; otherwise two empty lists would
    // compare equal below and prove nothing.
    QCOMPARE(first.at(0).size(), 3);

    // Binds the same scenario again. If old rows were kept, the source combo would now hold six
    // entries instead of three.
    QCOMPARE(m_scanner->rebind(), 1);
    for (int i = 0; i < int(std::size(combos)); ++i)
        QCOMPARE(items(m_scanner->widget<QComboBox>(combos[i])), first.at(i));
    QCOMPARE(m_scanner->widget<QTextEdit>("scanner_info")->toPlainText(), info);
}

// Each descriptor has a missing constraint, one of the wrong kind, or an unexpected type or size.
// Binding must still return 1 and leave the widget in a defined state.
void TestOptionReader::hostileDescriptors_data()
{
    QTest::addColumn<QByteArray>("options");
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QStringList>("rows"); // of a combo, or the information tail for "info"

    QTest::newRow("source without a list") << option("source", "STRING", 32, "", "nulllist", "Flatbed") << "source"
                                           << QStringList();
    // The option is a string but its constraint is a list of numbers; reading those as string
    // pointers would be invalid, so no row may appear.
    QTest::newRow("source with a word list") << option("source", "STRING", 32, "", "words:1,2,3", "Flatbed")
                                             << "source" << QStringList();
    QTest::newRow("source with a range") << option("source", "STRING", 32, "", "range:0,1,0", "Flatbed") << "source"
                                         << QStringList();
    QTest::newRow("background settings without a list")
        << option("background-processing-setting", "STRING", 16, "", "nulllist", "Auto")
        << "background_processing_setting" << QStringList();
    // Neither direction offers a usable range, and the rows expected are the same seven as for a
    // 215.9 x 355.6 area. The remaining options only have to be read without harm; their widgets
    // are not compared.
    QTest::newRow("area without ranges")
        << option("br-x", "FIXED", 4, "", "nullrange", "100") + option("br-y", "FIXED", 4, "", "list:a,b", "100")
               + option("tl-x", "FIXED", 4, "", "nullwords", "0") + option("cachemode-value", "INT", 4, "", "nullrange", "1")
               + option("poweroff-time", "INT", 4, "", "nullrange", "1")
               + option("background-processing-sensitivity", "INT", 4, "", "nullrange", "1")
        << "preview_scanrange" << QStringList{"自定义尺寸", "US Letter - 8.5 x 11 英寸", "ISO A4 - 21.0 x 29.7 厘米",
                                              "ISO A5 - 14.8 x 21.0 厘米", "ISO A6 - 10.5 x 14.8 厘米",
                                              "JIS B5 - 18.2 x 25.7 厘米", "最大扫描范围"};
    // Unlike the source combo, this one keeps its three entries when the device gives no list.
    QTest::newRow("grey type with a null list")
        << option("gray_doc_type", "STRING", 32, "", "nulllist", "Photo") << "gray_doc_type"
        << QStringList{"文本", "图片", "普通"};
    // Read whole into a buffer of its own size: no 64-byte limit, always ended.
    const QByteArray serial(150, 's');
    // 150 characters in an option of 200 bytes must come out complete. bind() gets no second
    // argument here, and the model shown is "dev", the name in kHead.
    QTest::newRow("long serial number") << option("serial-number", "STRING", 200, "SOFT_DETECT", "none", serial)
                                        << "info"
                                        << QStringList{QStringLiteral("扫描仪型号:  dev\n序列号:  ") + serial + "\n"};
    // A serial number of type INT is ignored, and the model line goes with it. The expectation is
    // a list holding one empty string, not an empty list, to match how the tail is wrapped below.
    QTest::newRow("serial number that is a number") << option("serial-number", "INT", 4, "SOFT_DETECT", "none", "7")
                                                    << "info" << QStringList{QString()};
}

void TestOptionReader::hostileDescriptors()
{
    QFETCH(QByteArray, options);
    QFETCH(QString, widget);
    QFETCH(QStringList, rows);
    QCOMPARE(m_scanner->bind(kHead + options), 1);
    // "info" is not a widget name: it selects the information text, wrapped in a one-entry list so
    // that it can share the rows column with the combos.
    if (widget == QLatin1String("info"))
        QCOMPARE(QStringList{infoTail()}, rows);
    else
        QCOMPARE(items(child<QComboBox>(m_scanner->dialog.get(), widget.toLatin1().constData())), rows);
}

// Creates the QApplication that widgets need before running the tests. The class is declared in a
// .cpp file, so its moc output has to be included after it.
QTEST_MAIN(TestOptionReader)
#include "tst_optionreader.moc"
