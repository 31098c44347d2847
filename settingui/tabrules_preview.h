#ifndef TABRULES_PREVIEW_H
#define TABRULES_PREVIEW_H

#include <QRect>
#include <QString>

namespace tabrules {

struct MillimetreArea {
    double x, y, width, height;
};

// A selection in preview pixels as millimetres; the standard is pixels per
// 20 mm. A null selection or a scale that is not positive gives zeros.
MillimetreArea selectionToMillimetres(const QRect &selection, int standard);

enum class Toggle { Keep, Enable, Disable };

struct PreviewPaperChoice {
    bool setSize;         // width and height below are to be set
    double width, height; // mm; for the whole area: the maxima
    bool wholeArea;       // offsets to 0 first
    bool checkPortrait;
    Toggle landscape;     // enabled state of the landscape button
    bool centre;          // centre the left offset afterwards
};

// The preview tab's paper-size rule for a row text.
PreviewPaperChoice previewPaperChoice(const QString &text, bool landscapeChecked,
                                      double maxWidth, double maxHeight);

} // namespace tabrules

#endif
