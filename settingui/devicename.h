#ifndef DEVICENAME_H
#define DEVICENAME_H

#include <QString>

namespace pellion {

// The device name from the host names files (the settings file, the vendor
// driver library), so it must be one plain file-name component.
bool isSafeDeviceName(const QString &name);

} // namespace pellion

#endif
