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

bool StagedFile::create(const std::string &target)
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
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        // A replaced file keeps its permissions.
        if (exists)
            ::fchmod(fd, existing.st_mode & 07777);
        ::close(fd);
        m_target = path;
        m_temp = temp;
        return true;
    }
    return false;
}

bool StagedFile::commit()
{
    if (m_temp.empty())
        return false;
    const int fd = ::open(m_temp.c_str(), O_RDONLY | O_CLOEXEC);
    bool ok = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0)
        ok = ::close(fd) == 0 && ok;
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
    if (!m_temp.empty())
        ::unlink(m_temp.c_str());
    m_temp.clear();
}
