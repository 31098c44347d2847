/*
 * Does two calculations for the preview tab: one turns a pixel selection into millimetres, the
 * other turns a paper row's text into a record of what to do with size, orientation and centring.
 * Neither touches a widget; the caller applies the returned values.
 */
#include "tabrules_preview.h"

#include "tabrules_paper.h"

namespace tabrules {

MillimetreArea selectionToMillimetres(const QRect &selection, int standard)
{
    if (selection.isNull() || standard <= 0)
        return {0, 0, 0, 0};
    // Pixels per millimetre: a standard of 100 gives 5, so a selection from pixel 10 to pixel 59
    // starts at 2 mm and is 10 mm wide. The 1 is added below because QRect::right() is the last
    // pixel inside.
    const double k = standard / 20.0;
    return {selection.left() / k, selection.top() / k,
            (selection.right() - selection.left() + 1) / k,
            (selection.bottom() - selection.top() + 1) / k};
}

PreviewPaperChoice previewPaperChoice(const QString &text, bool landscapeChecked,
                                      double maxWidth, double maxHeight)
{
    PreviewPaperChoice c{false, 0, 0, false, false, Toggle::Keep, false};
    const PaperRow row = paperRowOf(text);
    if (row.kind == PaperKind::Whole) {
        c.setSize = true;
        c.width = maxWidth;
        c.height = maxHeight;
        c.wholeArea = true;
        c.checkPortrait = true;
        c.landscape = Toggle::Disable;
        c.centre = true;
        return c;
    }
    if (text == paperCustomText()) {
        c.checkPortrait = true;
        c.landscape = Toggle::Disable;
        return c;
    }
    if (!previewSizesRow(text))
        return c;

    const bool fits = maxWidth >= row.size.longSide;
    const bool a3 = isIsoA3(text);
    // An A3 row keeps the button's state unless placePaper forces portrait.
    if (!a3)
        c.landscape = fits ? Toggle::Enable : Toggle::Disable;
    const PaperPlacement p = placePaper(row.size, landscapeChecked, maxWidth);
    c.setSize = true;
    c.width = p.width;
    c.height = p.height;
    if (p.forcePortrait) {
        c.checkPortrait = true;
        if (a3)
            c.landscape = Toggle::Disable;
    }
    c.centre = true;
    return c;
}

} // namespace tabrules
