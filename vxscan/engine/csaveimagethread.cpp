#include "csaveimagethread.h"

#include "tessaroglobals.h"

#include <cerrno>

CSaveImageThread::CSaveImageThread(QObject *parent)
    : QThread(parent)
{
}

CSaveImageThread::~CSaveImageThread()
{
    stop();
    wait();
}

void CSaveImageThread::stop()
{
    // Post only while the thread runs: it destroys the semaphore on its way out.
    if (!isRunning() || m_bStopped)
        return;
    m_bStopped = true;
    sem_post(&mutex_save);
}

void CSaveImageThread::run()
{
    while (!m_bStopped) {
        if (sem_wait(&mutex_save) != 0 && errno == EINTR)
            continue;
    }
    sem_destroy(&mutex_save);
}
