/*
 * Two stateless rules: one raises a power-off time to the power-saving time, the other picks a
 * panel, with Memory for unlisted rows.
 */
#include "tabrules_device.h"

namespace tabrules {

int coupledPowerOffTime(int powerSavingTime, int powerOffTime)
{
    return powerOffTime < powerSavingTime ? powerSavingTime : powerOffTime;
}

CachePanel cachePanelFor(int cacheModeRow)
{
    switch (cacheModeRow) {
    case 0:
        return CachePanel::ImageCount;
    case 1:
        return CachePanel::SheetCount;
    default:
        return CachePanel::Memory;
    }
}

} // namespace tabrules
