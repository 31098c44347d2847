#include "busywork.h"

#include "waitingdialog.h"

#include <QEventLoop>
#include <QThread>
#include <QTimer>

namespace {

// The busy note appears only for work that the user would notice.
constexpr int kBusyNoteDelayMs = 300;

} // namespace

void runOffGui(const std::function<void(bool)> &showNote, const std::function<void()> &work)
{
    QThread *worker = QThread::create(work);
    QEventLoop loop;
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    bool shown = false;
    QTimer delay;
    delay.setSingleShot(true);
    QObject::connect(&delay, &QTimer::timeout, &loop, [&] {
        shown = true;
        showNote(true);
    });
    delay.start(kBusyNoteDelayMs);
    worker->start();
    // No clicks or keys meanwhile: no second edit may start on the same page.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker->wait();
    delete worker;
    delay.stop();
    if (shown)
        showNote(false);
}

void runOffGui(WaitingDialog *note, const std::function<void()> &work)
{
    runOffGui([note](bool show) { note->mshow(show); }, work);
}
