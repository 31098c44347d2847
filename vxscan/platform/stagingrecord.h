#ifndef STAGINGRECORD_H
#define STAGINGRECORD_H

#include <string>
#include <sys/types.h>

// The hidden files this program writes beside their final names before it
// renames them into place: ".vxscan-", six letters or digits and a suffix
// (".tmp", or the page's own extension). A process notes each one in a
// record of its own before it creates it; the record stays locked while the
// process runs. A run killed half way leaves such files behind, and its
// record tells a later run where they are, wherever they were written.
class StagingRecord
{
public:
    // Creates a new empty file of that form in the folder open as dirFd
    // (mode as for open(), before the umask), open for reading and writing;
    // -1 with errno set when it cannot. name receives its name.
    static int create(int dirFd, const std::string &suffix, mode_t mode, std::string *name);
    // A name this program gives its hidden files, and only such a name.
    static bool isOurs(const std::string &name);
    // Removes the hidden files noted by runs that no longer run, and their
    // records; files of a run still going are left alone, as is anything
    // whose name is not of that form. Returns the number of files removed.
    static int removeLeftovers();
    // The folder of the records: a hidden one in the catalogue's folder;
    // empty without a home folder.
    static std::string folder();
};

#endif
