#include "pagehandoff.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <unistd.h>
#include <vector>

namespace {

struct Buffer
{
    unsigned char *ptr = nullptr;
    qint64 capacity = 0;
    bool adopted = false;
};

// An A4 page at 300 dpi in colour is 26 MB, at 600 dpi about 100 MB.
constexpr qint64 kDefaultBudget = qint64(256) << 20;

std::mutex lock;
std::condition_variable changed;
bool running = false;
int handedOff = 0;
int shown = 0;
std::vector<Buffer> inUse;
// Buffers given back, kept for the next pages of the job: a fresh
// page-sized block per page costs more in page faults than the reading.
std::vector<Buffer> cached;
qint64 inUseBytes = 0;
qint64 cachedBytes = 0;
qint64 budgetBytes = 0;
int encoders = 1;
std::function<void()> jobEnded;
int peakPageCount = 0;
qint64 peakByteCount = 0;

qint64 currentBudget()
{
    if (budgetBytes > 0)
        return budgetBytes;
    // Never more than an eighth of the machine.
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0)
        return std::min(kDefaultBudget, qint64(pages) * pageSize / 8);
    return kDefaultBudget;
}

// One page being read, one waiting for its turn to be committed, and one for
// each encoder: more would only take memory.
int maxPages()
{
    return encoders + 2;
}

void freeCached()
{
    for (const Buffer &b : cached)
        std::free(b.ptr);
    cached.clear();
    cachedBytes = 0;
}

// Moves the in-use buffer at ptr back to the cache.
bool giveBack(const unsigned char *ptr, bool adopted)
{
    auto it = std::find_if(inUse.begin(), inUse.end(),
                           [ptr, adopted](const Buffer &b) { return b.ptr == ptr && b.adopted == adopted; });
    if (it == inUse.end())
        return false;
    Buffer b = *it;
    inUse.erase(it);
    inUseBytes -= b.capacity;
    b.adopted = false;
    cached.push_back(b);
    cachedBytes += b.capacity;
    changed.notify_all();
    return true;
}

} // namespace

void PageHandOff::beginJob()
{
    std::unique_lock<std::mutex> l(lock);
    running = true;
    handedOff = 0;
    shown = 0;
    peakPageCount = 0;
    peakByteCount = 0;
}

unsigned char *PageHandOff::acquire(qint64 size)
{
    if (size <= 0)
        return nullptr;
    std::unique_lock<std::mutex> l(lock);
    const qint64 budget = currentBudget();
    while (!inUse.empty() && (int(inUse.size()) >= maxPages() || inUseBytes + size > budget))
        changed.wait(l);

    // The smallest cached buffer that holds the page.
    auto best = cached.end();
    for (auto it = cached.begin(); it != cached.end(); ++it)
        if (it->capacity >= size && (best == cached.end() || it->capacity < best->capacity))
            best = it;
    Buffer b;
    if (best != cached.end()) {
        b = *best;
        cached.erase(best);
        cachedBytes -= b.capacity;
    } else {
        // Make room in the budget from the cache first.
        while (!cached.empty() && inUseBytes + cachedBytes + size > budget) {
            cachedBytes -= cached.back().capacity;
            std::free(cached.back().ptr);
            cached.pop_back();
        }
        b.ptr = static_cast<unsigned char *>(std::malloc(size_t(size)));
        if (!b.ptr && !cached.empty()) {
            freeCached();
            b.ptr = static_cast<unsigned char *>(std::malloc(size_t(size)));
        }
        if (!b.ptr)
            return nullptr;
        b.capacity = size;
    }
    inUse.push_back(b);
    inUseBytes += b.capacity;
    peakPageCount = std::max(peakPageCount, int(inUse.size()));
    peakByteCount = std::max(peakByteCount, inUseBytes);
    return b.ptr;
}

void PageHandOff::pageStarted(int handOff, const std::function<void()> &report)
{
    std::unique_lock<std::mutex> l(lock);
    shown = handOff;
    report();
}

void PageHandOff::settle(unsigned char *buffer)
{
    std::unique_lock<std::mutex> l(lock);
    giveBack(buffer, false);
}

void PageHandOff::endJob()
{
    std::function<void()> ended;
    {
        std::unique_lock<std::mutex> l(lock);
        while (std::any_of(inUse.begin(), inUse.end(), [](const Buffer &b) { return b.adopted; }))
            changed.wait(l);
        running = false;
        ended = jobEnded;
    }
    if (ended)
        ended();
    std::unique_lock<std::mutex> l(lock);
    freeCached();
}

int PageHandOff::adopt(const unsigned char *data)
{
    std::unique_lock<std::mutex> l(lock);
    if (!running)
        return 0;
    for (Buffer &b : inUse) {
        if (b.ptr == data && !b.adopted) {
            b.adopted = true;
            return ++handedOff;
        }
    }
    return 0;
}

void PageHandOff::release(const unsigned char *data)
{
    std::unique_lock<std::mutex> l(lock);
    giveBack(data, true);
}

void PageHandOff::pageWritten(int handOff, const std::function<void()> &report)
{
    std::unique_lock<std::mutex> l(lock);
    if (handOff == 0 || !running || handOff >= shown)
        report();
}

void PageHandOff::setWriter(int encoderCount, const std::function<void()> &ended)
{
    std::unique_lock<std::mutex> l(lock);
    encoders = std::max(1, encoderCount);
    jobEnded = ended;
    changed.notify_all();
}

void PageHandOff::setBudget(qint64 bytes)
{
    std::unique_lock<std::mutex> l(lock);
    budgetBytes = std::max<qint64>(0, bytes);
    changed.notify_all();
}

qint64 PageHandOff::budget()
{
    std::unique_lock<std::mutex> l(lock);
    return currentBudget();
}

int PageHandOff::peakPages()
{
    std::unique_lock<std::mutex> l(lock);
    return peakPageCount;
}

qint64 PageHandOff::peakBytes()
{
    std::unique_lock<std::mutex> l(lock);
    return peakByteCount;
}
