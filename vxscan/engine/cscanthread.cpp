#include "cscanthread.h"

#include "cscanthreadglobals.h"
#include "tessaroglobals.h"

unsigned char *data = nullptr;
SANE_Parameters params;
int totalsize = 0;
std::atomic<bool> cancel_scan{false};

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

void CScanThread::stop()
{
    QMutexLocker lock(&scan_mutex);
    m_bStopped = true;
    scan_mutex_wait.wakeAll();
}

void CScanThread::cancel_convert()
{
    m_cancel_convert = true;
}

void CScanThread::run()
{
    QMutexLocker lock(&scan_mutex);
    while (!m_bStopped)
        scan_mutex_wait.wait(&scan_mutex);
}
