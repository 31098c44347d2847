/*
 * Stateless rules for source, crop, black-and-white and gamma controls, which report what to
 * change and leave the change to the caller. Sources are recognised by their row text, so the text
 * functions serve as keys too.
 */
#include "tabrules_image.h"

#include <cmath>

namespace tabrules {

QString sourceFeederText() { return QStringLiteral("文档进纸器"); }
QString sourceFlatbedText() { return QStringLiteral("平板"); }
QString sourceAutomaticText() { return QStringLiteral("自动选择纸张来源"); }
QString multiCropRowText() { return QStringLiteral("自动多张图像-平台"); }

SourceKind sourceKindOf(const QString &text)
{
    if (text == sourceFlatbedText())
        return SourceFlatbed;
    if (text == sourceFeederText())
        return SourceFeeder;
    if (text == sourceAutomaticText())
        return SourceAutomatic;
    return SourceUnknown;
}

CropRowChange cropRowsForSource(const QString &sourceText, bool multiCropOffered, int cropRowCount)
{
    const SourceKind kind = sourceKindOf(sourceText);
    // The row count tells whether the extra row is there: 2 without it, 3 with it. Repeating the
    // call after the change therefore gives None. An unknown source is treated like the feeder.
    if (multiCropOffered && (kind == SourceFlatbed || kind == SourceAutomatic))
        return cropRowCount == 2 ? CropRowChange::AppendMultiCrop : CropRowChange::None;
    return cropRowCount == 3 ? CropRowChange::DropMultiCrop : CropRowChange::None;
}

BinarizationRange binarizationRangeFor(int row)
{
    switch (row) {
    case 0: return {true, true, true, 1, 30, 20};      // dynamic threshold
    case 1: return {true, true, true, 0, 255, 128};    // fixed threshold
    case 2: return {true, false, false, 0, 0, 0};      // diffusion
    default: return {false, false, false, 0, 0, 0};
    }
}

int gammaSliderPosition(double gamma)
{
    // Rounds because 1.15 * 100.0 falls just below 115 and a plain cast would give 114.
    return int(std::lround(gamma * 100.0));
}

} // namespace tabrules
