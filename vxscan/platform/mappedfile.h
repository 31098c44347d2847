#ifndef MAPPEDFILE_H
#define MAPPEDFILE_H

#include <cstddef>
#include <string>

// A regular file mapped read-only, so its bytes go to the output without a
// copy of their own.
class MappedFile
{
public:
    MappedFile() = default;
    ~MappedFile();
    MappedFile(const MappedFile &) = delete;
    MappedFile &operator=(const MappedFile &) = delete;

    // False for a missing, empty or unreadable file.
    bool map(const std::string &path);
    // The same for a file already open, which stays open; false also for
    // anything but a regular file.
    bool map(int fd);
    const unsigned char *data() const { return m_data; }
    size_t size() const { return m_size; }

private:
    void unmap();

    const unsigned char *m_data = nullptr;
    size_t m_size = 0;
};

#endif
