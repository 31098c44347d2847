#include "busywork.h"

#include "waitingdialog.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace {

// The busy note appears only for work that the user would notice.
constexpr int kBusyNoteDelayMs = 300;

// Eats the user's clicks and keys while installed. Held back instead, they
// would reach the window once the work is over, on whatever it changed.
class InputDropper : public QObject
{
public:
    InputDropper()
    {
        for (QWidget *window : QApplication::topLevelWidgets())
            m_before.append(window);
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~InputDropper() override { QCoreApplication::instance()->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *receiver, QEvent *event) override
    {
        switch (event->type()) {
        // The pointer passing over the window commands nothing.
        case QEvent::Enter:
        case QEvent::HoverEnter:
        case QEvent::HoverMove:
        case QEvent::HoverLeave:
            return false;
        // A key combination would run its action as a click would.
        case QEvent::Shortcut:
            return !raisedMeanwhile(receiver);
        case QEvent::InputMethod:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            return true;
        default:
            // A box raised meanwhile (a device's error, the close question)
            // is answered as usual: the wait cannot end before it does.
            return event->isInputEvent() && !raisedMeanwhile(receiver);
        }
    }

private:
    bool raisedMeanwhile(QObject *receiver) const
    {
        QWidget *window = nullptr;
        if (auto *widget = qobject_cast<QWidget *>(receiver)) {
            window = widget->window();
        } else if (auto *handle = qobject_cast<QWindow *>(receiver)) {
            const QWidgetList tops = QApplication::topLevelWidgets();
            const auto owns = [handle](QWidget *top) { return top->windowHandle() == handle; };
            const auto it = std::find_if(tops.cbegin(), tops.cend(), owns);
            window = it == tops.cend() ? nullptr : *it;
        }
        return window && std::none_of(m_before.cbegin(), m_before.cend(),
                                      [window](const QPointer<QWidget> &old) { return old == window; });
    }

    QList<QPointer<QWidget>> m_before;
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
