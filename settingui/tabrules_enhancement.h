#ifndef TABRULES_ENHANCEMENT_H
#define TABRULES_ENHANCEMENT_H

#include <QStringList>

namespace tabrules {

// Smallest despeckle range (in pixels) that can hold `dots` noise dots:
// the least k with dots <= (2k+1)^2 - 1, the pixels around the centre of a
// square window of side 2k+1. 0 when the count needs no minimum (8 or less).
int despeckleMinimumRange(int dots);

// The range after the dot count became `dots`: raised to the minimum when
// it is below, otherwise left as it is.
int coupledDespeckleRange(int dots, int range);

// Mode rows offered for a background processing row: smoothing gives
// automatic and moire, removal gives white and automatic. Empty for "none"
// (and unknown rows): the mode list then stays as it was.
QStringList backgroundModeItems(int processingRow);

} // namespace tabrules

#endif
