#include "diskwaits.h"

#include <atomic>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

std::atomic<int> waits{0};

} // namespace

extern "C" int fsync(int fd)
{
    ++waits;
    return int(::syscall(SYS_fsync, fd));
}

extern "C" int fdatasync(int fd)
{
    ++waits;
    return int(::syscall(SYS_fdatasync, fd));
}

void DiskWaits::reset()
{
    waits = 0;
}

int DiskWaits::count()
{
    return waits;
}
