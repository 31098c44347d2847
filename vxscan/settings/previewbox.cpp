/*
 * Draws a scaled image and keeps one selection rectangle on it. The mouse handlers only record
 * points and switch the state; the rectangle is worked out at the next paint, where getSelectRect
 * also commits a finished move or stretch to the start and end points. Painting is therefore part
 * of the logic: it places the handles that the next press is tested against and emits the
 * selection. Positions are widget pixels, and inc turns them into millimetres.
 */
#include "previewbox.h"

#include <QMouseEvent>

#include <algorithm>
#include <cstdlib>

namespace {

// Preview pixels per millimetre.
const float inc = 1.5f;
// Gives the widget a valid pixmap to fill and scale before the first image arrives.
const QSize IMAGE_SIZE(1, 1);
// A stretched selection keeps at least this width and height.
constexpr int kMinStretch = 18;
// A release this close to the press changes nothing.
constexpr int kClickSlack = 5;

// The lower bound wins when the bounds cross, where std::clamp would be undefined. A stretch near
// the image edge can ask for such a range.
int clampInt(int v, int lo, int hi)
{
    return std::max(lo, std::min(v, hi));
}

QRect handleAt(int x, int y)
{
    return QRect(x - 3, y - 3, 6, 6);
}

} // namespace

// The scale of 0 keeps mousePressEvent from starting a selection until an image or a scale is set.
PreviewBox::PreviewBox(QWidget *parent)
    : QWidget(parent)
    , m_rotate(0)
    , m_scale(0)
    , m_mode(AUTO_ZOOM)
    , m_currentState(preinitArea)
    , m_stretchRectState(preNotSelect)
    , m_pixmap(IMAGE_SIZE)
    , m_ripewhite(0)
{
    m_pixmap.fill(QColor(245, 245, 245));
}

// Fits the image width to 210 mm, which is 315 pixels: 1654 pixels across give a scale of about
// 0.19. A null image is refused before the old picture or scale is touched.
bool PreviewBox::setImage(QImage &image)
{
    m_rotate = 0;
    if (image.isNull())
        return false;

    m_scale = inc * 210.0 / image.width();
    // The copy must be deep, since a QImage laid over a caller's buffer does not own its pixels.
    // SetParam's frame buffer is gone soon after this call.
    m_image = image.copy();
    rebuildPixmap(m_scale != 0);
    m_allarea = QRect(0, 0, int(m_image.width() * m_scale), int(m_image.height() * m_scale));
    setMode(m_mode);
    return true;
}

// Starts from m_image each time, so repeated zoom steps do not add up their resampling losses.
void PreviewBox::rebuildPixmap(bool smooth)
{
    m_pixmap = QPixmap::fromImage(m_image);
    if (!smooth)
        return;
    // Down to the shown size and back: the fast resample in paint then
    // starts from an image without aliasing.
    const QSize full = m_pixmap.size();
    m_pixmap = m_pixmap.scaled(full * m_scale, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                   .scaled(full, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// An unknown mode keeps the present one, but the rotation is still reset and a repaint requested.
void PreviewBox::setMode(int mode)
{
    m_rotate = 0;
    if (mode >= AUTO_ZOOM && mode <= FIX_SIZE_CENTRED)
        m_mode = PB_MODE(mode);
    update();
}

void PreviewBox::setautosize()
{
    if (!m_image.isNull())
        setMode(AUTO_ZOOM);
}

// Maps a step number to quarters: 0 gives 0.25 and 3 gives 1.0. The clamp keeps -1 and below from
// yielding a scale of zero or less.
void PreviewBox::setScale(int n)
{
    m_scale = std::clamp((n + 1) / 4.0, 0.01, 100.0);
    if (m_mode == AUTO_SIZE)
        setFixedSize(m_pixmap.size() * m_scale);
    update();
}

// Raises the scale by 0.1 and ignores a step that would reach 3.0. The widget takes the size of
// the scaled image; smoothing is used only below 1.0, where shrinking causes aliasing.
void PreviewBox::zoomout()
{
    if (m_image.isNull() || m_scale + 0.1 >= 3.0)
        return;
    m_scale += 0.1;
    m_mode = AUTO_SIZE;
    rebuildPixmap(m_scale < 1.0);
    setFixedSize(m_pixmap.size() * m_scale);
    update();
}

// Lowers the scale by 0.1 and ignores a step that would reach zero, so 0.19 goes to 0.09 and stays
// there.
void PreviewBox::zoomin()
{
    if (m_image.isNull() || m_scale - 0.1 <= 0.0)
        return;
    m_scale -= 0.1;
    m_mode = AUTO_SIZE;
    rebuildPixmap(m_scale < 1.0);
    setFixedSize(m_pixmap.size() * m_scale);
    update();
}

void PreviewBox::setBackground(QBrush brush)
{
    m_background = brush;
}

// Takes the new top-left corner in millimetres and poses as a finished drag from the old corner to
// it; 10 mm becomes 15 pixels. The next paint limits and commits the move.
void PreviewBox::setMoveRect(double x, double y)
{
    if (m_currentState != prefinishselectArea)
        return;
    const QRect rect = getRect(m_startPos, m_endPos);
    m_beginMovePoint = rect.topLeft();
    m_endMovePoint = QPoint(int(x * inc), int(y * inc));
    m_currentState = prefinishMoveArea;
    update();
}

void PreviewBox::setSelectedRect(double w, double h)
{
    if (m_currentState != prefinishselectArea)
        return;
    m_endPos = m_startPos + QPoint(int(w * inc), int(h * inc));
    update();
}

void PreviewBox::setRotate(int rotate)
{
    m_rotate = rotate;
}

int PreviewBox::getRotate() const
{
    return m_rotate;
}

void PreviewBox::setRipewhiteEnable(int enable)
{
    m_ripewhite = enable;
}

void PreviewBox::clearpaint()
{
    m_pixmap.fill(QColor(216, 216, 216));
}

// Draws only while paintEvent holds the painter open, for example from a slot of selected; at
// other times it does nothing.
void PreviewBox::drawDragPoint(QPoint point)
{
    if (!m_painter.isActive())
        return;
    m_painter.fillRect(QRect(point - QPoint(3, 3), point + QPoint(3, 3)), Qt::blue);
}

void PreviewBox::paintEvent(QPaintEvent *)
{
    m_painter.begin(this);
    const QPixmap shown = m_pixmap.scaled(m_pixmap.size() * m_scale, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    m_painter.drawPixmap(0, 0, shown);

    if (m_currentState != preinitArea) {
        // Must run once per paint and before the handles are placed, as it may commit a drag and
        // settle the state.
        m_currentSelectRect = getSelectRect();
        m_capturePixmap = shown.copy(m_currentSelectRect);
        m_painter.drawPixmap(m_currentSelectRect.topLeft(), m_capturePixmap);
        m_painter.drawRect(m_currentSelectRect);
        m_painter.setPen(QPen(Qt::blue, 1, Qt::SolidLine, Qt::FlatCap, Qt::BevelJoin));
        // Sent while the painter is open on this widget, so a connected slot must not force an
        // immediate repaint of it.
        emit selected(m_currentSelectRect, inc);

        placeHandles(m_currentSelectRect);
        const QColor handle(0, 174, 255);
        for (const QRect &r : {m_topLeftRect, m_topRightRect, m_bottomLeftRect, m_bottomRightRect, m_leftCenterRect,
                               m_topCenterRect, m_rightCenterRect, m_bottomCenterRect})
            m_painter.fillRect(r, handle);
    }
    m_painter.end();
}

// Adds width and height to the corner because QRect::right() and bottom() lie one pixel short. For
// x 10 and width 100 the right handle sits at 110 and the middle one at 60.
void PreviewBox::placeHandles(const QRect &rect)
{
    const int left = rect.x();
    const int top = rect.y();
    const int right = rect.x() + rect.width();
    const int bottom = rect.y() + rect.height();
    const int midX = left + rect.width() / 2;
    const int midY = top + rect.height() / 2;
    m_topLeftRect = handleAt(left, top);
    m_topRightRect = handleAt(right, top);
    m_bottomLeftRect = handleAt(left, bottom);
    m_bottomRightRect = handleAt(right, bottom);
    m_leftCenterRect = handleAt(left, midY);
    m_topCenterRect = handleAt(midX, top);
    m_rightCenterRect = handleAt(right, midY);
    m_bottomCenterRect = handleAt(midX, bottom);
}

// Accepts a drag in either direction and cuts a negative end to 0: from (50,40) to (20,-5) gives x
// 20, y 0, width 30, height 40. A size of zero becomes 1.
QRect PreviewBox::getRect(QPoint start, QPoint end) const
{
    end.setX(std::max(end.x(), 0));
    end.setY(std::max(end.y(), 0));
    const int x = start.x() < end.x() ? start.x() : end.x();
    const int y = start.y() < end.y() ? start.y() : end.y();
    int width = std::abs(start.x() - end.x());
    int height = std::abs(start.y() - end.y());
    if (width == 0)
        width = 1;
    if (height == 0)
        height = 1;
    return QRect(x, y, width, height);
}

QRect PreviewBox::getSelectRect()
{
    QRect rect;
    switch (m_currentState) {
    case prebeginselectArea:
    case prefinishselectArea:
        rect = getRect(m_startPos, m_endPos);
        break;
    case prebeginMoveArea:
    case prefinishMoveArea:
        rect = getMoveRect();
        break;
    case prebeginMoveStretchRect:
    case prefinishMoveStretchRect:
        rect = getStretchRect();
        break;
    default:
        break;
    }
    // The finished states fall back to the plain selected one, so a move or stretch is applied
    // once and later paints just read the two points.
    if (m_currentState == prefinishselectArea || m_currentState == prefinishMoveArea
        || m_currentState == prefinishMoveStretchRect)
        m_currentState = prefinishselectArea;
    return rect;
}

// Limits the offset so that the selection stops at the image edge: x 250 and width 50 in an area
// 315 wide turn an offset of 40 into 15.
QRect PreviewBox::getMoveRect()
{
    const QRect rect = getRect(m_startPos, m_endPos);
    QPoint offset = m_endMovePoint - m_beginMovePoint;

    if (rect.x() + offset.x() < 0)
        offset.setX(-rect.x());
    if (rect.y() + offset.y() < 0)
        offset.setY(-rect.y());
    if (rect.x() + rect.width() + offset.x() > m_allarea.width())
        offset.setX(m_allarea.width() - rect.x() - rect.width());
    if (rect.y() + rect.height() + offset.y() > m_allarea.height())
        offset.setY(m_allarea.height() - rect.y() - rect.height());

    const QRect moved = rect.translated(offset);
    // During the drag the two points stay as they were, so each offset counts from the original
    // place. Only the release stores the result.
    if (m_currentState == prefinishMoveArea) {
        m_startPos = moved.topLeft();
        m_endPos = QPoint(moved.x() + moved.width(), moved.y() + moved.height());
        m_beginMovePoint = QPoint(0, 0);
        m_endMovePoint = QPoint(0, 0);
    }
    return moved;
}

// Each handle frees one or two edges while the opposite ones stay. With the right edge at 100,
// pulling the left one to 95 stops at 82 and leaves the minimum of 18.
QRect PreviewBox::getStretchRect()
{
    const QRect rect = getRect(m_startPos, m_endPos);
    int left = rect.x();
    int top = rect.y();
    int right = rect.x() + rect.width();
    int bottom = rect.y() + rect.height();
    const QPoint p = m_endMovePoint;

    bool moveLeft = false, moveTop = false, moveRight = false, moveBottom = false;
    switch (m_stretchRectState) {
    case preTopLeftRect: moveLeft = moveTop = true; break;
    case preTopRightRect: moveRight = moveTop = true; break;
    case preBottomLeftRect: moveLeft = moveBottom = true; break;
    case preBottomRightRect: moveRight = moveBottom = true; break;
    case preLeftCenterRect: moveLeft = true; break;
    case preTopCenterRect: moveTop = true; break;
    case preRightCenterRect: moveRight = true; break;
    case preBottomCenterRect: moveBottom = true; break;
    default: break;
    }
    if (moveLeft)
        left = clampInt(p.x(), 0, right - kMinStretch);
    if (moveRight)
        right = clampInt(p.x(), left + kMinStretch, m_allarea.width());
    if (moveTop)
        top = clampInt(p.y(), 0, bottom - kMinStretch);
    if (moveBottom)
        bottom = clampInt(p.y(), top + kMinStretch, m_allarea.height());

    if (m_currentState == prefinishMoveStretchRect) {
        m_startPos = QPoint(left, top);
        m_endPos = QPoint(right, bottom);
    }
    return QRect(left, top, right - left, bottom - top);
}

// The first match wins where the handles of a small selection overlap. Emptied rectangles contain
// no point, so without a selection the answer is preNotSelect.
PREDTAG_STATUS PreviewBox::getStrethRectState(QPoint point) const
{
    if (m_topLeftRect.contains(point))
        return preTopLeftRect;
    if (m_topCenterRect.contains(point))
        return preTopCenterRect;
    if (m_topRightRect.contains(point))
        return preTopRightRect;
    if (m_rightCenterRect.contains(point))
        return preRightCenterRect;
    if (m_bottomRightRect.contains(point))
        return preBottomRightRect;
    if (m_bottomCenterRect.contains(point))
        return preBottomCenterRect;
    if (m_bottomLeftRect.contains(point))
        return preBottomLeftRect;
    if (m_leftCenterRect.contains(point))
        return preLeftCenterRect;
    return preNotSelect;
}

Qt::CursorShape PreviewBox::cursorFor(PREDTAG_STATUS handle) const
{
    switch (handle) {
    case preTopLeftRect:
    case preBottomRightRect:
        return Qt::SizeFDiagCursor;
    case preTopRightRect:
    case preBottomLeftRect:
        return Qt::SizeBDiagCursor;
    case preLeftCenterRect:
    case preRightCenterRect:
        return Qt::SizeHorCursor;
    case preTopCenterRect:
    case preBottomCenterRect:
        return Qt::SizeVerCursor;
    default:
        return Qt::ArrowCursor;
    }
}

void PreviewBox::setStretchCursorStyle(PREDTAG_STATUS handle)
{
    setCursor(cursorFor(handle));
}

void PreviewBox::updateCursor(QPoint point)
{
    // Handles come before the interior because they overlap it. During a move the cursor keeps its
    // shape even when the pointer leaves the rectangle.
    const PREDTAG_STATUS handle = getStrethRectState(point);
    if (handle != preNotSelect)
        setStretchCursorStyle(handle);
    else if (m_currentSelectRect.contains(point) || m_currentState == prebeginMoveArea)
        setCursor(Qt::SizeAllCursor);
    else
        setCursor(Qt::ArrowCursor);
}

// The far limits are included, since a width is end minus start and must be able to reach the full
// image.
QPoint PreviewBox::clampToImage(QPoint point) const
{
    return QPoint(clampInt(point.x(), 0, m_allarea.width()), clampInt(point.y(), 0, m_allarea.height()));
}

void PreviewBox::dropSelection()
{
    m_currentState = preinitArea;
    m_startPos = m_endPos = QPoint();
    m_beginMovePoint = m_endMovePoint = QPoint();
    m_currentSelectRect = QRect();
    // The hit rectangles are emptied too, because a press tests them without looking at the state
    // first.
    m_topLeftRect = m_topRightRect = m_bottomLeftRect = m_bottomRightRect = QRect();
    m_leftCenterRect = m_topCenterRect = m_rightCenterRect = m_bottomCenterRect = QRect();
    setCursor(Qt::ArrowCursor);
    update();
}

void PreviewBox::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    m_stretchRectState = getStrethRectState(pos);

    // A new selection starts only when there is none. With one present, a left press outside it
    // changes nothing, and the right button removes it.
    if (event->button() == Qt::LeftButton && m_scale != 0 && m_currentState == preinitArea) {
        m_currentState = prebeginselectArea;
        m_startPos = pos;
        m_endPos = pos;
    } else if (m_stretchRectState != preNotSelect) {
        m_currentState = prebeginMoveStretchRect;
        setStretchCursorStyle(m_stretchRectState);
        m_beginMovePoint = pos;
    } else if (event->button() == Qt::LeftButton && m_currentSelectRect.contains(pos)) {
        m_currentState = prebeginMoveArea;
        setCursor(Qt::SizeAllCursor);
        m_beginMovePoint = pos;
    } else if (event->button() == Qt::RightButton) {
        dropSelection();
    }
    QWidget::mousePressEvent(event);
}

void PreviewBox::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    switch (m_currentState) {
    case prebeginselectArea:
        m_endPos = clampToImage(pos);
        break;
    case prebeginMoveArea:
    case prebeginMoveStretchRect:
        m_endMovePoint = pos;
        break;
    default:
        break;
    }
    // A stretch keeps the cursor chosen at the press, although the pointer may run ahead of the
    // handle.
    if (m_currentState != prebeginMoveStretchRect)
        updateCursor(pos);
    update();
    QWidget::mouseMoveEvent(event);
}

void PreviewBox::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (m_currentState == prebeginselectArea) {
        m_currentState = prefinishselectArea;
        m_endPos = clampToImage(pos);
    } else if (m_currentState == prebeginMoveArea || m_currentState == prebeginMoveStretchRect) {
        // Only the state changes here; the paint requested below computes and stores the final
        // rectangle.
        m_currentState = m_currentState == prebeginMoveArea ? prefinishMoveArea : prefinishMoveStretchRect;
        const QPoint delta = pos - m_beginMovePoint;
        // For a move, equal points mean an offset of zero, so a release 4 pixels away leaves the
        // selection in place.
        if (std::abs(delta.x()) < kClickSlack && std::abs(delta.y()) < kClickSlack)
            m_endMovePoint = m_beginMovePoint;
        else
            m_endMovePoint = pos;
        setCursor(Qt::ArrowCursor);
    }
    if (event->button() == Qt::RightButton)
        dropSelection();
    update();
    QWidget::mouseReleaseEvent(event);
}
