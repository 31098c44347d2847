/*
 * Builds each path from its parts on every call and reads the environment anew each time, so a
 * changed VXSCAN_ROOT, HOME or LOGNAME takes effect at once.
 */
#include "fixedfolders.h"

#include <QtGlobal>

QString FixedFolders::root()
{
    // An empty VXSCAN_ROOT counts as unset; otherwise configDir() would become "/vxconfig".
    const QString moved = qEnvironmentVariable("VXSCAN_ROOT");
    if (!moved.isEmpty())
        return moved;
    return QStringLiteral("/opt/printer/vxscan/main");
}

QString FixedFolders::configDir()
{
    return root() + QStringLiteral("/vxconfig");
}

QString FixedFolders::userLogFile()
{
    return configDir() + QStringLiteral("/USR_LOG.txt");
}

QString FixedFolders::helpFile()
{
    return root() + QStringLiteral("/vxScan_for_linux_1_0.pdf");
}

QString FixedFolders::catalogueFolder()
{
    return home() + QStringLiteral("/scan-image");
}

QString FixedFolders::home()
{
    return qEnvironmentVariable("HOME");
}

QString FixedFolders::loginName()
{
    return qEnvironmentVariable("LOGNAME");
}
