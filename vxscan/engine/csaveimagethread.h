#ifndef CSAVEIMAGETHREAD_H
#define CSAVEIMAGETHREAD_H

#include <FreeImage.h>

#include <QDateTime>
#include <QString>
#include <QThread>

#include <atomic>
#include <functional>

// Eight decimal digits for a random page name; seeds the C generator with
// the current time in seconds plus x, so a retry within the same second
// draws other digits.
QString Rnd8(int x);

// Lets the page writer release the acquisition thread (mutex_scan) as soon as
// it holds its own copy of the page, so that the next page is read while this
// one is written. The acquisition thread allows it for a job and, before the
// job ends, waits until the writer has finished the last page; any other
// party handing pages over keeps the plain protocol.
class PageHandOff
{
public:
    // Acquisition thread, before the first page of a job.
    static void beginJob();
    // Acquisition thread: waits until no page is being written, then ends
    // the early release and frees the writer's copy.
    static void endJob();
    // Writer: a copy of the page in a buffer kept for the job, counted as
    // being written until pageDone(); null when no early release is allowed
    // or the copy cannot be made.
    static const unsigned char *holdCopy(const unsigned char *data, int size);
    static void pageDone();
};

// The page writer: sleeps until the acquisition thread hands over a page
// (mutex_save), names it, catalogues it, writes the image file, logs and
// announces it, and releases the acquisition thread (mutex_scan).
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

    // Page file writers; 0 on success, -1 when no usable file was written.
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
    void buildColorTable();
    QString chooseFileName(const QString &folder, const QString &ext, int pageNumber);
    bool applyRotation(FIBITMAP **dib) const;
    bool saveBitmap(FIBITMAP *dib, const QString &filename, int flags) const;
    int saveOneBit(const QString &filename, int bytes_line, int width, int height, const unsigned char *data,
                   int totalsize, bool rotate, int tiffFlags);
    FIBITMAP *grayBitmap(int bytes_line, int width, int height, const unsigned char *data, int totalsize,
                         const int *table) const;
    FIBITMAP *colorBitmap(int bytes_line, int width, int height, const unsigned char *data, int totalsize) const;
    void colorRow(const unsigned char *src, int pixels, int width, bool bgr, unsigned char *dst) const;
    static void grayRow(const unsigned char *src, int line, const unsigned char *lut, unsigned char *dst);
    bool saveJpegDirect(const QString &filename, int bytes_line, int width, int height, int bpp,
                        const unsigned char *data, int totalsize, const int *grayTable) const;
    int finishPage(const QString &filename);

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
};

#endif
