#ifndef FIXEDFOLDERS_H
#define FIXEDFOLDERS_H

#include <QString>

// The program's fixed folders. They live under "/opt/printer/vxscan/main"
// unless VXSCAN_ROOT names another root, which keeps tests and the demo away
// from the installed files.
class FixedFolders
{
public:
    static QString root();
    static QString configDir();
    static QString userLogFile();
    static QString helpFile();
    // The folder of the page catalogue in the home folder.
    static QString catalogueFolder();

    // HOME and LOGNAME as the program reads them; empty when unset.
    static QString home();
    static QString loginName();
};

#endif
