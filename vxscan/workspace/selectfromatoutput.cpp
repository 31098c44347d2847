#include "selectfromatoutput.h"

#include "tessaroglobals.h"

SelectFromatOutput::SelectFromatOutput(QObject *parent)
    : QThread(parent)
{
}

SelectFromatOutput::~SelectFromatOutput()
{
    stop();
    wait();
}

void SelectFromatOutput::stop()
{
    QMutexLocker lock(&mutex_saveas);
    m_bStopped = true;
    saveas_mutex_wait.wakeAll();
}

void SelectFromatOutput::cancel_convert()
{
    m_cancel = true;
}

void SelectFromatOutput::run()
{
    QMutexLocker lock(&mutex_saveas);
    while (!m_bStopped)
        saveas_mutex_wait.wait(&mutex_saveas);
}
