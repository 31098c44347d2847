// Table tests of the tab rules that are arithmetic on plain values.
#include "tabrules_image.h"
#include "tabrules_paper.h"
#include "tabrules_preview.h"
#include "tabrules_resolution.h"
#include "tabrules_sides.h"

#include <QtTest>

using namespace tabrules;

// Feeds plain values to the rules behind the image, paper, preview and resolution tabs and
// compares the results with tables. Each rule has a _data slot that Qt Test runs first, then a
// test slot that fetches the inputs and passes the result to QTEST, which looks up the expected
// column by name. No dialog is built, and the rows share no state. The enums used as table columns
// are declared as metatypes so that cells can hold them.
Q_DECLARE_METATYPE(tabrules::CropRowChange)
Q_DECLARE_METATYPE(tabrules::CustomRowEdit)
Q_DECLARE_METATYPE(tabrules::Toggle)

class TestTabRules : public QObject
{
    Q_OBJECT
private slots:
    void sideClick_data();
    void sideClick();
    void flatbed_data();
    void flatbed();
    void cropRows_data();
    void cropRows();
    void paperPlacement_data();
    void paperPlacement();
    void previewPaper_data();
    void previewPaper();
    void selection_data();
    void selection();
    void customDpi_data();
    void customDpi();
    void customRow_data();
    void customRow();
};

void TestTabRules::sideClick_data()
{
    // One bit for each image type, with bit number equal to the id: front black and white 1, grey
    // 2, colour 4, then the rear ones 8, 16 and 32. So 36 is colour on both sides.
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("id");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<bool>("autoSource");
    QTest::addColumn<int>("expectBits");
    QTest::addColumn<int>("expectImage");

    // Unchecking the only type would leave nothing to scan, so 4 stays 4. Image -1 means that no
    // image button is selected by the click.
    QTest::newRow("last type undone") << 4 << 2 << false << false << 4 << -1;
    QTest::newRow("rear colour joins") << 4 << 5 << true << false << 36 << 5;
    // While both sides are in use they carry the same types: grey on the front adds 2 and also 16
    // for the rear, so 36 becomes 54.
    QTest::newRow("front grey copied to rear") << 36 << 1 << true << false << 54 << 1;
    // Taking rear colour away from 54 removes 32 and its front partner 4, which leaves 18, grey on
    // both sides.
    QTest::newRow("rear colour off takes front") << 54 << 5 << false << false << 18 << -1;
    // Unchecking the last front type drops the front side with the feeder, 36 to 32. With the
    // automatic source the front must stay, so 36 is unchanged.
    QTest::newRow("front off, feeder") << 36 << 2 << false << false << 32 << -1;
    QTest::newRow("front off, automatic") << 36 << 2 << false << true << 36 << -1;
    // The front was empty and the rear held colour. The new front type joins the rear's and both
    // sides get the union, 1 + 4 + 8 + 32 = 45.
    QTest::newRow("front bw onto rear only") << 32 << 0 << true << false << 45 << 0;
    QTest::newRow("rear bw onto both colour") << 36 << 3 << true << false << 45 << 3;
    QTest::newRow("union of the sets") << 4 << 4 << true << false << 54 << 4;
    // The rear may be dropped even with the automatic source; only the front is held there.
    QTest::newRow("rear side off") << 36 << 5 << false << true << 4 << -1;
}

void TestTabRules::sideClick()
{
    QFETCH(int, bits);
    QFETCH(int, id);
    QFETCH(bool, checked);
    QFETCH(bool, autoSource);
    const SideClick r = applySideClick(std::uint8_t(bits), id, checked, autoSource);
    QTEST(int(r.bits), "expectBits");
    QTEST(r.imageButton, "expectImage");
}

void TestTabRules::flatbed_data()
{
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("expect");
    // The flatbed has one side, so the rear bits go and 45 becomes 5. If only the rear had types,
    // they move to the front: 32 becomes 4.
    QTest::newRow("both colour and bw") << 45 << 5;
    QTest::newRow("rear only") << 32 << 4;
    // 128 is detection on the rear and is dropped, while 64, detection on the front, is kept. In
    // the last row 64 + 32 gives 64 + 4 = 68.
    QTest::newRow("rear detection dropped") << 128 + 36 << 4;
    QTest::newRow("front detection kept") << 64 + 4 << 68;
    QTest::newRow("front detection, rear types only") << 64 + 32 << 68;
}

void TestTabRules::flatbed()
{
    QFETCH(int, bits);
    QTEST(int(flatbedBits(std::uint8_t(bits))), "expect");
}

void TestTabRules::cropRows_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("offered");
    QTest::addColumn<int>("rows");
    QTest::addColumn<CropRowChange>("expect");
    // The multi-crop entry is the third row, so it is added only when exactly two rows are
    // present. Three rows mean it is already there, and a single row is left alone.
    QTest::newRow("flatbed adds") << sourceFlatbedText() << true << 2 << CropRowChange::AppendMultiCrop;
    QTest::newRow("automatic adds") << sourceAutomaticText() << true << 2 << CropRowChange::AppendMultiCrop;
    QTest::newRow("already there") << sourceFlatbedText() << true << 3 << CropRowChange::None;
    QTest::newRow("only the fixed row") << sourceFlatbedText() << true << 1 << CropRowChange::None;
    QTest::newRow("feeder drops") << sourceFeederText() << true << 3 << CropRowChange::DropMultiCrop;
    QTest::newRow("not offered drops") << sourceFlatbedText() << false << 3 << CropRowChange::DropMultiCrop;
    // The source is recognised by its exact text. Text that is neither the flatbed nor the
    // automatic source counts as unable to multi-crop, so the row is dropped.
    QTest::newRow("unknown text drops") << QStringLiteral("Flatbed") << true << 3 << CropRowChange::DropMultiCrop;
    QTest::newRow("feeder, two rows") << sourceFeederText() << true << 2 << CropRowChange::None;
}

void TestTabRules::cropRows()
{
    QFETCH(QString, source);
    QFETCH(bool, offered);
    QFETCH(int, rows);
    QTEST(cropRowsForSource(source, offered, rows), "expect");
}

void TestTabRules::paperPlacement_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("landscape");
    QTest::addColumn<double>("maxWidth");
    QTest::addColumn<int>("kind");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<bool>("forcePortrait");
    // The kind goes through the table as a number, so PaperKind needs no metatype declaration.
    const int sized = int(PaperKind::Sized);
    QTest::newRow("A4 portrait") << "ISO A4 - 21.0 x 29.7 厘米" << false << 220.0 << sized << 210.0 << 297.0 << false;
    // Turned on its side, A4 would be 297 mm wide and exceed 220, so the portrait size is kept and
    // portrait is forced. The next row shows that a width equal to the limit still fits.
    QTest::newRow("A4 landscape too wide") << "ISO A4 - 21.0 x 29.7 厘米" << true << 220.0 << sized << 210.0 << 297.0 << true;
    QTest::newRow("A4 landscape at the limit") << "ISO A4 - 21.0 x 29.7 厘米" << true << 297.0 << sized << 297.0 << 210.0 << false;
    QTest::newRow("A5 landscape") << "ISO A5 - 14.8 x 21.0 厘米" << true << 220.0 << sized << 210.0 << 148.0 << false;
    // Sizes come out in millimetres: 8.5 x 14 inches at 25.4 mm each is 215.9 x 355.6.
    QTest::newRow("Legal") << "US Legal - 8.5 x 14 英寸" << false << 220.0 << sized << 215.9 << 355.6 << false;
    QTest::newRow("Letter") << "US Letter - 8.5 x 11 英寸" << false << 220.0 << sized << 215.9 << 279.4 << false;
    QTest::newRow("B4 landscape") << "JIS B4 - 25.7 x 36.4 厘米" << true << 400.0 << sized << 364.0 << 257.0 << false;
    QTest::newRow("B5") << "JIS B5 - 18.2 x 25.7 厘米" << false << 220.0 << sized << 182.0 << 257.0 << false;
    QTest::newRow("A6") << "ISO A6 - 10.5 x 14.8 厘米" << false << 220.0 << sized << 105.0 << 148.0 << false;
    // The width limit only decides whether landscape is possible. Portrait A3 is 297 mm wide, over
    // the limit of 220, and still passes unchanged.
    QTest::newRow("A3") << "ISO A3 - 29.7 x 42.0 厘米" << false << 220.0 << sized << 297.0 << 420.0 << false;
    QTest::newRow("whole area") << "最大扫描范围" << false << 220.0 << int(PaperKind::Whole) << 0.0 << 0.0 << false;
    QTest::newRow("custom") << "自定义尺寸" << false << 220.0 << int(PaperKind::Other) << 0.0 << 0.0 << false;
    QTest::newRow("other case is not a4") << "iso a4 - 21.0 x 29.7 厘米" << false << 220.0 << int(PaperKind::Other) << 0.0 << 0.0 << false;
}

void TestTabRules::paperPlacement()
{
    QFETCH(QString, text);
    QFETCH(bool, landscape);
    QFETCH(double, maxWidth);
    const PaperRow row = paperRowOf(text);
    QTEST(int(row.kind), "kind");
    // The size means something only for a Sized row. The zeros in the other rows fill the columns
    // and are not compared.
    if (row.kind != PaperKind::Sized)
        return;
    const PaperPlacement p = placePaper(row.size, landscape, maxWidth);
    QTEST(p.width, "width");
    QTEST(p.height, "height");
    QTEST(p.forcePortrait, "forcePortrait");
}

void TestTabRules::previewPaper_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("landscape");
    QTest::addColumn<bool>("setSize");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<bool>("checkPortrait");
    QTest::addColumn<Toggle>("landscapeButton");
    QTest::addColumn<bool>("centre");
    QTest::newRow("A4 portrait") << "ISO A4 - 21.0 x 29.7 厘米" << false << true << 210.0 << 297.0 << false << Toggle::Disable << true;
    // A5 on its side is 210 mm wide and fits within 220, so the landscape button is enabled. The
    // A4 row disables it even though portrait is chosen.
    QTest::newRow("A5 landscape fits") << "ISO A5 - 14.8 x 21.0 厘米" << true << true << 210.0 << 148.0 << false << Toggle::Enable << true;
    // Landscape A3 doesn't fit, so its portrait size is set, portrait is checked and the landscape
    // button is disabled. With portrait already chosen, the next row leaves the button as it is.
    QTest::newRow("A3 landscape") << "ISO A3 - 29.7 x 42.0 厘米" << true << true << 297.0 << 420.0 << true << Toggle::Disable << true;
    QTest::newRow("A3 portrait keeps button") << "ISO A3 - 29.7 x 42.0 厘米" << false << true << 297.0 << 420.0 << false << Toggle::Keep << true;
    QTest::newRow("whole area") << "最大扫描范围" << true << true << 220.0 << 355.6 << true << Toggle::Disable << true;
    // Custom paper brings no size of its own and isn't centred, but it still forces portrait.
    QTest::newRow("custom") << "自定义尺寸" << true << false << 0.0 << 0.0 << true << Toggle::Disable << false;
    QTest::newRow("Legal only moves") << "US Legal - 8.5 x 14 英寸" << false << false << 0.0 << 0.0 << false << Toggle::Keep << false;
    QTest::newRow("B5 only moves") << "JIS B5 - 18.2 x 25.7 厘米" << true << false << 0.0 << 0.0 << false << Toggle::Keep << false;
}

void TestTabRules::previewPaper()
{
    QFETCH(QString, text);
    QFETCH(bool, landscape);
    // The last two arguments are the width and height of the scan area in millimetres, and the
    // whole-area row expects exactly these back.
    const PreviewPaperChoice c = previewPaperChoice(text, landscape, 220.0, 355.6);
    QTEST(c.setSize, "setSize");
    if (c.setSize) {
        QTEST(c.width, "width");
        QTEST(c.height, "height");
    }
    QTEST(c.checkPortrait, "checkPortrait");
    QTEST(c.landscape, "landscapeButton");
    QTEST(c.centre, "centre");
}

void TestTabRules::selection_data()
{
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<int>("standard");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<double>("w");
    QTest::addColumn<double>("h");
    // The scale says how many pixels make 20 mm. Both corner points belong to the rectangle, so 35
    // to 209 is 175 pixels, and 175 x 20 / 35 = 100 mm.
    QTest::newRow("drawn square") << QRect(QPoint(35, 35), QPoint(209, 209)) << 35 << 20.0 << 20.0 << 100.0 << 100.0;
    QTest::newRow("one pixel") << QRect(7, 14, 1, 1) << 35 << 4.0 << 8.0 << 20.0 / 35 << 20.0 / 35;
    QTest::newRow("dropped") << QRect() << 35 << 0.0 << 0.0 << 0.0 << 0.0;
    // A scale of zero would mean a division by zero. Zero and negative scales both give an empty
    // area instead.
    QTest::newRow("no scale") << QRect(35, 35, 175, 175) << 0 << 0.0 << 0.0 << 0.0 << 0.0;
    QTest::newRow("negative scale") << QRect(35, 35, 175, 175) << -5 << 0.0 << 0.0 << 0.0 << 0.0;
}

void TestTabRules::selection()
{
    QFETCH(QRect, rect);
    QFETCH(int, standard);
    const MillimetreArea a = selectionToMillimetres(rect, standard);
    QTEST(a.x, "x");
    QTEST(a.y, "y");
    QTEST(a.width, "w");
    QTEST(a.height, "h");
}

void TestTabRules::customDpi_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("dpi");  // 0: refused
    QTest::newRow("250") << "custom-250" << 250;
    // 72 and 600 are both accepted; 71 and 601 are the first values refused on either side.
    QTest::newRow("lowest") << "custom-72" << 72;
    QTest::newRow("highest") << "custom-600" << 600;
    QTest::newRow("below") << "custom-71" << 0;
    QTest::newRow("above") << "custom-601" << 0;
    // Too large for an int. It must be refused, not wrapped round into a value that might fall in
    // range.
    QTest::newRow("huge") << "custom-99999999999" << 0;
    QTest::newRow("not a number") << "custom-abc" << 0;
    QTest::newRow("empty number") << "custom-" << 0;
    // A plain toInt would read this row and the next two as 250, so the rule has to check the
    // digits itself as well as the range.
    QTest::newRow("leading zero") << "custom-0250" << 0;
    QTest::newRow("signed") << "custom-+250" << 0;
    QTest::newRow("spaced") << "custom- 250" << 0;
    QTest::newRow("other case") << "Custom-250" << 0;
    QTest::newRow("bare number") << "250" << 0;
}

void TestTabRules::customDpi()
{
    QFETCH(QString, text);
    QFETCH(int, dpi);
    // A refusal comes back as an empty optional. Zero can stand for it in the table because
    // accepted values start at 72.
    QCOMPARE(customResolutionDpi(text).value_or(0), dpi);
}

void TestTabRules::customRow_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("row7");
    QTest::addColumn<QString>("reported");
    QTest::addColumn<CustomRowEdit>("expect");
    // The list has seven fixed rows, 0 to 6, and the custom one is row 7. Seven rows therefore
    // mean there is none yet, eight that there is one to replace or remove.
    QTest::newRow("append") << 7 << "" << "custom-250" << CustomRowEdit::Append;
    QTest::newRow("replace") << 8 << "custom-250" << "custom-300" << CustomRowEdit::Replace;
    // An unchanged text asks for no edit, and an empty one asks for the custom row to go.
    QTest::newRow("same text") << 8 << "custom-300" << "custom-300" << CustomRowEdit::Nothing;
    QTest::newRow("remove") << 8 << "custom-300" << "" << CustomRowEdit::Remove;
    // Text that fails the resolution rule is refused whether or not a custom row exists, and
    // refusing is a different answer from removing.
    QTest::newRow("out of range") << 7 << "" << "custom-700" << CustomRowEdit::Refuse;
    QTest::newRow("not a number") << 8 << "custom-300" << "custom-x" << CustomRowEdit::Refuse;
}

void TestTabRules::customRow()
{
    QFETCH(int, rows);
    QFETCH(QString, row7);
    QFETCH(QString, reported);
    QTEST(customRowEdit(rows, row7, reported), "expect");
}

QTEST_APPLESS_MAIN(TestTabRules)
#include "tst_tabrules.moc"
