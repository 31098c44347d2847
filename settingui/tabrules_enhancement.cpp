/*
 * Stateless rules that couple the despeckle settings and list background modes.
 */
#include "tabrules_enhancement.h"

namespace tabrules {

int despeckleMinimumRange(int dots)
{
    if (dots <= 8)
        return 0;
    // k = 1 holds 8 dots, which returned above. For 30 dots, k = 2 holds 24 and k = 3 holds 48, so
    // 3 is returned.
    int k = 2;
    while ((2 * k + 1) * (2 * k + 1) - 1 < dots)
        ++k;
    return k;
}

int coupledDespeckleRange(int dots, int range)
{
    const int minimum = despeckleMinimumRange(dots);
    return range < minimum ? minimum : range;
}

QStringList backgroundModeItems(int processingRow)
{
    switch (processingRow) {
    case 1:
        return {QStringLiteral("自动"), QStringLiteral("网纹")};
    case 2:
        return {QStringLiteral("白色"), QStringLiteral("自动")};
    default:
        return {};
    }
}

} // namespace tabrules
