/*
 * Maps a whole regular file read-only and releases it on the next map() or on destruction. The
 * path overload opens the file, lets the descriptor overload do the work and closes it again,
 * which is possible because a mapping outlives its descriptor.
 */
#include "mappedfile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

MappedFile::~MappedFile()
{
    unmap();
}

void MappedFile::unmap()
{
    if (m_data)
        ::munmap(const_cast<unsigned char *>(m_data), m_size);
    m_data = nullptr;
    m_size = 0;
}

bool MappedFile::map(const std::string &path)
{
    unmap();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = map(fd);
    ::close(fd);
    return ok;
}

bool MappedFile::map(int fd)
{
    unmap();
    struct stat st;
    // mmap() refuses a length of 0, so an empty file is turned away here.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0)
        return false;
    // Populated at once: one call instead of a fault per page.
    void *p = ::mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    if (p == MAP_FAILED)
        return false;
    m_data = static_cast<const unsigned char *>(p);
    m_size = size_t(st.st_size);
    return true;
}
