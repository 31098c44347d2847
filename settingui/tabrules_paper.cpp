/*
 * Keeps the paper sizes in one table and answers questions about a row from its text. A caller
 * looks up the size with paperRowOf, fits it with placePaper and can centre the result with
 * centredOffset.
 */
#include "tabrules_paper.h"

namespace tabrules {

namespace {
struct Row {
    const char *text;
    PaperKind kind;
    double shortSide, longSide;
};
// paperCustomText, isIsoA3 and paperWholeText use the positions 0, 3 and 9, so a change of order
// must be made there too.
const Row rows[] = {
    {"自定义尺寸", PaperKind::Other, 0, 0},
    {"US Legal - 8.5 x 14 英寸", PaperKind::Sized, 215.9, 355.6},
    {"US Letter - 8.5 x 11 英寸", PaperKind::Sized, 215.9, 279.4},
    {"ISO A3 - 29.7 x 42.0 厘米", PaperKind::Sized, 297, 420},
    {"ISO A4 - 21.0 x 29.7 厘米", PaperKind::Sized, 210, 297},
    {"ISO A5 - 14.8 x 21.0 厘米", PaperKind::Sized, 148, 210},
    {"ISO A6 - 10.5 x 14.8 厘米", PaperKind::Sized, 105, 148},
    {"JIS B4 - 25.7 x 36.4 厘米", PaperKind::Sized, 257, 364},
    {"JIS B5 - 18.2 x 25.7 厘米", PaperKind::Sized, 182, 257},
    {"最大扫描范围", PaperKind::Whole, 0, 0},
};
}

QStringList paperSizeTexts()
{
    QStringList list;
    for (const Row &r : rows)
        list << QString::fromUtf8(r.text);
    return list;
}

QString paperCustomText() { return QString::fromUtf8(rows[0].text); }
QString paperWholeText() { return QString::fromUtf8(rows[9].text); }

PaperRow paperRowOf(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    for (const Row &r : rows) {
        if (utf8 == r.text)
            return {r.kind, {r.shortSide, r.longSide}};
    }
    // An unknown text counts as Other with no size, just like the custom row.
    return {PaperKind::Other, {0, 0}};
}

bool previewSizesRow(const QString &text)
{
    return text.startsWith(QLatin1String("ISO A")) && paperRowOf(text).kind == PaperKind::Sized;
}

bool isIsoA3(const QString &text) { return text.toUtf8() == rows[3].text; }

PaperPlacement placePaper(PaperSize size, bool landscape, double maxWidth)
{
    // A4 in landscape on a width of 216 mm does not fit 297, so it comes back as 210 x 297 with
    // forcePortrait set.
    if (landscape && maxWidth >= size.longSide)
        return {size.longSide, size.shortSide, false};
    return {size.shortSide, size.longSide, landscape};
}

double centredOffset(double maxWidth, double width)
{
    // A width of 210 on 216 gives 3; a width above the maximum gives a negative offset.
    return (maxWidth - width) * 0.5;
}

} // namespace tabrules
