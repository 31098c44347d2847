#ifndef STAGEDFILE_H
#define STAGEDFILE_H

#include <string>

// A file written under a temporary name beside its target and renamed into
// place only once it is complete, so that a failed or cancelled write leaves
// an earlier file of that name as it was. The temporary name is short and of
// one length (see StagingRecord), so any name the folder takes can be
// written; the folder is held open, so the file is committed or removed in
// it even when it is renamed meanwhile. Paths are in the local 8-bit
// encoding.
class StagedFile
{
public:
    StagedFile() = default;
    // A file never committed is removed.
    ~StagedFile();
    StagedFile(const StagedFile &) = delete;
    StagedFile &operator=(const StagedFile &) = delete;

    // How content under a name that held no file is committed: waited for
    // on the disk like a replacement, or left to the system's write-back as
    // a copied file is, for files whose sources stay where they are.
    enum NewName { DurableNewName, LazyNewName };

    // Creates the empty temporary file and keeps it open; false when the
    // target's folder cannot take it or the target's name, or an existing
    // target may not be written.
    bool create(const std::string &target, NewName newName = DurableNewName);
    // Where the content goes until commit(), as the folder was named at
    // create().
    const std::string &tempPath() const { return m_tempPath; }
    // The temporary file, open for reading and writing until commit() or
    // discard(); -1 when there is none. Writing through it rather than
    // opening tempPath() again with truncation spares ext4 its flush on
    // close for files replaced by truncation.
    int fd() const { return m_fd; }
    // Makes the written content durable (for a LazyNewName only when a file
    // of the target's name exists by now) and puts it in place of the
    // target; false (and the temporary file gone) when that fails. A crash
    // then leaves either the earlier file or the complete new one.
    bool commit();
    // Removes the temporary file.
    void discard();
    // Called after each part of the content (a page): when commit() is to
    // wait for the disk, starts writing what is there, so that the wait is
    // for the last part only rather than for the whole file.
    void startWriteback();

private:
    // The target's folder, open; names below are within it.
    int m_dir = -1;
    std::string m_name;
    std::string m_temp;
    std::string m_tempPath;
    int m_fd = -1;
    NewName m_newName = DurableNewName;
    // The disk is to be waited for, as far as known at create().
    bool m_durable = true;
};

#endif
