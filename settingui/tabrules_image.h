#ifndef TABRULES_IMAGE_H
#define TABRULES_IMAGE_H

#include <QString>

namespace tabrules {

// The three texts of the scan source list.
QString sourceFeederText();     // document feeder
QString sourceFlatbedText();    // flatbed
QString sourceAutomaticText();  // automatic choice of the paper source

// The crop mode row that only the flatbed offers.
QString multiCropRowText();

enum SourceKind { SourceFeeder = 0, SourceFlatbed = 1, SourceAutomatic = 2, SourceUnknown = -1 };

// Source kind of a row text; texts are matched exactly.
SourceKind sourceKindOf(const QString &text);

enum class CropRowChange { None, AppendMultiCrop, DropMultiCrop };

// How the crop mode list follows a new source: the multi-crop row is there
// while the device offers it and the source can be the flatbed.
CropRowChange cropRowsForSource(const QString &sourceText, bool multiCropOffered, int cropRowCount);

struct BinarizationRange {
    bool known;    // false: the row leaves everything alone
    bool enabled;  // the value row
    bool setRange; // false: range and value stay
    int minimum, maximum, value;
};

// Value row of the black-and-white method in `row`.
BinarizationRange binarizationRangeFor(int row);

// Slider position (gamma x 100) for a typed gamma.
int gammaSliderPosition(double gamma);

} // namespace tabrules

#endif
