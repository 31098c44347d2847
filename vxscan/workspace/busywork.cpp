#include "busywork.h"

#include "waitingdialog.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

namespace {

// The busy note appears only for work that the user would notice.
constexpr int kBusyNoteDelayMs = 300;

// Eats the user's clicks and keys while installed. Held back instead, they
// would reach the window once the work is over, on whatever it changed.
class InputDropper : public QObject
{
public:
    InputDropper() { QCoreApplication::instance()->installEventFilter(this); }
    ~InputDropper() override { QCoreApplication::instance()->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        // The pointer passing over the window commands nothing.
        case QEvent::Enter:
        case QEvent::HoverEnter:
        case QEvent::HoverMove:
        case QEvent::HoverLeave:
            return false;
        case QEvent::InputMethod:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            return true;
        default:
            return event->isInputEvent();
        }
    }
};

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
    // No clicks or keys meanwhile, nor afterwards: no second edit may start
    // on the same page, and nothing the user did under the note is replayed.
    InputDropper dropper;
    worker->start();
    loop.exec();
    worker->wait();
    delete worker;
    // Input that came in together with the end of the work goes too.
    QCoreApplication::processEvents();
    delay.stop();
    if (shown)
        showNote(false);
}

void runOffGui(WaitingDialog *note, const std::function<void()> &work)
{
    runOffGui([note](bool show) { note->mshow(show); }, work);
}
