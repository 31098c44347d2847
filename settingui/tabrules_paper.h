#ifndef TABRULES_PAPER_H
#define TABRULES_PAPER_H

#include <QString>
#include <QStringList>

namespace tabrules {

// The ten paper-size rows, in list order.
QStringList paperSizeTexts();
QString paperCustomText();  // row 0: the size stays the user's
QString paperWholeText();   // row 9: the device's whole area

struct PaperSize {
    double shortSide, longSide;  // mm
};

enum class PaperKind { Other, Sized, Whole };

struct PaperRow {
    PaperKind kind;
    PaperSize size;  // for Sized rows
};

// Looks a row up by its text (never by its position: the device reader
// leaves out the sizes that do not fit).
PaperRow paperRowOf(const QString &text);

// Sized rows the preview tab sizes (the ISO A rows); the others only move.
bool previewSizesRow(const QString &text);
bool isIsoA3(const QString &text);

struct PaperPlacement {
    double width, height;  // mm, in the orientation to use
    bool forcePortrait;    // landscape was asked for but does not fit
};

// Width and height of a sized row: landscape only when the long side fits
// the device's width.
PaperPlacement placePaper(PaperSize size, bool landscape, double maxWidth);

// The least width and height of the scan area, one step of their fields:
// an area of no width or height is nothing a scanner can scan.
constexpr double smallestAreaSide = 0.1;

// Left offset that centres `width` on the device's width.
double centredOffset(double maxWidth, double width);

} // namespace tabrules

#endif
