#ifndef TABRULES_DEVICE_H
#define TABRULES_DEVICE_H

namespace tabrules {

// The power-off time to show once either time changed: the power-saving
// time never exceeds it, so a shorter power-off time is raised to it.
int coupledPowerOffTime(int powerSavingTime, int powerOffTime);

// The one cache panel shown for a cache mode row.
enum class CachePanel { ImageCount, SheetCount, Memory };
CachePanel cachePanelFor(int cacheModeRow);

} // namespace tabrules

#endif
