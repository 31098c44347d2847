#ifndef STAGEDFILE_H
#define STAGEDFILE_H

#include <string>

// A file written under a temporary name beside its target and renamed into
// place only once it is complete, so that a failed or cancelled write leaves
// an earlier file of that name as it was. Paths are in the local 8-bit
// encoding.
class StagedFile
{
public:
    StagedFile() = default;
    // A file never committed is removed.
    ~StagedFile();
    StagedFile(const StagedFile &) = delete;
    StagedFile &operator=(const StagedFile &) = delete;

    // Creates the empty temporary file and keeps it open; false when the
    // target's folder cannot take it or an existing target may not be
    // written.
    bool create(const std::string &target);
    // Where the content goes until commit().
    const std::string &tempPath() const { return m_temp; }
    // The temporary file, open for reading and writing until commit() or
    // discard(); -1 when there is none. Writing through it rather than
    // opening tempPath() again with truncation spares ext4 its flush on
    // close for files replaced by truncation.
    int fd() const { return m_fd; }
    // Puts the written content in place of the target; false (and the
    // temporary file gone) when that fails. When a file of the target's name
    // exists, the content is made durable first, so that a crash leaves
    // either that file or the complete new one.
    bool commit();
    // Removes the temporary file.
    void discard();
    // Called after each part of the content (a page): when an earlier file
    // is being replaced, starts writing what is there to the disk, so that
    // commit() waits for the last part only rather than for the whole file.
    void startWriteback();

private:
    std::string m_target;
    std::string m_temp;
    int m_fd = -1;
    bool m_replacing = false;
};

#endif
