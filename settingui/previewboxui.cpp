/*
 * Shows the preview image dimmed, with one selection over it that comes from mouse drags or
 * millimetre values. Handlers and setters record points and a state in m_status; getSelectRect
 * turns them into a rectangle and writes a finished move or stretch back to m_anchor and m_end,
 * often from the next paintEvent. The picture goes from m_image, which keeps its pixels, through
 * setimage_pix and smooth into m_pixmap, which paintEvent scales by m_scale. Call
 * setMaxHeightAndStandrad before setImage, which computes the scale from both its values.
 */
#include "previewboxui.h"

#include <QMouseEvent>

#include <cmath>
#include <cstdlib>

// Working copy for brightness and contrast, one for all boxes.
static QImage cur_image;
static const QSize IMAGE_SIZE(1, 1);

namespace {

// Drawing, Moving and Stretching last while a button is held. MoveDone and StretchDone mark a drag
// whose result is not yet in m_anchor and m_end; getSelectRect stores it and goes on to Selected.
enum State {
    NoSelection = 0,
    Drawing = 1,
    Selected = 2,
    Moving = 3,
    MoveDone = 4,
    Stretching = 5,
    StretchDone = 6
};

// Handles in the order they are hit-tested: clockwise from the top-left.
const preView::DTAG_STATUS kHitOrder[8] = {preView::DTAG_TOP_LEFT,    preView::DTAG_TOP,
                                            preView::DTAG_TOP_RIGHT,   preView::DTAG_RIGHT,
                                            preView::DTAG_BOTTOM_RIGHT, preView::DTAG_BOTTOM,
                                            preView::DTAG_BOTTOM_LEFT, preView::DTAG_LEFT};

Qt::CursorShape handleCursor(preView::DTAG_STATUS h)
{
    switch (h) {
    case preView::DTAG_TOP_LEFT:
    case preView::DTAG_BOTTOM_RIGHT:
        return Qt::SizeFDiagCursor;
    case preView::DTAG_TOP_RIGHT:
    case preView::DTAG_BOTTOM_LEFT:
        return Qt::SizeBDiagCursor;
    case preView::DTAG_LEFT:
    case preView::DTAG_RIGHT:
        return Qt::SizeHorCursor;
    case preView::DTAG_TOP:
    case preView::DTAG_BOTTOM:
        return Qt::SizeVerCursor;
    default:
        return Qt::ArrowCursor;
    }
}

// A small scale can round a side to 0, such as 3 pixels at 0.1; paintEvent and smooth test for
// that before scaling.
QSize roundedSize(const QSize &s, double scale)
{
    return QSize(qRound(s.width() * scale), qRound(s.height() * scale));
}

// Takes a long so that a strong contrast can overshoot before the cut to 0..255.
int clampChannel(long v)
{
    return v < 0 ? 0 : (v > 255 ? 255 : int(v));
}

} // namespace

PreviewBoxUI::PreviewBoxUI(QWidget *parent)
    : QWidget(parent)
    , m_pixmap(IMAGE_SIZE)
    , m_background(QColor(245, 245, 245))
{
    m_pixmap.fill(QColor(245, 245, 245));
}

PreviewBoxUI::~PreviewBoxUI() = default;

// ---- geometry

QRect PreviewBoxUI::getRect(const QPoint &p, const QPoint &q)
{
    // p is the fixed end and q the moving one, cut at 0. The larger coordinate is exclusive: p
    // (10, 10) and q (60, 40) give columns 10 to 59 and rows 10 to 39, and so does the reverse
    // order.
    const int qx = qMax(q.x(), 0);
    const int qy = qMax(q.y(), 0);
    const int left = p.x() < q.x() ? p.x() : qx;
    const int top = p.y() < q.y() ? p.y() : qy;
    const int width = std::abs(p.x() - qx);
    const int height = std::abs(p.y() - qy);
    // A side of length 0 still gets one pixel, so the result is not empty. paintEvent needs this,
    // because QPixmap::copy takes an empty rectangle as the whole pixmap.
    const int right = width == 0 ? left : left + width - 1;
    const int bottom = height == 0 ? top : top + height - 1;
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

// Not a plain getter: it also settles a finished drag, so whichever of paintEvent and
// mouseMoveEvent comes first stores the result.
QRect PreviewBoxUI::getSelectRect()
{
    QRect r;
    switch (m_status) {
    case Drawing:
    case Selected:
        r = getRect(m_anchor, m_end);
        break;
    case Moving:
    case MoveDone:
        r = getMoveRect();
        break;
    case Stretching:
    case StretchDone:
        r = getStretchRect();
        break;
    default:
        return QRect();
    }
    // Has to follow the switch, as getMoveRect and getStretchRect write back only while m_status
    // still says MoveDone or StretchDone.
    if (m_status == Selected || m_status == MoveDone || m_status == StretchDone)
        m_status = Selected;
    return r;
}

// The drag offset, limited by the image. If the image ends at column 199 and the selection covers
// 150 to 179, a drag of 40 to the right becomes 199 - 179 = 20.
QPoint PreviewBoxUI::getMovePoint()
{
    const QRect r = getRect(m_anchor, m_end);
    const QPoint d = m_move - m_press;
    int dx = qMax(d.x(), -r.left());
    int dy = qMax(d.y(), -r.top());
    // Before the first preview scan there is no image to stop the move.
    if (m_image.isNull())
        return QPoint(dx, dy);
    // The right and bottom limits win over the left and top ones.
    if (r.right() + dx > m_imageRect.right())
        dx = m_imageRect.right() - r.right();
    if (r.bottom() + dy > m_imageRect.bottom())
        dy = m_imageRect.bottom() - r.bottom();
    return QPoint(dx, dy);
}

QRect PreviewBoxUI::getMoveRect()
{
    const QPoint d = getMovePoint();
    const QRect live = getRect(m_anchor + d, m_end + d);
    // Both corners take the offset, then the drag points are cleared so that it cannot be added
    // twice.
    if (m_status == MoveDone) {
        m_anchor += d;
        m_end += d;
        m_press = QPoint(0, 0);
        m_move = QPoint(0, 0);
    }
    return live;
}

// Only the edges that belong to the handle follow the pointer. exRight and exBottom lie one past
// the last pixel, as getRect expects, hence R + 1 and B + 1.
QRect PreviewBoxUI::getStretchRect()
{
    const QRect r = getRect(m_anchor, m_end);
    const int L = r.left(), T = r.top(), R = r.right(), B = r.bottom();
    const QPoint M = m_move;
    const int h = m_handle;
    int left = L, top = T, exRight = R + 1, exBottom = B + 1;

    if (h == preView::DTAG_TOP_LEFT || h == preView::DTAG_BOTTOM_LEFT || h == preView::DTAG_LEFT) {
        left = M.x();
        // Keeps a minimum width: with R = 100, a pointer at 95 gives left = 82, so columns 82 to
        // 100 remain.
        if (left < 0)
            left = 0;
        else if (left >= R - 17)
            left = R - 18;
    }
    if (h == preView::DTAG_TOP_LEFT || h == preView::DTAG_TOP_RIGHT || h == preView::DTAG_TOP) {
        top = M.y();
        if (top < 0)
            top = 0;
        else if (top >= B - 17)
            top = B - 18;
    }
    if (h == preView::DTAG_TOP_RIGHT || h == preView::DTAG_BOTTOM_RIGHT || h == preView::DTAG_RIGHT) {
        // With L = 10, a pointer at 20 gives exRight = 28, so columns 10 to 27 remain. Both tests
        // hold together only when L is less than 17 pixels before the image's last column; the
        // handle then decides which limit wins.
        const bool tooNarrow = M.x() <= L + 17;
        const bool beyond = M.x() > m_imageRect.right();
        if (tooNarrow && beyond)
            exRight = h == preView::DTAG_BOTTOM_RIGHT ? L + 18 : m_imageRect.right();
        else if (tooNarrow)
            exRight = L + 18;
        else if (beyond)
            exRight = m_imageRect.right();
        else
            exRight = M.x();
    }
    if (h == preView::DTAG_BOTTOM_LEFT || h == preView::DTAG_BOTTOM_RIGHT || h == preView::DTAG_BOTTOM) {
        const bool tooLow = M.y() <= T + 17;
        const bool beyond = M.y() > m_imageRect.bottom();
        if (tooLow && beyond)
            exBottom = h == preView::DTAG_BOTTOM ? m_imageRect.bottom() : T + 18;
        else if (tooLow)
            exBottom = T + 18;
        else if (beyond)
            exBottom = m_imageRect.bottom();
        else
            exBottom = M.y();
    }

    const QRect live = getRect(QPoint(left, top), QPoint(exRight, exBottom));
    // getRect leaves the larger end out, so a last column of 59 is stored as 60 and the same
    // rectangle comes back later.
    if (m_status == StretchDone) {
        m_anchor = live.topLeft();
        m_end = live.bottomRight() + QPoint(1, 1);
    }
    return live;
}

// Tests the stored corners, so during a move it means the place where the drag began. Without a
// selection it would still accept (0, 0), so callers check m_status first.
bool PreviewBoxUI::isPressPointInSelectRect(const QPoint &point)
{
    return getRect(m_anchor, m_end).contains(point);
}

// Reads the squares left by the last drawStretchRect. On a small selection they overlap, and the
// first hit in kHitOrder wins.
preView::DTAG_STATUS PreviewBoxUI::getStrethRectState(const QPoint &point)
{
    for (preView::DTAG_STATUS h : kHitOrder)
        if (m_handleRects[h - 1].contains(point))
            return h;
    return preView::DTAG_NONE;
}

void PreviewBoxUI::drawStretchRect()
{
    const QRect &r = m_selectRect;
    const int cx = (r.left() + r.right()) / 2;
    const int cy = (r.top() + r.bottom()) / 2;
    // Must keep the order of the DTAG_STATUS values, as getStrethRectState reads entry h - 1:
    // DTAG_LEFT is 5 and has its square at index 4.
    const QPoint centres[8] = {r.topLeft(),         r.topRight(),         r.bottomLeft(),
                               r.bottomRight(),     QPoint(r.left(), cy), QPoint(cx, r.top()),
                               QPoint(r.right(), cy), QPoint(cx, r.bottom())};
    for (int i = 0; i < 8; ++i) {
        m_handleRects[i] = QRect(centres[i].x() - 3, centres[i].y() - 3, 6, 6);
        m_painter.fillRect(m_handleRects[i], QColor(0, 174, 255));
    }
}

void PreviewBoxUI::setStretchCursorStyle(preView::DTAG_STATUS handle)
{
    setCursor(handleCursor(handle));
}

// An x beyond the image becomes its width, not width - 1, because getRect leaves that end out: on
// an image 200 pixels wide, 250 becomes 200 and the selection ends at column 199.
QPoint PreviewBoxUI::clampEnd(const QPoint &point) const
{
    const QRect area(QPoint(0, 0), m_imageRect.bottomRight());
    if (area.contains(point))
        return point;
    QPoint p = point;
    if (p.x() <= 0)
        p.setX(0);
    else if (p.x() >= m_imageRect.width())
        p.setX(m_imageRect.width());
    if (p.y() <= 0)
        p.setY(0);
    else if (p.y() >= m_imageRect.height())
        p.setY(m_imageRect.height());
    return p;
}

// ---- mouse

void PreviewBoxUI::dropSelection()
{
    m_status = NoSelection;
    m_anchor = m_end = m_press = m_move = QPoint(0, 0);
    m_selectRect = QRect();
    setCursor(Qt::ArrowCursor);
    update();
    // Listeners learn that the selection is gone from a null rectangle.
    emit selected(m_selectRect, m_standard);
}

void PreviewBoxUI::mousePressEvent(QMouseEvent *event)
{
    if (m_image.isNull())
        return;
    const QPoint pos = event->position().toPoint();
    if (event->button() == Qt::RightButton) {
        dropSelection();
    } else {
        m_handle = getStrethRectState(pos);
        // A press outside the selection starts a new one, even on the outer part of a handle.
        // Drawing and stretching accept any button but the right one; moving needs the left.
        if (m_status == NoSelection || !isPressPointInSelectRect(pos)) {
            m_anchor = m_end = pos;
            m_status = Drawing;
        } else if (m_handle != preView::DTAG_NONE) {
            m_status = Stretching;
            setStretchCursorStyle(m_handle);
            m_press = m_move = pos;
        } else if (event->button() == Qt::LeftButton) {
            m_status = Moving;
            setCursor(Qt::SizeAllCursor);
            m_press = m_move = pos;
        }
    }
    QWidget::mousePressEvent(event);
}

void PreviewBoxUI::mouseMoveEvent(QMouseEvent *event)
{
    if (m_image.isNull())
        return;
    // A move event has no button of its own, so the held ones are asked for.
    if ((event->buttons() & Qt::RightButton) || m_status == NoSelection) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    const QPoint pos = event->position().toPoint();
    if (m_status == Drawing)
        m_end = clampEnd(pos);
    else if (m_status == Moving || m_status == Stretching)
        m_move = pos;

    // During a stretch the cursor from the press stays, since the pointer may leave the handle
    // when a limit holds the edge back.
    if (m_status != Stretching) {
        const preView::DTAG_STATUS over = getStrethRectState(pos);
        if (over != preView::DTAG_NONE)
            setStretchCursorStyle(over);
        else if (isPressPointInSelectRect(pos))
            setCursor(Qt::SizeAllCursor);
        else if (m_status != Moving)
            setCursor(Qt::ArrowCursor);
    }

    // Runs after the new point is stored, so the signal carries this move's rectangle without
    // waiting for a paint.
    m_selectRect = getSelectRect();
    emit selected(m_selectRect, m_standard);
    update();
}

void PreviewBoxUI::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_image.isNull())
        return;
    if (event->button() == Qt::RightButton
        || (m_status != Drawing && m_status != Moving && m_status != Stretching)) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const QPoint pos = event->position().toPoint();
    if (m_status == Drawing) {
        m_end = clampEnd(pos);
        m_status = Selected;
    } else {
        // Only marks the drag as done; the paint requested below stores the result through
        // getSelectRect.
        m_status = m_status == Moving ? MoveDone : StretchDone;
        // A drag within 5 pixels both ways is dropped.
        if (std::abs(pos.x() - m_press.x()) > 5 || std::abs(pos.y() - m_press.y()) > 5)
            m_move = pos;
        else
            m_move = m_press;
        setCursor(Qt::ArrowCursor);
    }
    update();
}

// ---- painting

void PreviewBoxUI::paintEvent(QPaintEvent *)
{
    // The painter is a member so that drawStretchRect can draw with it between begin and end.
    m_painter.begin(this);
    QPen pen(Qt::red, 1, Qt::SolidLine, Qt::FlatCap, Qt::BevelJoin);
    m_painter.setPen(pen);

    const QSize drawn = roundedSize(m_pixmap.size(), m_scale);
    QPixmap scaled;
    if (!drawn.isEmpty() && !m_pixmap.isNull())
        scaled = m_pixmap.scaled(drawn, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    if (!scaled.isNull())
        m_painter.drawPixmap(0, 0, scaled);
    // The order makes the effect: the picture, the dark layer, then the selected part copied from
    // the undimmed picture.
    m_painter.fillRect(m_imageRect, QColor(0, 0, 0, 100));

    if (m_status != NoSelection) {
        // Must come before drawStretchRect, which places the handles on m_selectRect.
        m_selectRect = getSelectRect();
        m_selectPixmap = scaled.isNull() ? QPixmap() : scaled.copy(m_selectRect);
        if (!m_selectPixmap.isNull())
            m_painter.drawPixmap(m_selectRect.topLeft(), m_selectPixmap);
        m_painter.drawRect(m_selectRect);
        drawStretchRect();
    }
    m_painter.end();
}

// ---- image, scale and tone

void PreviewBoxUI::smooth()
{
    // Shrinks and enlarges again, so m_pixmap keeps its size and m_scale still fits, but the fast
    // scaling in paintEvent starts from softened pixels. At 0.25, 1000 x 2000 goes through 250 x
    // 500. Detail is lost, so callers refill m_pixmap first.
    const QSize own = m_pixmap.size();
    const QSize target = roundedSize(own, m_scale);
    if (target.isEmpty() || own.isEmpty())
        return;
    m_pixmap = m_pixmap.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                   .scaled(own, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

bool PreviewBoxUI::setImage(QImage &image)
{
    m_rotate = 0;
    if (image.isNull())
        return false;
    // Gives the image the device's height on the ruler: 300 mm at a standard of 35 is 35 * 300 /
    // 20 = 525 pixels, so 2100 rows get a scale of 0.25.
    const float drawnHeight = float(m_standard) * (m_maxHeight / 20.0f);
    m_scale = double(drawnHeight) / image.height();
    m_image = image.copy();
    m_pixmap = QPixmap::fromImage(m_image);
    if (m_scale != 0)
        smooth();
    // Both corners are inclusive, hence the - 1: 525 rows are 0 to 524.
    m_imageRect = QRect(QPoint(0, 0), QPoint(int(m_image.width() * m_scale) - 1, int(m_image.height() * m_scale) - 1));
    setMode(m_mode);
    return true;
}

// An image already set keeps its scale until the next setImage.
void PreviewBoxUI::setMaxHeightAndStandrad(float maxHeight, int standard)
{
    m_maxHeight = maxHeight;
    m_standard = standard;
}

void PreviewBoxUI::applySizeRule()
{
    if (m_rotate == 90 || m_rotate == 270)
        setFixedSize(int(m_pixmap.height() * m_scale), int(m_pixmap.width() * m_scale));
    else
        setFixedSize(roundedSize(m_pixmap.size(), m_scale));
}

// An unknown mode keeps the old one, but the rotation is reset either way.
void PreviewBoxUI::setMode(int mode)
{
    m_rotate = 0;
    if (mode >= 0 && mode <= 2)
        m_mode = mode;
    update();
}

void PreviewBoxUI::setautosize()
{
    if (!m_image.isNull())
        setMode(0);
}

void PreviewBoxUI::setScale(int scale)
{
    // Steps of a quarter: 0 gives 0.25 and 3 gives 1.0, while -1 would give 0 and is raised to
    // 0.01.
    m_scale = qBound(0.01, (scale + 1) * 0.25, 100.0);
    if (m_mode == 1)
        applySizeRule();
    update();
}

void PreviewBoxUI::zoom(double step)
{
    if (m_image.isNull())
        return;
    const double next = m_scale + step;
    // A step that would reach 3.0 or 0 is refused, not shortened.
    if ((step > 0 && next >= 3.0) || (step < 0 && next <= 0))
        return;
    if (m_mode != 1)
        setMode(1);
    m_scale = next;
    // Starts again from m_image, since smooth may have softened m_pixmap for the previous scale.
    m_pixmap = QPixmap::fromImage(m_image);
    if (next < 1.0)
        smooth();
    setFixedSize(roundedSize(m_pixmap.size(), m_scale));
    update();
}

// The step is positive, so the picture is drawn larger.
void PreviewBoxUI::zoomout()
{
    zoom(0.1);
}

void PreviewBoxUI::zoomin()
{
    zoom(-0.1);
}

void PreviewBoxUI::setimage_pix(int brightness, int contrast)
{
    if (m_image.isNull())
        return;
    // This format lets a row be read as QRgb. If m_image already has it, the two share pixels
    // until scanLine detaches cur_image, so m_image stays unchanged.
    cur_image = m_image.convertToFormat(QImage::Format_ARGB32);

    // A contrast of 50 gives 1 / 0.5 - 1 = 1 and 75 gives 3. At 100 the formula would divide by
    // zero, so that case is set apart.
    float factor = 0;
    if (contrast == 100)
        factor = 99.0f;
    else if (contrast >= 1 && contrast <= 99)
        factor = float(1.0 / (1.0 - contrast / 100.0) - 1.0);

    // Brightness comes first, then the distance from 127 is stretched: 150 with factor 1 becomes
    // 23 + 150 = 173. A contrast of -50 pulls 150 towards the middle, to 138.
    auto tone = [&](int v) {
        v = clampChannel(long(v) + brightness);
        long out;
        if (contrast >= 1 && contrast <= 100)
            out = long((v - 127) * factor + v);
        else
            out = long((v - 127) * contrast / 100.0 + v);
        return clampChannel(out);
    };

    for (int y = 0; y < cur_image.height(); ++y) {
        QRgb *row = reinterpret_cast<QRgb *>(cur_image.scanLine(y));
        for (int x = 0; x < cur_image.width(); ++x) {
            const QRgb px = row[x];
            row[x] = qRgba(tone(qRed(px)), tone(qGreen(px)), tone(qBlue(px)), qAlpha(px));
        }
    }
    m_pixmap = QPixmap::fromImage(cur_image);
    if (m_scale < 1.0)
        smooth();
    update();
}

// The value is kept because setimage_pix starts from m_image each time and needs both settings;
// setBrightness does the same.
void PreviewBoxUI::AdjustContrast(int contrast)
{
    m_contrast = contrast;
    setimage_pix(m_brightness, contrast);
}

void PreviewBoxUI::setBrightness(int brightness)
{
    m_brightness = brightness;
    setimage_pix(brightness, m_contrast);
}

void PreviewBoxUI::setBackground(QBrush brush)
{
    m_background = brush;
    update();
}

void PreviewBoxUI::save_image(char *, int, uint)
{
}

void PreviewBoxUI::setRotate(int angle)
{
    m_rotate = angle;
    if (m_mode != 0)
        applySizeRule();
    update();
}

int PreviewBoxUI::getRotate()
{
    return m_rotate;
}

// m_image is untouched, so a zoom or tone change brings the picture back.
void PreviewBoxUI::clearpaint()
{
    m_pixmap.fill(QColor(216, 216, 216));
    update();
}

// ---- selection in millimetres

void PreviewBoxUI::setRect(double x, double y, double w, double h)
{
    if ((w == 0 && h == 0) || (m_status != NoSelection && m_status != Selected))
        return;
    // Pixels per millimetre: a standard of 35 gives 1.75, so 10 mm becomes 17.
    const double k = m_standard / 20.0;
    m_anchor = QPoint(int(k * x), int(k * y));
    m_end = m_anchor + QPoint(int(k * w), int(k * h));
    m_status = Selected;
    update();
}

void PreviewBoxUI::setMoveRect(double x, double y)
{
    if (m_status != Selected)
        return;
    const double k = m_standard / 20.0;
    // Plays a drag from the selection's corner to the target, so getMovePoint applies its limits.
    // Until a paint or mouse move settles it, all three millimetre setters return without effect.
    m_press = getRect(m_anchor, m_end).topLeft();
    m_move = QPoint(int(k * x), int(k * y));
    m_status = MoveDone;
    update();
}

void PreviewBoxUI::setSelectedRect(double w, double h)
{
    if (m_status != Selected)
        return;
    const double k = m_standard / 20.0;
    // The selection may have been drawn from any corner, so m_anchor is first set to the top left
    // one.
    m_anchor = getRect(m_anchor, m_end).topLeft();
    m_end = m_anchor + QPoint(int(k * w), int(k * h));
    update();
}

void PreviewBoxUI::cancelManualRectSet()
{
    dropSelection();
}
