#include "myscrollarea.h"

#include <QMouseEvent>
#include <QScrollBar>

namespace {

// A drag pans only once the pointer has left this many pixels around its start.
const int kDeadZone = 9;

} // namespace

MyScrollArea::MyScrollArea(QWidget *parent)
    : QScrollArea(parent)
{
    installEventFilter(this);
}

void MyScrollArea::setMouseMoveEnable(bool b)
{
    mMoveEnable = b;
}

bool MyScrollArea::eventFilter(QObject *obj, QEvent *evt)
{
    // Besides our own events we see the hosted page view's, as setWidget()
    // installs us on it; the view covers the viewport, so that is where drags
    // happen. The scroll bars keep their own dragging.
    const bool ours = obj == this || (widget() && obj == widget());
    if (mMoveEnable && ours) {
        switch (evt->type()) {
        case QEvent::MouseMove: {
            auto *me = static_cast<QMouseEvent *>(evt);
            if (!(me->buttons() & Qt::LeftButton))
                break;
            const QPoint global = me->globalPosition().toPoint();
            if (!mMoveStart) {
                mMoveStart = true;
                mContinuousMove = false;
                mMousePoint = global;
                return true;
            }
            const QPoint delta = global - mMousePoint;
            if (!mContinuousMove && qAbs(delta.x()) <= kDeadZone && qAbs(delta.y()) <= kDeadZone)
                return false;
            mContinuousMove = true;
            horizontalScrollBar()->setValue(horizontalScrollBar()->value() - delta.x());
            verticalScrollBar()->setValue(verticalScrollBar()->value() - delta.y());
            mMousePoint = global;
            return true;
        }
        case QEvent::MouseButtonRelease:
            mMoveStart = false;
            setCursor(Qt::OpenHandCursor);
            break;
        case QEvent::MouseButtonPress:
            setCursor(Qt::ClosedHandCursor);
            break;
        default:
            break;
        }
    }
    if (ours)
        evt->ignore();
    return QScrollArea::eventFilter(obj, evt);
}
