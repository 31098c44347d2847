/*
 * Counts each fsync() and fdatasync(), runs the hook if one is set, then makes the raw system
 * call, since the library's name would lead straight back here.
 */
#include "diskwaits.h"

#include <atomic>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

std::atomic<int> waits{0};
std::function<void()> look;

} // namespace

extern "C" int fsync(int fd)
{
    ++waits;
    if (look)
        look();
    return int(::syscall(SYS_fsync, fd));
}

extern "C" int fdatasync(int fd)
{
    ++waits;
    if (look)
        look();
    return int(::syscall(SYS_fdatasync, fd));
}

void DiskWaits::reset()
{
    waits = 0;
    look = nullptr;
}

void DiskWaits::onWait(std::function<void()> f)
{
    look = std::move(f);
}

int DiskWaits::count()
{
    return waits;
}
