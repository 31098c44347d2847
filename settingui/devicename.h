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

// A stored template list ("自订;A;B") as the template combo shows it. The
// first stored name is row 0, the device's own group, whatever it says
// ("自订" is shown for a name that cannot be shown); the others are rows
// only when a template group can carry them. The stored row number counts
// the stored names, so each row keeps its place in the stored list.
struct TemplateRows {
    QStringList names;
    QList<int> places; // for each row, its place in the stored list
    int storedCount = 0;

    // The row of a stored row number; -1 for a name that is no row. Past
    // the stored list, rows and places go on one for one.
    int rowOf(int place) const;
    int placeOf(int row) const;
};

TemplateRows templateRows(const QString &storedList, const QString &deviceName);

} // namespace pellion

#endif
