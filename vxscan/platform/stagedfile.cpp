#include "stagedfile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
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
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);

    std::random_device seed;
    std::mt19937 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ".%08x", unsigned(random()));
        const std::string temp = folder + "." + name + suffix;
        // 0666 before the umask, as for any new file.
        const int fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        // A replaced file keeps its permissions.
        if (exists)
            ::fchmod(fd, existing.st_mode & 07777);
        m_target = path;
        m_temp = temp;
        m_fd = fd;
        m_newName = newName;
        m_durable = exists || newName == DurableNewName;
        return true;
    }
    return false;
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
    const bool durable = m_newName == DurableNewName || ::lstat(m_target.c_str(), &st) == 0;
    bool ok = !durable || ::fsync(m_fd) == 0;
    ok = ::close(m_fd) == 0 && ok;
    m_fd = -1;
    ok = ok && std::rename(m_temp.c_str(), m_target.c_str()) == 0;
    if (!ok) {
        discard();
        return false;
    }
    m_temp.clear();
    return true;
}

void StagedFile::discard()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (!m_temp.empty())
        ::unlink(m_temp.c_str());
    m_temp.clear();
}

void StagedFile::startWriteback()
{
    if (m_fd >= 0 && m_durable)
        ::sync_file_range(m_fd, 0, 0, SYNC_FILE_RANGE_WRITE);
}
