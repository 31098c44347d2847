#include "stagedfile.h"

#include "stagingrecord.h"

#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

StagedFile::~StagedFile()
{
    discard();
}

bool StagedFile::create(const std::string &target, NewName newName)
{
    discard();
    if (target.empty() || target.back() == '/')
        return false;
    std::string path = target;
    struct stat existing;
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists) {
        // Writing through a link replaces what it points to, not the link.
        // Checked with the rights the process writes with, not the real user's.
        char resolved[PATH_MAX];
        if (!S_ISREG(existing.st_mode) || ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0
            || !::realpath(target.c_str(), resolved))
            return false;
        path = resolved;
    }
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);

    const int dir = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return false;
    // A name the folder could never take is refused now, as a direct open
    // would refuse it, rather than after the whole file was written.
    struct statfs fs;
    if (::fstatfs(dir, &fs) == 0 && fs.f_namelen > 0 && name.size() > size_t(fs.f_namelen)) {
        ::close(dir);
        return false;
    }
    std::string temp;
    // 0666 before the umask, as for any new file.
    const int fd = StagingRecord::create(dir, ".tmp", 0666, &temp);
    if (fd < 0) {
        ::close(dir);
        return false;
    }
    // A replaced file keeps its permissions.
    if (exists)
        ::fchmod(fd, existing.st_mode & 07777);
    m_dir = dir;
    m_name = name;
    m_temp = temp;
    m_tempPath = (slash == std::string::npos ? std::string() : folder) + temp;
    m_fd = fd;
    m_newName = newName;
    m_durable = exists || newName == DurableNewName;
    return true;
}

bool StagedFile::commit()
{
    if (m_temp.empty())
        return false;
    // Without the wait a crash soon after the rename could leave the name
    // with neither the earlier content nor the new. A lazy new name risks no
    // earlier content, but whether it is new is decided now, not at
    // create(): a file may have taken the name since.
    struct stat st;
    const bool durable =
        m_newName == DurableNewName || ::fstatat(m_dir, m_name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    bool ok = !durable || ::fsync(m_fd) == 0;
    ok = ::close(m_fd) == 0 && ok;
    m_fd = -1;
    ok = ok && ::renameat(m_dir, m_temp.c_str(), m_dir, m_name.c_str()) == 0;
    if (!ok) {
        discard();
        return false;
    }
    m_temp.clear();
    discard();
    return true;
}

void StagedFile::discard()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (!m_temp.empty())
        ::unlinkat(m_dir, m_temp.c_str(), 0);
    m_temp.clear();
    m_tempPath.clear();
    if (m_dir >= 0)
        ::close(m_dir);
    m_dir = -1;
}

void StagedFile::startWriteback()
{
    if (m_fd >= 0 && m_durable)
        ::sync_file_range(m_fd, 0, 0, SYNC_FILE_RANGE_WRITE);
}
