#include "busywork.h"

#include "waitingdialog.h"

#include <QEventLoop>
#include <QThread>
#include <QTimer>

namespace {

// The busy note appears only for work that the user would notice.
constexpr int kBusyNoteDelayMs = 300;

} // namespace

void runOffGui(WaitingDialog *note, const std::function<void()> &work)
{
    QThread *worker = QThread::create(work);
    QEventLoop loop;
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    QTimer delay;
    delay.setSingleShot(true);
    QObject::connect(&delay, &QTimer::timeout, note, [note] { note->mshow(true); });
    delay.start(kBusyNoteDelayMs);
    worker->start();
    // No clicks or keys meanwhile: no second edit may start on the same page.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker->wait();
    delete worker;
    delay.stop();
    if (note->isVisible())
        note->mshow(false);
}
