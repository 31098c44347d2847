#include "cscanthread.h"

#include "csaveimagethread.h"
#include "jobpdf.h"
#include "pagecatalogue.h"
#include "pageforms.h"
#include "pagehandoff.h"
#include "pagestream.h"
#include "scanstate.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMutexLocker>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// Status the scanner's backend uses for a wrong paper length.
constexpr int kStatusLengthDetection = 100;
constexpr int kReadChunk = 65536;
// Between reads that brought nothing.
constexpr int kEmptyReadPauseMs = 5;
// What readPage returns when a stop request ended the wait for data; no
// SANE status has this value.
constexpr int kStoppedWhileWaiting = -1;

// The page writer handles 1-bit and 8-bit grey and single-frame 8-bit RGB
// only; anything else would be read past the end of the page buffer.
bool frameSupported(const SANE_Parameters &p)
{
    if (p.pixels_per_line <= 0 || p.lines <= 0 || p.bytes_per_line <= 0 || !p.last_frame)
        return false;
    qint64 rowBytes = 0;
    if (p.format == SANE_FRAME_GRAY && p.depth == 1)
        rowBytes = (qint64(p.pixels_per_line) + 7) / 8;
    else if (p.format == SANE_FRAME_GRAY && p.depth == 8)
        rowBytes = p.pixels_per_line;
    else if (p.format == SANE_FRAME_RGB && p.depth == 8)
        rowBytes = qint64(p.pixels_per_line) * 3;
    else
        return false;
    return p.bytes_per_line >= rowBytes;
}

// n bytes to a page buffer that encoders on other cores read: stored past
// the caches, since the buffer's lines are theirs and the page is far larger
// than any cache.
void copyToPage(unsigned char *dst, const unsigned char *src, size_t n)
{
#if defined(__x86_64__)
    const size_t head = std::min(n, size_t((16 - (reinterpret_cast<uintptr_t>(dst) & 15)) & 15));
    std::memcpy(dst, src, head);
    size_t i = head;
    for (; i + 64 <= n; i += 64) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + i + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + i + 32));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + i + 48));
        _mm_stream_si128(reinterpret_cast<__m128i *>(dst + i), a);
        _mm_stream_si128(reinterpret_cast<__m128i *>(dst + i + 16), b);
        _mm_stream_si128(reinterpret_cast<__m128i *>(dst + i + 32), c);
        _mm_stream_si128(reinterpret_cast<__m128i *>(dst + i + 48), d);
    }
    std::memcpy(dst + i, src + i, n - i);
    // Such stores are ordered by nothing else: the page must be whole when
    // an encoder reads it.
    _mm_sfence();
#else
    std::memcpy(dst, src, n);
#endif
}

void waitScanSemaphore()
{
    while (sem_wait(&mutex_scan) != 0 && errno == EINTR) {
    }
}

} // namespace

CScanThread::CScanThread(QObject *parent)
    : QThread(parent)
{
}

CScanThread::~CScanThread()
{
    stop();
    quit();
    wait();
}

void CScanThread::setDevice(void *dev)
{
    mDevice = dev;
}

void CScanThread::setfiletype(int index)
{
    switch (index) {
    case PLX_IMAGE_FORMAT_BMP: mFiletype = "bmp"; break;
    case PLX_IMAGE_FORMAT_TIFF: mFiletype = "tiff"; break;
    case PLX_IMAGE_FORMAT_PDF: mFiletype = "pdf"; break;
    case PLX_IMAGE_FORMAT_OFD: mFiletype = "ofd"; break;
    case PLX_IMAGE_FORMAT_DOULAYER_OFD: mFiletype = "双层ofd"; break;
    default: mFiletype = "jpg"; break;
    }
}

void CScanThread::setColorDetection(bool b)
{
    m_autoColorDetection = b;
}

void CScanThread::setMultiStream(bool b)
{
    m_Multistream = b;
}

void CScanThread::cancel_convert()
{
    m_cancel_convert = true;
}

bool CScanThread::isIdle() const
{
    return m_idle;
}

bool CScanThread::startJob()
{
    QMutexLocker lock(&scan_mutex);
    if (!m_idle || m_jobRequested || m_bStopped)
        return false;
    // The thread destroyed the semaphore at the end of the last job.
    sem_init(&mutex_scan, 0, 0);
    m_idle = false;
    m_jobRequested = true;
    scan_mutex_wait.wakeAll();
    return true;
}

void CScanThread::stop()
{
    QMutexLocker lock(&scan_mutex);
    m_bStopped = true;
    scan_mutex_wait.wakeAll();
}

bool CScanThread::waitForJob()
{
    QMutexLocker lock(&scan_mutex);
    // A job requested before the thread got here is not lost, and the
    // thread never looks idle while it is pending.
    while (!m_bStopped && !m_jobRequested) {
        m_idle = true;
        scan_mutex_wait.wait(&scan_mutex);
    }
    m_idle = false;
    m_jobRequested = false;
    m_count = 0;
    return !m_bStopped;
}

void CScanThread::run()
{
    while (waitForJob())
        runJob();
}

bool CScanThread::sourceIsFlatbed() const
{
    if (!mDevice)
        return false;
    SANE_Int count = 0;
    if (sane_control_option(mDevice, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD)
        return false;
    for (SANE_Int o = 1; o < count; ++o) {
        const SANE_Option_Descriptor *d = sane_get_option_descriptor(mDevice, o);
        if (!d || !d->name || std::strcmp(d->name, "source") != 0 || d->type != SANE_TYPE_STRING
            || d->size <= 0 || !SANE_OPTION_IS_ACTIVE(d->cap))
            continue;
        std::vector<char> value(size_t(d->size) + 1, '\0');
        if (sane_control_option(mDevice, o, SANE_ACTION_GET_VALUE, value.data(), nullptr) != SANE_STATUS_GOOD)
            return false;
        return qstricmp(value.data(), "Flatbed") == 0;
    }
    return false;
}

void CScanThread::runJob()
{
    index_pdf_ofd = 0;
    firstImage = true;
    const QString folder = m_file_path;

    PageCatalogue::ensureFolder();
    const QByteArray folderName = QFile::encodeName(folder);
    bool usable = !folderName.isEmpty();
    if (usable && !QDir(folder).exists())
        usable = ::mkdir(folderName.constData(), 0777) == 0;
    if (usable)
        usable = ::access(folderName.constData(), W_OK) == 0;
    if (!usable) {
        sem_destroy(&mutex_scan);
        emit sign_invalid_path();
        return;
    }

    PageCatalogue catalogue;
    int lastId = 0;
    if (!catalogue.open() || !catalogue.createTable()) {
        // Nothing was scanned yet: say so and keep serving later jobs.
        catalogue.close();
        sem_destroy(&mutex_scan);
        emit sign_catalogue_failed(
            (catalogue.busy() ? QStringLiteral("扫描记录文件正被其他程序占用：%1\n请稍后重试")
                              : QStringLiteral("无法打开或创建扫描记录文件：%1\n请检查主目录（HOME）是否存在并可写入"))
                .arg(PageCatalogue::filePath()));
        return;
    }
    if (catalogue.lastId(&lastId))
        index_pdf_ofd = lastId;

    emit test_progress(true);

    // Many backends never report an empty flatbed, and the cancel button is
    // hidden: a flatbed job is one page.
    const bool flatbed = sourceIsFlatbed();
    int i = 0;
    int reopens = 0;
    bool failed = false;
    int readStatus = SANE_STATUS_GOOD;
    auto cancelDevice = [this] {
        if (mDevice)
            sane_cancel(mDevice);
    };
    PageHandOff::beginJob();

    for (;;) {
        if (page_to_scan != 0 && i >= page_to_scan) {
            cancelDevice();
            break;
        }
        if ((dorvik_dri || flatbed) && i > 0) {
            cancelDevice();
            break;
        }
        if (m_bStopped) {
            // Shutting down: the window closes the scanner after us.
            cancelDevice();
            break;
        }
        if (cancel_scan) {
            m_cancel_scan = true;
            cancelDevice();
            break;
        }

        // A handle lost earlier goes through the reopen below.
        const int status = mDevice ? int(sane_start(mDevice)) : int(SANE_STATUS_IO_ERROR);

        if (cancel_scan) {
            m_cancel_scan = false;
            cancelDevice();
            break;
        }
        if (status == SANE_STATUS_NO_DOCS) {
            msleep(10);
            if (i == 0) {
                failed = true;
                emit sane_status_no_docs();
            }
            cancelDevice();
            break;
        }
        if (status == SANE_STATUS_IO_ERROR) {
            if (adf && i > 0) {
                msleep(10);
                cancelDevice();
                break;
            }
            msleep(5);
            if (mDevice) {
                sane_cancel(mDevice);
                sane_close(mDevice);
            }
            mDevice = nullptr;
            device = nullptr;
            if (reopens > 3 || !scan_reopendevice()) {
                failed = true;
                emit sane_status_io_error();
                break;
            }
            ++reopens;
            mDevice = device;
            i = 0;
            continue;
        }
        if (status != SANE_STATUS_GOOD) {
            ScanErrorCode(status);
            failed = true;
            break;
        }

        PageHandOff::pageStarted(m_count + 1, [this, i] { emit sign_scanProgress(i + 1, 1); });

        if (sane_get_parameters(mDevice, &params) != SANE_STATUS_GOOD || !frameSupported(params)) {
            ScanErrorCode(SANE_STATUS_UNSUPPORTED);
            failed = true;
            break;
        }
        const qint64 size = qint64(params.lines) * params.bytes_per_line;
        // Waits while the pages in flight fill the memory budget. A page that
        // is only written as it comes (no colour detection, no other forms)
        // may be encoded while it is read, then it takes no buffer.
        unsigned char *buffer = nullptr;
        PageStream *stream = nullptr;
        if (size <= INT_MAX && !m_autoColorDetection && !m_Multistream)
            stream = PageHandOff::beginStream(params, &buffer);
        if (!stream && size <= INT_MAX)
            buffer = PageHandOff::acquire(size);
        if (!buffer) {
            ScanErrorCode(SANE_STATUS_NO_MEM);
            failed = true;
            break;
        }
        totalsize = int(size);

        int p = 0;
        readStatus = readPage(buffer, &p, stream);
        if (readStatus == kStoppedWhileWaiting) {
            // Shutting down: the page is dropped without a word, as at a
            // stop between pages.
            PageHandOff::settle(buffer);
            cancelDevice();
            readStatus = SANE_STATUS_GOOD;
            failed = true;
            break;
        }
        if (readStatus != SANE_STATUS_GOOD && readStatus != SANE_STATUS_EOF) {
            PageHandOff::settle(buffer);
            failed = true;
            break;
        }
        // A page that ended early gets a white tail (a set bit is black at
        // 1 bit).
        if (stream)
            stream->finish();
        else if (p < totalsize)
            std::memset(buffer + p, params.depth == 1 ? 0x00 : 0xFF, size_t(totalsize - p));

        // Colour detection may hand the page over in black and white, and
        // multi-stream hands over its grey and black-and-white forms after it.
        unsigned char *page = m_autoColorDetection ? ColorDetection(buffer, 2) : buffer;
        for (;;) {
            // The writer reads totalsize bytes: it must be this form's size.
            totalsize = params.lines * params.bytes_per_line;
            handOver(page, i);
            ++i;
            unsigned char *next = m_Multistream ? get_MultiStream(page) : nullptr;
            if (page != buffer)
                std::free(page);
            if (!next)
                break;
            page = next;
        }
        // The scanned page goes back to the pool unless the writer kept it.
        PageHandOff::settle(buffer);
    }
    // The writer may still be writing the last pages; the end of the job
    // (progress, repeat countdown, shutdown) follows only once they are
    // committed.
    PageHandOff::endJob();

    firstImage = false;
    emit test_progress(false);
    if (readStatus != SANE_STATUS_GOOD && readStatus != SANE_STATUS_EOF) {
        ScanErrorCode(readStatus);
        readStatus = SANE_STATUS_GOOD;
    }
    if (!failed && !m_cancel_scan && mFiletype == "pdf") {
        // A cancel meant for an export does not stop this one.
        m_cancel_convert = false;
        emit progress_convert_show(true, m_count);
        emit progress_convert_opt(QStringLiteral("准备中…"));
        SaveImageFileAsPdf(catalogue, index_pdf_ofd, folder);
        emit progress_convert_show(false, 0);
    }
    sem_destroy(&mutex_scan);
    if (m_cancel_scan) {
        m_cancel_scan = false;
        cancel_scan = false;
    } else {
        emit sign_delayScan(cancel_scan);
        cancel_scan = false;
    }
    catalogue.close();
}

// Reads the page into buffer (or the stream) up to EOF; *got receives the
// bytes of the page read.
// Bytes past the buffer are read and dropped, so that the next start
// begins a new page. A read that is GOOD but empty means the data is not
// there yet (the SANE standard allows it): read on, but give up as an
// input/output error once nothing came for the read wait, and at once when
// the thread is asked to stop.
int CScanThread::readPage(unsigned char *buffer, int *got, PageStream *stream)
{
    std::vector<unsigned char> rest;
    QElapsedTimer idle;
    for (;;) {
        SANE_Int len = 0;
        int status;
        if (*got < totalsize) {
            int room = totalsize - *got;
            unsigned char *at;
            if (stream) {
                int space = 0;
                at = stream->space(&space);
                room = qMin(room, space);
            } else {
                m_readWindow.resize(kReadChunk);
                at = m_readWindow.data();
            }
            // The stream's window is sized in whole rows.
            const int asked = stream ? room : qMin(kReadChunk, room);
            status = sane_read(mDevice, at, asked, &len);
            // Never more than was asked for, whatever the backend says.
            len = qBound(0, int(len), asked);
            if (status == SANE_STATUS_GOOD && len > 0) {
                if (stream)
                    stream->filled(len);
                else
                    copyToPage(buffer + *got, at, size_t(len));
            }
        } else {
            rest.resize(kReadChunk);
            status = sane_read(mDevice, rest.data(), kReadChunk, &len);
        }
        if (status != SANE_STATUS_GOOD)
            return status;
        if (len > 0) {
            if (*got < totalsize)
                *got += len;
            idle.invalidate();
            continue;
        }
        if (m_bStopped)
            return kStoppedWhileWaiting;
        if (!idle.isValid())
            idle.start();
        else if (idle.hasExpired(m_readWaitMs))
            return SANE_STATUS_IO_ERROR;
        msleep(kEmptyReadPauseMs);
    }
}

unsigned char *CScanThread::ColorDetection(unsigned char *data_cur, int sensitivity)
{
    unsigned char *bw = ColorDetectionForm(data_cur, &params, sensitivity);
    return bw ? bw : data_cur;
}

unsigned char *CScanThread::get_MultiStream(unsigned char *data_cur)
{
    return MultiStreamForm(data_cur, &params);
}

void CScanThread::SaveImageFileAsPdf(PageCatalogue &catalogue, int index, const QString &savepath)
{
    const JobPdf::Progress progress{[this](QString t) { emit progress_convert_opt(t); },
                                    [this](int k) { emit progress_convert_index(k); },
                                    [this](QString n) { emit progress_convert_imagename(n); },
                                    [this](int t) { emit progress_convert_remaintime(t); }};
    const QString failure = JobPdf::build(catalogue, index, savepath, m_count, m_cancel_convert, progress);
    if (!failure.isEmpty())
        emit sign_convertFailed(failure);
}

// Every page reaches the writer here, its pixels in buffer and its frame in
// params.
void CScanThread::handOver(unsigned char *buffer, int index)
{
    data = buffer;
    sem_post(&mutex_save);
    ++m_count;
    emit sign_scanNum(index + 1);
    waitScanSemaphore();
    data = nullptr;
    // The writer usually keeps the buffer until the page is committed.
    PageHandOff::settle(buffer);
}

bool CScanThread::scan_reopendevice()
{
    if (device)
        sane_close(device);
    device = nullptr;
    mDevice = nullptr;

    const SANE_Device **list = nullptr;
    if (sane_get_devices(&list, SANE_TRUE) != SANE_STATUS_GOOD || !list || !list[0])
        return false;
    const QByteArray model = current_model.toUtf8();
    const SANE_Device *found = nullptr;
    for (int k = 0; list[k]; ++k) {
        if (list[k]->model && model == list[k]->model) {
            found = list[k];
            break;
        }
    }
    if (!found || !found->name)
        return false;

    const QByteArray name(found->name);
    const QString foundModel = QString::fromUtf8(found->model);
    current_name = QString::fromUtf8(name);
    reopendev = false;
    emit mopendevice(name, foundModel);
    emit mcurrentdeviceinfo(name, foundModel);

    // Outside this thread the reopen slot has already run inside the
    // emission: a failed open must not freeze the window while we poll.
    if (QThread::currentThread() != this)
        return reopendev.exchange(false);

    for (int k = 0;; ++k) {
        if (reopendev.exchange(false))
            return true;
        if (k == 100)
            return false;
        msleep(100);
    }
}

void CScanThread::ScanErrorCode(int status)
{
    msleep(5);
    switch (status) {
    case SANE_STATUS_UNSUPPORTED: emit sane_status_unsupported(); break;
    case SANE_STATUS_CANCELLED: emit sane_status_cancelled(); break;
    case SANE_STATUS_DEVICE_BUSY: emit sane_status_device_busy(); break;
    case SANE_STATUS_INVAL: emit sane_status_inval(); break;
    case SANE_STATUS_EOF: emit sane_status_eof(); break;
    case SANE_STATUS_JAMMED: emit sane_status_jammed(); break;
    case SANE_STATUS_COVER_OPEN: emit sane_status_cover_open(); break;
    case SANE_STATUS_IO_ERROR: emit sane_status_io_error(); break;
    case SANE_STATUS_NO_MEM: emit sane_status_no_mem(); break;
    case SANE_STATUS_ACCESS_DENIED: emit sane_status_access_denied(); break;
    case kStatusLengthDetection: emit sane_status_length_detection(); break;
    default: emit sane_status_unknowen_error(status); break;
    }
    if (status != kStatusLengthDetection && mDevice)
        sane_cancel(mDevice);
    if (status == SANE_STATUS_IO_ERROR) {
        // The next job start reopens the scanner.
        if (mDevice)
            sane_close(mDevice);
        device = nullptr;
        mDevice = nullptr;
    }
}

// Compiled here, so that a program that uses this class alone links
// only what it needs.
#include "moc_cscanthread.cpp"
