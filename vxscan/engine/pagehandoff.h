#ifndef PAGEHANDOFF_H
#define PAGEHANDOFF_H

#include <QtGlobal>

#include <sane/sane.h>

#include <functional>
#include <memory>

class PageStream;

// The pages of a job between the acquisition thread and the page writer.
//
// During a job the acquisition thread reads each page into a buffer of a
// pool bounded by a memory budget. The writer adopts that buffer as it is
// (no copy), releases the acquisition thread at once and gives the buffer
// back once the page is committed, so several pages are encoded while the
// next is read. A buffer that is not from the pool (any other party handing
// a page over) is not adopted: the writer then keeps the plain protocol and
// posts mutex_scan only when the page is done.
//
// With a single encoder nothing would run beside the reading: the writer
// then offers a stream instead, which encodes each page while it is read.
// The stream is handed over in place of the buffer (its token) and counts
// as a page in flight until it is committed.
class PageHandOff
{
public:
    // Acquisition thread.
    static void beginJob();
    // A page buffer of at least size bytes. Waits while the pages in flight
    // fill the budget; a page larger than the budget still gets a buffer
    // once no other page is in flight. Null when the memory cannot be had.
    static unsigned char *acquire(qint64 size);
    // A stream for a page of this frame, or null when the writer encodes
    // pages held whole (then acquire a buffer). Waits like acquire. The
    // token stands for the page where a buffer would: handed over, settled.
    static PageStream *beginStream(const SANE_Parameters &params, unsigned char **token);
    // The page with this hand-off number (1, 2, ... in the job) starts;
    // report runs under the lock that orders it against pageWritten.
    static void pageStarted(int handOff, const std::function<void()> &report);
    // After mutex_scan: the buffer goes back to the pool unless the writer
    // adopted it.
    static void settle(unsigned char *buffer);
    // Waits until every adopted page is committed and the writer has
    // closed what it held for the job; then frees the pool.
    static void endJob();

    // Page writer.
    // The hand-off number of the page in the job, or 0 when the buffer is
    // not the pool's (then the caller still owns it).
    static int adopt(const unsigned char *data);
    // The adopted page is committed or dropped: its buffer goes back.
    static void release(const unsigned char *data);
    // The stream behind an adopted token, or null for a buffer.
    static PageStream *streamOf(const unsigned char *data);
    // Runs report only while the page is the one the progress dialog shows
    // (no later page started), or outside a job.
    static void pageWritten(int handOff, const std::function<void()> &report);
    // Number of encoders of the writer, which bounds the pages in flight;
    // and what the writer does when a job ends (close its connection),
    // called by endJob once every page is committed; and what makes a page's
    // stream (null: pages are held whole).
    using Streamer = std::function<std::unique_ptr<PageStream>(const SANE_Parameters &)>;
    static void setWriter(int encoders, const std::function<void()> &jobEnded, const Streamer &streamer = nullptr);

    // Whether the writer encodes the pages while they are read.
    static bool streaming();

    // Bytes the pages in flight may take; 0 restores the default.
    static void setBudget(qint64 bytes);
    static qint64 budget();
    // Most pages and bytes in flight at once since the last beginJob.
    static int peakPages();
    static qint64 peakBytes();
};

#endif
