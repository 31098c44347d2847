#ifndef CSCANTHREAD_H
#define CSCANTHREAD_H

#include <QByteArray>
#include <QString>
#include <QThread>

#include <atomic>
#include <vector>

class PageCatalogue;
class PageStream;

// The acquisition thread: sleeps between jobs and reads the pages of a job
// from the scanner, handing them one at a time to the page writer through
// data/params/totalsize and the semaphores mutex_save and mutex_scan. Page
// buffers come from PageHandOff, whose budget bounds the pages in flight.
class CScanThread : public QThread
{
    Q_OBJECT
public:
    explicit CScanThread(QObject *parent = nullptr);
    ~CScanThread() override;

    // Per-job setters; call them only while isIdle().
    void setDevice(void *dev);
    void setColorDetection(bool b);
    void setMultiStream(bool b);

    // Finds the scanner again by its model and has it reopened.
    bool scan_reopendevice();
    // Reports a SANE status by its signal and settles the device.
    void ScanErrorCode(int status);

    // The optional stages of a page and of a job, on params and the page in
    // the thread's hands.
    // Colour detection: the page to hand over, data_cur itself or a new
    // black-and-white form (malloc; the caller frees it).
    unsigned char *ColorDetection(unsigned char *data_cur, int sensitivity);
    // Multi-stream: the next form of the page (malloc), null after the last.
    unsigned char *get_MultiStream(unsigned char *data_cur);
    // The job PDF of the catalogue rows after index, in savepath.
    void SaveImageFileAsPdf(PageCatalogue &catalogue, int index, const QString &savepath);

    // True while the thread waits for a job and none was requested yet.
    bool isIdle() const;
    // Initialises mutex_scan and wakes the thread for one job, under
    // scan_mutex. Refused (false) unless the thread is idle, so a job can
    // never start inside another one.
    bool startJob();

    void stop();

    // How long a page may bring nothing before the job ends with an
    // input/output error; tests shorten it.
    void setReadWait(int ms) { m_readWaitMs = ms; }

public slots:
    void setfiletype(int index);
    void cancel_convert();

signals:
    void test_progress(bool show);
    void scanAPage(char *, char *);
    void showFirstImg(int);
    // Device name and model; copies, since they cross threads.
    void mopendevice(QByteArray devname, QString model);
    void mcurrentdeviceinfo(QByteArray devname, QString model);
    void sign_scanNum(int num);
    void sign_scanProgress(int page, int value);
    void sign_delayScan(bool cancelled);
    void sign_invalid_path();
    // The job's page catalogue cannot be opened or created; the text is
    // ready for a box titled "错误".
    void sign_catalogue_failed(QString message);
    void progress_convert_show(bool bUI, int count);
    void progress_convert_index(int index);
    void progress_convert_remaintime(int remaintime);
    void progress_convert_opt(QString opt);
    void progress_convert_time(QString time);
    void progress_convert_imagename(QString imagename);
    // A job PDF that failed and left no file; the text is for the user.
    void sign_convertFailed(QString message);
    void sane_status_unsupported();
    void sane_status_cancelled();
    void sane_status_device_busy();
    void sane_status_inval();
    void sane_status_eof();
    void sane_status_jammed();
    void sane_status_no_docs();
    void sane_status_cover_open();
    void sane_status_io_error();
    void sane_status_no_mem();
    void sane_status_access_denied();
    void sane_status_length_detection();
    void sane_status_unknowen_error(int status);

protected:
    void run() override;

private:
    bool waitForJob();
    void runJob();
    int readPage(unsigned char *buffer, int *got, PageStream *stream = nullptr);
    void handOver(unsigned char *buffer, int index);
    bool sourceIsFlatbed() const;

    std::atomic<bool> m_bStopped{false};
    std::atomic<bool> m_cancel_convert{false};
    bool m_cancel_scan = false;
    bool m_Multistream = false;
    bool m_autoColorDetection = false;
    int m_count = 0;
    QByteArray mFiletype = QByteArrayLiteral("jpg");
    void *mDevice = nullptr;
    int m_readWaitMs = 30000;
    std::vector<unsigned char> m_readWindow;
    // Guarded by scan_mutex.
    // Idle until a job is asked for, also before the thread first runs: a
    // job asked for early waits in m_jobRequested.
    std::atomic<bool> m_idle{true};
    bool m_jobRequested = false;
};

#endif
