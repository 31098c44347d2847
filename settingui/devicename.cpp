/*
 * Decides which names may serve as file names or settings groups, and turns a stored template list
 * into display rows. Names that fail the group checks get no row, so rows and stored places can
 * differ, and TemplateRows converts between them.
 */
#include "devicename.h"

namespace pellion {

bool isSafeDeviceName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (QChar c : name) {
        if (c == QLatin1Char('/') || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    }
    return true;
}

bool isUsableGroupName(const QString &name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

bool isDeviceGroupName(const QString &name, const QString &deviceName)
{
    return name == deviceName || name == deviceName + QStringLiteral("default")
        || name == deviceName + QStringLiteral("config_version") || name == QStringLiteral("UserTemplates");
}

int TemplateRows::rowOf(int place) const
{
    if (place < 0)
        return -1;
    // With "自订;A;;B" the places are 0, 1, 3 and storedCount is 4: place 3 is row 2, place 2 gives
    // -1, and place 4 becomes row 3.
    if (place >= storedCount)
        return int(names.size()) + place - storedCount;
    return int(places.indexOf(place));
}

int TemplateRows::placeOf(int row) const
{
    if (row < 0)
        return -1;
    if (row >= names.size())
        return storedCount + row - int(names.size());
    return places.at(row);
}

TemplateRows templateRows(const QString &storedList, const QString &deviceName)
{
    // Empty parts are kept so that places match the stored numbering; even an empty list yields
    // one part, which first() relies on.
    const QStringList stored = storedList.split(QLatin1Char(';'), Qt::KeepEmptyParts);
    TemplateRows rows;
    rows.storedCount = int(stored.size());
    const QString first = stored.first();
    rows.names << (isUsableGroupName(first) ? first : QStringLiteral("自订"));
    rows.places << 0;
    for (int place = 1; place < stored.size(); ++place) {
        const QString &name = stored.at(place);
        if (isUsableGroupName(name) && !isDeviceGroupName(name, deviceName)) {
            rows.names << name;
            rows.places << place;
        }
    }
    return rows;
}

} // namespace pellion
