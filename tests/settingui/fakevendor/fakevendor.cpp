// A stand-in for the scanner maker's driver library, built in three forms:
//   FAKEVENDOR_FULL     the KX* entry points (and an older ReadNVMData that
//                       must not be called next to them)
//   FAKEVENDOR_OLDER    ReadNVMData only
//   FAKEVENDOR_NO_READ  the KX* entry points without KXReadNVMData
// Every call appends a line with its arguments to the file named by
// FAKEVENDOR_LOG. FAKEVENDOR_FAIL=1 makes the readings report failure.

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#define FAKEVENDOR_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

void logCall(const char *format, ...)
{
    const char *path = std::getenv("FAKEVENDOR_LOG");
    if (!path || !*path)
        return;
    FILE *f = std::fopen(path, "a");
    if (!f)
        return;
    std::fprintf(f, "%s ", FAKEVENDOR_FORM);
    va_list args;
    va_start(args, format);
    std::vfprintf(f, format, args);
    va_end(args);
    std::fputc('\n', f);
    std::fclose(f);
}

bool failing()
{
    const char *fail = std::getenv("FAKEVENDOR_FAIL");
    return fail && std::strcmp(fail, "1") == 0;
}

void putCounter(unsigned char *buffer, size_t offset, int value)
{
    std::memcpy(buffer + offset, &value, sizeof value);
}

// The device slot's value after KXInitializeDevice; KXReadNVMData checks it.
const unsigned int kDevice = 0x5a17;

} // namespace

#if defined(FAKEVENDOR_FULL) || defined(FAKEVENDOR_OLDER)
// Fills all 136 bytes, so a smaller buffer shows under AddressSanitizer.
FAKEVENDOR_EXPORT unsigned char ReadNVMData(void *buffer)
{
    logCall("ReadNVMData %s", buffer ? "buffer" : "null");
    if (!buffer || failing())
        return 0;
    unsigned char *b = static_cast<unsigned char *>(buffer);
    std::memset(b, 0xee, 136);
    putCounter(b, 0, 7);
    putCounter(b, 12, 9);
    return 1;
}
#endif

#if defined(FAKEVENDOR_FULL) || defined(FAKEVENDOR_NO_READ)
FAKEVENDOR_EXPORT long KXInitializeDriver(unsigned int tag)
{
    logCall("KXInitializeDriver %u", tag);
    return 1; // "already initialised": the caller terminates and goes on
}

FAKEVENDOR_EXPORT long KXTerminateDriver(unsigned int tag)
{
    logCall("KXTerminateDriver %u", tag);
    return 0;
}

FAKEVENDOR_EXPORT long KXInitializeDevice(unsigned int tag, long reserved, unsigned int *device)
{
    logCall("KXInitializeDevice %u %ld %s", tag, reserved, device ? "slot" : "null");
    if (device)
        *device = kDevice;
    return 0;
}

FAKEVENDOR_EXPORT long KXMemFree(void *memory)
{
    logCall("KXMemFree %p", memory);
    return 0;
}
#endif

#if defined(FAKEVENDOR_FULL)
// Fills all 272 bytes of the buffer the pointer leads to.
FAKEVENDOR_EXPORT long KXReadNVMData(unsigned int tag, unsigned int *device, void **buffer, long reserved,
                                     long *length)
{
    logCall("KXReadNVMData %u %s %s %ld %s", tag, device && *device == kDevice ? "device" : "no-device",
            buffer && *buffer ? "buffer" : "null", reserved, length && *length == 0 ? "length=0" : "length?");
    if (!buffer || !*buffer || failing())
        return 5;
    unsigned char *b = static_cast<unsigned char *>(*buffer);
    std::memset(b, 0xee, 272);
    putCounter(b, 8, 12);
    putCounter(b, 20, 56);
    if (length)
        *length = 272;
    return 0;
}
#endif
