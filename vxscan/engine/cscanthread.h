#ifndef CSCANTHREAD_H
#define CSCANTHREAD_H

#include <QByteArray>
#include <QString>
#include <QThread>

#include <atomic>

// The acquisition thread: sleeps between jobs and reads the pages of a job
// from the scanner.
class CScanThread : public QThread
{
    Q_OBJECT
public:
    explicit CScanThread(QObject *parent = nullptr);
    ~CScanThread() override;

    void stop();

public slots:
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
    void progress_convert_show(bool bUI, int count);
    void progress_convert_index(int index);
    void progress_convert_remaintime(int remaintime);
    void progress_convert_opt(QString opt);
    void progress_convert_time(QString time);
    void progress_convert_imagename(QString imagename);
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
    bool m_bStopped = false;
    std::atomic<bool> m_cancel_convert{false};
};

#endif
