#include "csaveimagethread.h"

#include "pagecatalogue.h"
#include "pagehandoff.h"
#include "pagestream.h"
#include "scanstate.h"
#include "stagingrecord.h"
#include "userlog.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

QString Rnd8(int x)
{
    srand(static_cast<unsigned>(time(nullptr) + x));
    QString digits;
    for (int i = 0; i < 8; ++i)
        digits += QChar(u'0' + rand() % 10);
    return digits;
}

CSaveImageThread::CSaveImageThread(QObject *parent)
    : QThread(parent)
    , m_clock([] { return QDateTime::currentDateTime(); })
{
}

CSaveImageThread::~CSaveImageThread()
{
    stop();
    quit();
    wait();
}

void CSaveImageThread::setfiletype(int index)
{
    switch (index) {
    case PLX_IMAGE_FORMAT_BMP: mFiletype = QStringLiteral("bmp"); break;
    case PLX_IMAGE_FORMAT_TIFF: mFiletype = QStringLiteral("tiff"); break;
    case PLX_IMAGE_FORMAT_PDF: mFiletype = QStringLiteral("pdf"); break;
    case PLX_IMAGE_FORMAT_OFD: mFiletype = QStringLiteral("ofd"); break;
    case PLX_IMAGE_FORMAT_DOULAYER_OFD: mFiletype = QStringLiteral("双层ofd"); break;
    default: mFiletype = QStringLiteral("jpg"); break;
    }
}

void CSaveImageThread::SetImageConfig(bool autormgray, float gamma, int filetype_index, QString filepath,
                                      int imagequality, int resolution, int rotate, bool imprevention,
                                      const int &background_processing,
                                      const int &background_processing_sensitivity,
                                      const int &background_processing_setting)
{
    Q_UNUSED(autormgray);
    m_gamma = gamma;
    mAuto_rmgray = false;
    m_file_path = filepath;
    setfiletype(filetype_index);
    mImageQuality = 1 << (11 - imagequality);
    mResolution = resolution;
    mRotate = rotate * -90;
    m_Imprevention = imprevention;
    mBackground_processing = background_processing;
    mBackground_processing_sensitivity = background_processing_sensitivity;
    mBackground_processing_setting = background_processing_setting;
}

void CSaveImageThread::SetFilenameFormat(QString format, QString dateformat, bool bDate, bool bTime, int serialnum,
                                         bool bCover)
{
    // The prefix is part of one file name: one holding a "/" would put the
    // pages outside the output folder, so it is not used.
    mNameBefore = format.contains(u'/') || format.contains(QChar(0)) ? QString() : format;
    mDateFormat = dateformat;
    m_date = bDate;
    m_time = bTime;
    m_serial = serialnum;
    m_cover = bCover;
}

// The page files of a job that ends in a document are JPEG (the TIFF of a
// two-layer document).
QString CSaveImageThread::pageExtension() const
{
    if (mFiletype == QLatin1String("pdf") || mFiletype == QLatin1String("ofd"))
        return QStringLiteral("jpg");
    if (mFiletype == QStringLiteral("双层ofd"))
        return QStringLiteral("tif");
    return mFiletype;
}

void CSaveImageThread::stop()
{
    // The thread destroys mutex_save on its way out: post only while it runs,
    // and only once.
    if (!isRunning() || m_bStopped.exchange(true))
        return;
    sem_post(&mutex_save);
}

QString CSaveImageThread::chooseFileName(const QString &folder, const QString &ext, int pageNumber)
{
    const QDateTime now = m_clock();
    // Literal text: a "%" in the prefix is part of the name.
    QString stem;
    if (!mNameBefore.isEmpty())
        stem += mNameBefore + u'-';
    if (m_date)
        stem += now.date().toString(mDateFormat) + u'-';
    if (m_time)
        stem += now.time().toString(QStringLiteral("hhmmss")) + u'-';

    if (m_serial == 0) {
        for (int k = 0;; ++k) {
            const QString candidate = folder + u'/' + stem + u'-' + Rnd8(k) + u'.' + ext;
            if (!QFileInfo::exists(candidate))
                return candidate;
        }
    }

    const QString name = stem + QStringLiteral("%1").arg(pageNumber, m_serial, 10, QChar(u'0'));
    const QString candidate = folder + u'/' + name + u'.' + ext;
    if (m_cover || !QFileInfo::exists(candidate))
        return candidate;
    for (int n = 1;; ++n) {
        const QString next =
            folder + u'/' + name + QStringLiteral("-%1").arg(n, 3, 10, QChar(u'0')) + u'.' + ext;
        if (!QFileInfo::exists(next))
            return next;
    }
}

namespace {

// Encoder threads: one per core this process may run on, at most 8.
int coresAvailable()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return std::clamp(CPU_COUNT(&set), 1, 8);
    return std::clamp(QThread::idealThreadCount(), 1, 8);
}

} // namespace

void CSaveImageThread::run()
{
    for (int i = 0; i < 256; ++i)
        arrGamma_gray[i] = std::clamp(static_cast<int>((i - 128) * 1.4f + 128), 0, 255);

    const int encoders = m_encoderCount > 0 ? m_encoderCount : coresAvailable();
    {
        std::unique_lock<std::mutex> l(m_lock);
        m_workersStop = false;
        m_committerRunning = true;
    }
    for (int k = 0; k < encoders; ++k)
        m_encoders.emplace_back([this] { encoderLoop(); });
    m_committer = std::thread([this] { committerLoop(); });
    // One encoder could only take turns with the reading: the pages are
    // encoded as they are read instead.
    PageHandOff::Streamer streamer;
    if (encoders == 1)
        streamer = [this](const SANE_Parameters &p) { return streamFor(p); };
    PageHandOff::setWriter(encoders, [this] { closeCatalogueAfterJob(); }, streamer);

    for (;;) {
        if (sem_wait(&mutex_save) != 0) {
            if (errno == EINTR)
                continue;
            stopWorkers();
            return;
        }
        // Built in page order, so each page has the contrast of its place.
        if (m_Imprevention)
            m_gamma += 0.3f;
        buildColorTable();
        if (m_bStopped) {
            stopWorkers();
            sem_destroy(&mutex_save);
            return;
        }

        Page page;
        page.folder = m_file_path;
        page.ext = pageExtension();
        page.params = params;
        page.pixels = data;
        page.size = totalsize;

        // A buffer of the job's pool is ours until the page is committed:
        // the acquisition thread may read the next page now.
        page.handOff = PageHandOff::adopt(data);
        const bool adopted = page.handOff != 0;
        PageStream *stream = adopted ? PageHandOff::streamOf(data) : nullptr;
        if (stream)
            takeStreamed(page, stream);
        if (adopted)
            sem_post(&mutex_scan);

        std::unique_lock<std::mutex> l(m_lock);
        page.tone = currentTone();
        const quint64 seq = m_nextSeq++;
        page.seq = seq;
        if (stream) {
            m_encoded.emplace(seq, std::move(page));
            m_toCommit.notify_all();
        } else {
            m_encodeQueue.push_back(std::move(page));
            m_toEncode.notify_one();
        }
        if (!adopted) {
            // Someone else's buffer: it is read until the page is done.
            while (m_commitSeq <= seq)
                m_committed.wait(l);
            sem_post(&mutex_scan);
        }
    }
}

void CSaveImageThread::stopWorkers()
{
    PageHandOff::setWriter(1, nullptr);
    {
        std::unique_lock<std::mutex> l(m_lock);
        m_workersStop = true;
        m_toEncode.notify_all();
        m_toCommit.notify_all();
    }
    for (std::thread &t : m_encoders)
        t.join();
    m_encoders.clear();
    m_committer.join();
}

void CSaveImageThread::encoderLoop()
{
    for (;;) {
        Page page;
        {
            std::unique_lock<std::mutex> l(m_lock);
            while (m_encodeQueue.empty() && !m_workersStop)
                m_toEncode.wait(l);
            if (m_encodeQueue.empty())
                return;
            page = std::move(m_encodeQueue.front());
            m_encodeQueue.pop_front();
        }
        encode(page);
        std::unique_lock<std::mutex> l(m_lock);
        const quint64 seq = page.seq;
        m_encoded.emplace(seq, std::move(page));
        m_toCommit.notify_all();
    }
}

// Writes the page under a temporary name beside its final place, so that a
// failed write never leaves a broken file under a page's name.
void CSaveImageThread::encode(Page &page)
{
    page.tempFile = createTempFile(page.folder, page.ext);
    if (page.tempFile.isEmpty())
        return;

    const SANE_Parameters &p = page.params;
    const int bpp = p.format != SANE_FRAME_GRAY ? 24 : p.depth;
    const int result = mAuto_rmgray
        ? encodePageAutormgray(page.tempFile, p.bytes_per_line, p.pixels_per_line, p.lines, bpp, page.pixels,
                               page.size, page.tone, &page.progress)
        : encodePage(page.tempFile, p.bytes_per_line, p.pixels_per_line, p.lines, bpp, page.pixels, page.size,
                     page.tone, &page.progress);
    page.written = result == 0 && (!m_encoderHook || m_encoderHook(page.handOff));
    if (!page.written) {
        QFile::remove(page.tempFile);
        page.tempFile.clear();
    }
}

QString CSaveImageThread::createTempFile(const QString &folder, const QString &ext, mode_t mode)
{
    const int dir = ::open(QFile::encodeName(folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return QString();
    std::string name;
    // Noted in the record, so that a later run removes it should this one
    // be killed.
    const int fd = StagingRecord::create(dir, "." + ext.toStdString(), mode, &name);
    ::close(dir);
    if (fd < 0)
        return QString();
    ::close(fd);
    return folder + u'/' + QFile::decodeName(QByteArray::fromStdString(name));
}

// A page written while it was read: only its commit is left.
void CSaveImageThread::takeStreamed(Page &page, PageStream *stream)
{
    page.tempFile = stream->takeFile();
    page.written = stream->ok() && (!m_encoderHook || m_encoderHook(page.handOff));
    page.progress = page.written;
    if (!page.written) {
        QFile::remove(page.tempFile);
        page.tempFile.clear();
    }
}

void CSaveImageThread::committerLoop()
{
    std::unique_lock<std::mutex> l(m_lock);
    for (;;) {
        auto next = m_encoded.find(m_commitSeq);
        if (next != m_encoded.end()) {
            Page page = std::move(next->second);
            m_encoded.erase(next);
            l.unlock();
            commit(page);
            if (page.handOff)
                PageHandOff::release(page.pixels);
            l.lock();
            ++m_commitSeq;
            m_committed.notify_all();
            continue;
        }
        if (m_closeCatalogue || (m_workersStop && m_commitSeq == m_nextSeq)) {
            l.unlock();
            m_catalogue.reset();
            l.lock();
            m_closeCatalogue = false;
            m_committed.notify_all();
            if (m_workersStop && m_commitSeq == m_nextSeq) {
                m_committerRunning = false;
                return;
            }
            continue;
        }
        m_toCommit.wait(l);
    }
}

// The job has ended and every page is committed: the connection goes, so
// that nothing holds the catalogue between jobs.
void CSaveImageThread::closeCatalogueAfterJob()
{
    std::unique_lock<std::mutex> l(m_lock);
    if (!m_committerRunning)
        return;
    m_closeCatalogue = true;
    m_toCommit.notify_all();
    while (m_closeCatalogue && m_committerRunning)
        m_committed.wait(l);
}

// Makes one page real, in hand-off order: its name, its file in place, its
// row (committed before the page is announced), its log line, its
// announcement.
void CSaveImageThread::commit(Page &page)
{
    if (!m_catalogue) {
        PageCatalogue::ensureFolder();
        auto catalogue = std::make_unique<PageCatalogue>();
        if (catalogue->open()) {
            // The first statement waits as long as every later one.
            catalogue->setBusyTimeout(m_catalogueWaitMs);
            if (catalogue->createTable()) {
                // A row a page, written at the scanner's pace.
                catalogue->skipDiskWaits();
                m_catalogue = std::move(catalogue);
            }
        }
    }
    // Outside a job each page has a connection of its own, as before.
    std::unique_ptr<PageCatalogue> onePage;
    if (!page.handOff)
        onePage = std::move(m_catalogue);
    // The first page of a job: the numbers go on from the catalogue's last
    // id when the job started. While the catalogue still ends at this
    // writer's last row, the pages it could not list keep the numbers after
    // that row: taken again, they would get a suffix or, with overwriting
    // allowed, replace a listed page.
    if (page.handOff == 1) {
        if (index_pdf_ofd != m_lastCommittedId)
            m_unlistedInJob = 0;
        m_lastCommittedId = index_pdf_ofd;
    }
    int lastId = 0;
    const bool known = onePage ? onePage->lastId(&lastId) : m_catalogue && m_catalogue->lastId(&lastId);
    if (!known)
        lastId = m_lastCommittedId;
    // A page of the job that is on disk but not listed keeps its number:
    // the names stay in step with the job's pages.
    const int unlisted = page.handOff ? m_unlistedInJob : 0;
    const QString filename = chooseFileName(page.folder, page.ext, lastId + unlisted + 1);

    if (!page.written
        || ::rename(QFile::encodeName(page.tempFile).constData(), QFile::encodeName(filename).constData()) != 0) {
        if (!page.tempFile.isEmpty())
            QFile::remove(page.tempFile);
        emit sign_saveFailed(QStringLiteral("扫描件保存失败：%1").arg(filename));
        return;
    }
    {
        std::unique_lock<std::mutex> l(m_lock);
        m_rgb = page.tone.rgb;
    }
    if (page.progress)
        PageHandOff::pageWritten(page.handOff, [this] { emit sign_scanProgress(-1, 100); });

    int id = 0;
    PageCatalogue *catalogue = onePage ? onePage.get() : m_catalogue.get();
    const bool listed = known && catalogue->insertPage(page.folder, filename, page.ext, mResolution, &id);
    appendUserLog(QStringLiteral("扫描件：") + filename + QStringLiteral("      状态：已保存"));
    if (!listed) {
        // The page is on disk; only the list does not know it.
        if (page.handOff)
            ++m_unlistedInJob;
        emit sign_saveFailed(QStringLiteral("扫描件已保存，但未能加入图片列表：%1").arg(filename));
        return;
    }
    m_lastCommittedId = id;
    emit scanAPage(id, filename, firstImage);
    firstImage = false;
}

// Compiled here, so that a program that uses this class alone links
// only what it needs.
#include "moc_csaveimagethread.cpp"
