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

QStringList templateRows(const QString &storedList, const QString &deviceName)
{
    QStringList rows;
    for (const QString &name : storedList.split(QLatin1Char(';'), Qt::KeepEmptyParts))
        if (isUsableGroupName(name) && !isDeviceGroupName(name, deviceName))
            rows << name;
    if (rows.isEmpty())
        rows << QStringLiteral("自订");
    return rows;
}

} // namespace pellion
