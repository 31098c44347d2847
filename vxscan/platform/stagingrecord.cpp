#include "stagingrecord.h"

#include "fixedfolders.h"

#include <QFile>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const std::string kPrefix = ".vxscan-";
const char *const kSuffixes[] = {".tmp", ".jpg", ".bmp", ".tif", ".tiff"};
constexpr size_t kRandomChars = 6;
const std::string kAlphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
const std::string kRecordSuffix = ".rec";

std::string randomChars(size_t n)
{
    thread_local std::mt19937_64 generator{std::random_device{}()};
    std::uniform_int_distribution<size_t> pick(0, kAlphabet.size() - 1);
    std::string chars;
    for (size_t i = 0; i < n; ++i)
        chars += kAlphabet[pick(generator)];
    return chars;
}

bool endsWith(const std::string &text, const std::string &end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool writeAll(int fd, const std::string &text)
{
    for (size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

std::string readAll(int fd)
{
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return text;
        text.append(buffer, size_t(n));
    }
}

// The record of this process: made at its first hidden file and held
// locked until the process ends, when the system lets the lock go.
int openRecord()
{
    const std::string folder = StagingRecord::folder();
    if (folder.empty())
        return -1;
    // The catalogue's folder is made as the catalogue makes it.
    ::mkdir(folder.substr(0, folder.rfind('/')).c_str(), 0777);
    ::mkdir(folder.c_str(), 0700);
    for (int attempt = 0; attempt < 10; ++attempt) {
        const std::string path = folder + '/' + randomChars(12) + kRecordSuffix;
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return -1;
        }
        // A run starting meanwhile may take the new record, still unlocked,
        // for a dead one and remove it: then it is made anew.
        struct stat st;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            if (::fstat(fd, &st) == 0 && st.st_nlink > 0)
                return fd;
        } else if (errno != EWOULDBLOCK) {
            // Without locks no later run could tell this one from a dead one.
            ::unlink(path.c_str());
            ::close(fd);
            return -1;
        }
        ::close(fd);
    }
    return -1;
}

void note(const std::string &path)
{
    static std::mutex lock;
    static bool tried = false;
    static int record = -1;
    std::lock_guard<std::mutex> l(lock);
    if (!tried) {
        tried = true;
        record = openRecord();
    }
    if (record >= 0)
        writeAll(record, path + '\n');
}

} // namespace

int StagingRecord::create(int dirFd, const std::string &suffix, mode_t mode, std::string *name)
{
    // The folder as the system names it now, for the record.
    char link[32];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", dirFd);
    char where[PATH_MAX];
    const ssize_t n = ::readlink(link, where, sizeof where - 1);
    // A record has a path a line: a folder whose name holds a line break
    // goes unrecorded.
    std::string folder = n > 0 && where[0] == '/' ? std::string(where, size_t(n)) : std::string();
    if (folder.find('\n') != std::string::npos)
        folder.clear();
    if (!folder.empty() && folder.back() != '/')
        folder += '/';

    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = kPrefix + randomChars(kRandomChars) + suffix;
        // Noted before it exists, so that no moment leaves it unrecorded;
        // a name already taken is never noted.
        struct stat st;
        if (::fstatat(dirFd, candidate.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
            continue;
        if (!folder.empty())
            note(folder + candidate);
        const int fd = ::openat(dirFd, candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) {
            *name = candidate;
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

bool StagingRecord::isOurs(const std::string &name)
{
    if (name.compare(0, kPrefix.size(), kPrefix) != 0 || name.size() < kPrefix.size() + kRandomChars)
        return false;
    for (size_t i = kPrefix.size(); i < kPrefix.size() + kRandomChars; ++i) {
        if (kAlphabet.find(name[i]) == std::string::npos)
            return false;
    }
    const std::string suffix = name.substr(kPrefix.size() + kRandomChars);
    for (const char *ours : kSuffixes) {
        if (suffix == ours)
            return true;
    }
    return false;
}

int StagingRecord::removeLeftovers()
{
    const std::string records = folder();
    if (records.empty())
        return 0;
    DIR *dir = ::opendir(records.c_str());
    if (!dir)
        return 0;
    int removed = 0;
    while (const dirent *entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name[0] == '.' || !endsWith(name, kRecordSuffix))
            continue;
        const int fd = ::openat(::dirfd(dir), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        // Locked: its run is still going, and so may be its files.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            continue;
        }
        const std::string text = readAll(fd);
        for (size_t at = 0; at < text.size();) {
            size_t end = text.find('\n', at);
            if (end == std::string::npos)
                end = text.size();
            const std::string path = text.substr(at, end - at);
            at = end + 1;
            const size_t slash = path.rfind('/');
            if (path.empty() || path[0] != '/' || !isOurs(path.substr(slash + 1)))
                continue;
            struct stat st;
            if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::unlink(path.c_str()) == 0)
                ++removed;
        }
        ::unlinkat(::dirfd(dir), name.c_str(), 0);
        ::close(fd);
    }
    ::closedir(dir);
    return removed;
}

std::string StagingRecord::folder()
{
    if (FixedFolders::home().isEmpty())
        return std::string();
    return QFile::encodeName(FixedFolders::catalogueFolder()).toStdString() + "/.vxscan-staging";
}
