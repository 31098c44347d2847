#ifndef CSAVEIMAGETHREAD_H
#define CSAVEIMAGETHREAD_H

#include <FreeImage.h>

#include <QDateTime>
#include <QString>
#include <QThread>

#include <sane/sane.h>
#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Eight decimal digits for a random page name; seeds the C generator with
// the current time in seconds plus x, so a retry within the same second
// draws other digits.
QString Rnd8(int x);

class PageCatalogue;
class PageStream;

// The tone of one page: the table built for it and its background estimate.
struct PageTone
{
    int arrGamma_color[256];
    unsigned char lut[256];
    RGBQUAD rgb;
};

// The page writer: sleeps until the acquisition thread hands over a page
// (mutex_save) and passes it to a few encoder threads, which write it under
// a temporary name in the output folder. One committer then makes the pages
// real in the order they were handed over: names the file and renames it
// into place, adds its catalogue row, logs and announces it. A page adopted
// from PageHandOff releases the acquisition thread (mutex_scan) at once; any
// other page only once it is committed.
class CSaveImageThread : public QThread
{
    Q_OBJECT
public:
    explicit CSaveImageThread(QObject *parent = nullptr);
    ~CSaveImageThread() override;

    void SetImageConfig(bool autormgray, float gamma, int filetype_index, QString filepath, int imagequality,
                        int resolution, int rotate, bool imprevention, const int &background_processing,
                        const int &background_processing_sensitivity, const int &background_processing_setting);
    void SetFilenameFormat(QString format, QString dateformat, bool bDate, bool bTime, int serialnum, bool bCover);
    void stop();

    // Page file writers (pageimagefiles.cpp); 0 on success, -1 when no
    // usable file was written.
    int SaveImageFile(const QString &filename, int bytes_line, int width, int height, int bpp,
                      const unsigned char *data, int totalsize);
    int SaveImageFile_Autormgray(const QString &filename, int bytes_line, int width, int height, int bpp,
                                 const unsigned char *data, int totalsize);
    int SaveImageFileAsBMP(const QString &filename, int byte_line, int width, int height, int bpp,
                           const unsigned char *data, int totalsize);
    int SaveImageFileAsPnm(const QString &filename, int width, int height, int bpp, const unsigned char *data,
                           int totalsize);

    // Where the page names take their date and time from; tests fix it.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    // Tests: runs in an encoder once page n of a job (its hand-off number,
    // or 0 outside a job) was written to its temporary file; false makes
    // the write fail. Set it before the thread starts.
    void setEncoderHook(std::function<bool(int)> hook) { m_encoderHook = std::move(hook); }
    // Encoder threads for the next start: one per core the process may use
    // (at most 8) unless set.
    void setEncoderCount(int n) { m_encoderCount = n; }
    // How long a page waits for a catalogue held by someone else; tests
    // shorten it.
    void setCatalogueWait(int ms) { m_catalogueWaitMs = ms; }

public slots:
    void setfiletype(int index);

signals:
    void test_progress(bool show);
    void scanAPage(int index, QString filename, bool firstimage);
    void sign_scanNum(bool);
    void sign_scanProgress(int page, int value);
    // A page could not be written; the text is ready for a box titled "错误".
    void sign_saveFailed(QString message);

protected:
    void run() override;

private:
    struct Page
    {
        quint64 seq = 0;
        int handOff = 0;
        const unsigned char *pixels = nullptr;
        int size = 0;
        SANE_Parameters params{};
        QString folder;
        QString ext;
        PageTone tone{};
        QString tempFile;
        bool written = false;
        bool progress = false;
    };

    void buildColorTable();
    void encoderLoop();
    void committerLoop();
    void encode(Page &page);
    void takeStreamed(Page &page, PageStream *stream);
    // The stream for a page of this frame when it needs nothing but its rows
    // in order (pageimagefiles.cpp); null otherwise.
    std::unique_ptr<PageStream> streamFor(const SANE_Parameters &p);
    // An empty file beside the pages, for one page's bytes; empty on failure.
    // mode as for open(): a page file's own by default.
    static QString createTempFile(const QString &folder, const QString &ext, mode_t mode = 0666);
    QString pageExtension() const;
    void commit(Page &page);
    void closeCatalogueAfterJob();
    void stopWorkers();
    int encodePage(const QString &filename, int bytes_line, int width, int height, int bpp,
                   const unsigned char *data, int totalsize, PageTone &tone, bool *progress);
    int encodePageAutormgray(const QString &filename, int bytes_line, int width, int height, int bpp,
                             const unsigned char *data, int totalsize, PageTone &tone, bool *progress);
    PageTone currentTone() const;
    QString chooseFileName(const QString &folder, const QString &ext, int pageNumber);
    bool applyRotation(FIBITMAP **dib) const;
    bool saveBitmap(FIBITMAP *dib, const QString &filename, int flags) const;
    int saveOneBit(const QString &filename, int bytes_line, int width, int height, const unsigned char *data,
                   int totalsize, bool rotate, int tiffFlags);
    FIBITMAP *grayBitmap(int bytes_line, int width, int height, const unsigned char *data, int totalsize,
                         const int *table) const;
    FIBITMAP *colorBitmap(int bytes_line, int width, int height, const unsigned char *data, int totalsize,
                          const PageTone &tone) const;
    void colorRow(const unsigned char *src, int pixels, int width, bool bgr, unsigned char *dst,
                  const PageTone &tone) const;
    static void grayRow(const unsigned char *src, int line, const unsigned char *lut, unsigned char *dst);
    bool saveJpegDirect(const QString &filename, int bytes_line, int width, int height, int bpp,
                        const unsigned char *data, int totalsize, const int *grayTable, const PageTone &tone) const;
    int finishPage(const QString &filename, bool *progress);

    bool mAuto_rmgray = true;
    std::atomic<bool> m_bStopped{false};
    bool m_Imprevention = false;
    float m_gamma = 1.3f;
    int mImageQuality = 256;
    int mResolution = 0;
    int mRotate = 0;
    int mBackground_processing = 0;
    int mBackground_processing_sensitivity = 0;
    int mBackground_processing_setting = 0;
    QString mFiletype = QStringLiteral("jpg");
    bool m_date = false;
    bool m_time = false;
    bool m_cover = false;
    int m_serial = 0;
    QString mNameBefore;
    QString mDateFormat;
    RGBQUAD m_rgb = {255, 255, 255, 0};

    int arrGamma_color[256] = {};
    int arrGamma_gray[256] = {};
    // arrGamma_color as bytes, for the pixel loops.
    unsigned char m_colorLut[256] = {};
    std::function<QDateTime()> m_clock;
    std::function<bool(int)> m_encoderHook;
    int m_encoderCount = 0;
    // A reader of the catalogue must not cost a scanned page: far longer
    // than the other connections wait.
    int m_catalogueWaitMs = 30000;

    // The pages between the hand-off and their commit, under m_lock.
    std::mutex m_lock;
    std::condition_variable m_toEncode;
    std::condition_variable m_toCommit;
    std::condition_variable m_committed;
    std::deque<Page> m_encodeQueue;
    std::map<quint64, Page> m_encoded;
    quint64 m_nextSeq = 0;
    quint64 m_commitSeq = 0;
    bool m_workersStop = false;
    bool m_closeCatalogue = false;
    std::vector<std::thread> m_encoders;
    std::thread m_committer;
    bool m_committerRunning = false;
    // The committer's own connection for the length of a job.
    std::unique_ptr<PageCatalogue> m_catalogue;
    int m_lastCommittedId = 0;
    // Pages that went to disk without their row, numbered after the
    // writer's last row (kept from job to job while that row stays last).
    int m_unlistedInJob = 0;
};

#endif
