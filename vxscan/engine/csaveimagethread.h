#ifndef CSAVEIMAGETHREAD_H
#define CSAVEIMAGETHREAD_H

#include <QString>
#include <QThread>

// The page writer: names and writes each page that the acquisition thread
// hands over.
class CSaveImageThread : public QThread
{
    Q_OBJECT
public:
    explicit CSaveImageThread(QObject *parent = nullptr);
    ~CSaveImageThread() override;

    void stop();

signals:
    void test_progress(bool show);
    void scanAPage(int index, QString filename, bool firstimage);
    void sign_scanNum(bool);
    void sign_scanProgress(int page, int value);

protected:
    void run() override;

private:
    bool m_bStopped = false;
};

#endif
