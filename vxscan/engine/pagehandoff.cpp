#include "pagehandoff.h"

#include "pagestream.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

struct Buffer
{
    unsigned char *ptr = nullptr;
    qint64 capacity = 0;
    bool adopted = false;
    // A page encoded as it is read: ptr is its token, no memory of the pool.
    PageStream *stream = nullptr;
};

// An A4 page at 300 dpi in colour is 26 MB, at 600 dpi about 100 MB.
constexpr qint64 kDefaultBudget = qint64(256) << 20;
constexpr int kStreamsInFlight = 8;

// Never destroyed: the writer may still let go of it while the program ends.
struct State
{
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
    PageHandOff::Streamer streamer;
    int peakPageCount = 0;
    qint64 peakByteCount = 0;
};

State &st()
{
    static State *state = new State;
    return *state;
}

qint64 currentBudget()
{
    if (st().budgetBytes > 0)
        return st().budgetBytes;
    // Never more than an eighth of the machine.
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0)
        return std::min(kDefaultBudget, qint64(pages) * pageSize / 8);
    return kDefaultBudget;
}

// One page being read and one for each encoder: more would only take
// memory. On one core this is what the plain hand-off held: the page read
// and the page written.
int maxPages()
{
    return st().encoders + 1;
}

// Page buffers are mapped with their memory in place: touched page by page
// by the reading, a fresh buffer costs the acquisition thread, the one
// thread every page waits for, thousands of faults.
unsigned char *allocatePage(qint64 size)
{
    void *p = mmap(nullptr, size_t(size), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    return p == MAP_FAILED ? nullptr : static_cast<unsigned char *>(p);
}

void freePage(const Buffer &b)
{
    munmap(b.ptr, size_t(b.capacity));
}

void freeCached()
{
    for (const Buffer &b : st().cached)
        freePage(b);
    st().cached.clear();
    st().cachedBytes = 0;
}

// Moves the in-use buffer at ptr back to the cache.
bool giveBack(const unsigned char *ptr, bool adopted)
{
    auto it = std::find_if(st().inUse.begin(), st().inUse.end(),
                           [ptr, adopted](const Buffer &b) { return b.ptr == ptr && b.adopted == adopted; });
    if (it == st().inUse.end())
        return false;
    Buffer b = *it;
    st().inUse.erase(it);
    st().inUseBytes -= b.capacity;
    st().changed.notify_all();
    if (b.stream) {
        delete b.stream;
        return true;
    }
    b.adopted = false;
    st().cached.push_back(b);
    st().cachedBytes += b.capacity;
    st().changed.notify_all();
    return true;
}

// Until the pages in flight leave room for one more of size bytes, and
// there are fewer than most of them.
void waitForRoom(std::unique_lock<std::mutex> &l, qint64 size, qint64 budget, int most)
{
    while (!st().inUse.empty() && (int(st().inUse.size()) >= most || st().inUseBytes + size > budget))
        st().changed.wait(l);
}

} // namespace

void PageHandOff::beginJob()
{
    std::unique_lock<std::mutex> l(st().lock);
    st().running = true;
    st().handedOff = 0;
    st().shown = 0;
    st().peakPageCount = 0;
    st().peakByteCount = 0;
}

unsigned char *PageHandOff::acquire(qint64 size)
{
    if (size <= 0)
        return nullptr;
    std::unique_lock<std::mutex> l(st().lock);
    const qint64 budget = currentBudget();
    waitForRoom(l, size, budget, maxPages());

    // The smallest cached buffer that holds the page.
    auto best = st().cached.end();
    for (auto it = st().cached.begin(); it != st().cached.end(); ++it)
        if (it->capacity >= size && (best == st().cached.end() || it->capacity < best->capacity))
            best = it;
    Buffer b;
    if (best != st().cached.end()) {
        b = *best;
        st().cached.erase(best);
        st().cachedBytes -= b.capacity;
    } else {
        // Make room in the budget from the cache first.
        while (!st().cached.empty() && st().inUseBytes + st().cachedBytes + size > budget) {
            st().cachedBytes -= st().cached.back().capacity;
            freePage(st().cached.back());
            st().cached.pop_back();
        }
        b.ptr = allocatePage(size);
        if (!b.ptr && !st().cached.empty()) {
            freeCached();
            b.ptr = allocatePage(size);
        }
        if (!b.ptr)
            return nullptr;
        b.capacity = size;
    }
    st().inUse.push_back(b);
    st().inUseBytes += b.capacity;
    st().peakPageCount = std::max(st().peakPageCount, int(st().inUse.size()));
    st().peakByteCount = std::max(st().peakByteCount, st().inUseBytes);
    return b.ptr;
}

PageStream *PageHandOff::beginStream(const SANE_Parameters &params, unsigned char **token)
{
    Streamer streamer;
    {
        std::unique_lock<std::mutex> l(st().lock);
        if (!st().running || !st().streamer)
            return nullptr;
        streamer = st().streamer;
        // A streamed page holds no memory of the pool, only its file: more
        // of them may wait for their commit (the catalogue's disk writes)
        // while the next pages are read.
        waitForRoom(l, 0, currentBudget(), kStreamsInFlight);
    }
    // The writer makes the stream's file: not under the lock.
    std::unique_ptr<PageStream> stream = streamer(params);
    if (!stream)
        return nullptr;
    std::unique_lock<std::mutex> l(st().lock);
    Buffer b;
    b.stream = stream.release();
    b.ptr = reinterpret_cast<unsigned char *>(b.stream);
    st().inUse.push_back(b);
    st().peakPageCount = std::max(st().peakPageCount, int(st().inUse.size()));
    *token = b.ptr;
    return b.stream;
}

void PageHandOff::pageStarted(int handOff, const std::function<void()> &report)
{
    std::unique_lock<std::mutex> l(st().lock);
    st().shown = handOff;
    report();
}

void PageHandOff::settle(unsigned char *buffer)
{
    std::unique_lock<std::mutex> l(st().lock);
    giveBack(buffer, false);
}

void PageHandOff::endJob()
{
    std::function<void()> ended;
    {
        std::unique_lock<std::mutex> l(st().lock);
        while (std::any_of(st().inUse.begin(), st().inUse.end(), [](const Buffer &b) { return b.adopted; }))
            st().changed.wait(l);
        st().running = false;
        ended = st().jobEnded;
    }
    if (ended)
        ended();
    std::unique_lock<std::mutex> l(st().lock);
    freeCached();
}

int PageHandOff::adopt(const unsigned char *data)
{
    std::unique_lock<std::mutex> l(st().lock);
    if (!st().running)
        return 0;
    for (Buffer &b : st().inUse) {
        if (b.ptr == data && !b.adopted) {
            b.adopted = true;
            return ++st().handedOff;
        }
    }
    return 0;
}

void PageHandOff::release(const unsigned char *data)
{
    std::unique_lock<std::mutex> l(st().lock);
    giveBack(data, true);
}

PageStream *PageHandOff::streamOf(const unsigned char *data)
{
    std::unique_lock<std::mutex> l(st().lock);
    for (const Buffer &b : st().inUse)
        if (b.ptr == data && b.adopted)
            return b.stream;
    return nullptr;
}

void PageHandOff::pageWritten(int handOff, const std::function<void()> &report)
{
    std::unique_lock<std::mutex> l(st().lock);
    if (handOff == 0 || !st().running || handOff >= st().shown)
        report();
}

void PageHandOff::setWriter(int encoderCount, const std::function<void()> &ended, const Streamer &streamer)
{
    std::unique_lock<std::mutex> l(st().lock);
    st().encoders = std::max(1, encoderCount);
    st().jobEnded = ended;
    st().streamer = streamer;
    st().changed.notify_all();
}

bool PageHandOff::streaming()
{
    std::unique_lock<std::mutex> l(st().lock);
    return bool(st().streamer);
}

void PageHandOff::setBudget(qint64 bytes)
{
    std::unique_lock<std::mutex> l(st().lock);
    st().budgetBytes = std::max<qint64>(0, bytes);
    st().changed.notify_all();
}

qint64 PageHandOff::budget()
{
    std::unique_lock<std::mutex> l(st().lock);
    return currentBudget();
}

int PageHandOff::peakPages()
{
    std::unique_lock<std::mutex> l(st().lock);
    return st().peakPageCount;
}

qint64 PageHandOff::peakBytes()
{
    std::unique_lock<std::mutex> l(st().lock);
    return st().peakByteCount;
}
