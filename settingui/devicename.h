#ifndef DEVICENAME_H
#define DEVICENAME_H

#include <QString>
#include <QStringList>

namespace pellion {

// The device name from the host names files (the settings file, the vendor
// driver library), so it must be one plain file-name component.
bool isSafeDeviceName(const QString &name);

// Whether a group of the settings file can carry this name: the settings
// store reads an empty name, a slash or a backslash as the file's top level
// or as a path, so removing or writing such a group would reach others.
bool isUsableGroupName(const QString &name);

// Whether a name is one of the device's own groups of its settings file
// (its settings, defaults and format version) or the template list: no
// template may be stored there, whatever a hand-edited list says.
bool isDeviceGroupName(const QString &name, const QString &deviceName);

// The rows of a stored template list ("自订;A;B"): the names a template
// group can carry, in order; "自订" alone when none is left.
QStringList templateRows(const QString &storedList, const QString &deviceName);

} // namespace pellion

#endif
