#include "picturebox.h"

#include "busywork.h"

#include <QFont>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QRegion>
#include <QThread>
#include <QThreadPool>

#include <cmath>
#include <new>
#include <utility>

namespace {

const QColor kBackground(254, 254, 254, 255);
const QColor kRed(255, 0, 0, 255);

bool isRectangleTool(IMAGE_OPTION option)
{
    return option == RIPEWHITE || option == REMOVEBL || option == IMAGECUT;
}

bool isSideways(int rotate)
{
    return rotate == 90 || rotate == 270;
}

// Where the painter's origin goes so that a page turned by `rotate` covers
// the same screen area as an unturned page of the displayed size dw x dh.
QPointF rotationShift(int rotate, double dw, double dh)
{
    switch (rotate) {
    case 90:
        return QPointF(dw, 0);
    case 180:
        return QPointF(dw, dh);
    case 270:
        return QPointF(0, dh);
    default:
        return QPointF(0, 0);
    }
}

// The scale the display copy is made for: below 1 the page is reduced
// smoothly, from 1 up the painter enlarges the page itself.
double displayKey(double scale)
{
    return scale > 0 && scale < 1 ? scale : 1.0;
}

// Null when the copy cannot be held.
QImage displayCopy(const QImage &image, double scale)
{
    if (displayKey(scale) == 1.0)
        return image;
    // A side of 0 would give a null copy and blank the view for good.
    const int sw = qMax(1, qRound(image.width() * scale));
    const int sh = qMax(1, qRound(image.height() * scale));
    return image.scaled(sw, sh, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

double fitScale(const QSize &area, const QSize &page)
{
    const double W = area.width();
    const double H = area.height();
    return qMin(W / page.width(), H / page.height());
}

// Freeing a large page takes long enough to be felt: a worker does it.
void dropOffGui(QImage image)
{
    constexpr qsizetype kFelt = 8 << 20;
    if (image.sizeInBytes() < kFelt)
        return;
    // Moved in: the worker holds the last reference, whenever it runs.
    QThreadPool::globalInstance()->start([image = std::move(image)]() mutable { image = QImage(); });
}

} // namespace

PictureBox::PictureBox(QWidget *parent)
    : QWidget(parent)
    , m_brush(kBackground, Qt::SolidPattern)
    , m_display(1, 1, QImage::Format_RGB32)
{
    m_display.fill(kBackground);
}

PictureBox::~PictureBox()
{
    for (QThread *worker : findChildren<QThread *>(Qt::FindDirectChildrenOnly))
        worker->wait();
}

PictureBox::FrameMaker PictureBox::frameMaker() const
{
    const PB_MODE mode = m_mode;
    const double scale = m_scale;
    const QSize area = parentSize();
    return [mode, scale, area](const QImage &image) {
        Frame frame;
        if (image.isNull())
            return frame;
        // Fitted, the page is painted at the scale that fits it.
        frame.scale = mode == AUTO_ZOOM && !area.isEmpty() ? fitScale(area, image.size()) : scale;
        frame.display = displayCopy(image, frame.scale);
        if (!frame.display.isNull())
            frame.image = image;
        return frame;
    };
}

PictureBox::FrameOutcome PictureBox::frameFromImage(const QImage &image, const FrameMaker &make, Frame *frame)
{
    *frame = Frame();
    if (image.isNull())
        return FrameUnreadable;
    try {
        *frame = make(image);
    } catch (const std::bad_alloc &) {
        *frame = Frame();
    }
    return frame->image.isNull() ? FrameNoMemory : FrameReady;
}

PictureBox::FrameOutcome PictureBox::frameFromFile(const QString &file, const FrameMaker &make, Frame *frame)
{
    *frame = Frame();
    try {
        QImageReader reader(file);
        const QSize size = reader.size();
        const QImage::Format format = reader.imageFormat();
        QImage image = reader.read();
        if (image.isNull()) {
            // The header was read: a picture of that size could not be held.
            if (!size.isEmpty()
                && QImage(size, format == QImage::Format_Invalid ? QImage::Format_RGB32 : format).isNull())
                return FrameNoMemory;
            return FrameUnreadable;
        }
        return frameFromImage(image, make, frame);
    } catch (const std::bad_alloc &) {
        *frame = Frame();
        return FrameNoMemory;
    }
}

void PictureBox::showFrame(Frame frame)
{
    m_rotate = 0;
    if (frame.image.isNull())
        return;
    ++m_displayTicket;
    dropOffGui(std::exchange(m_image, std::move(frame.image)));
    dropOffGui(std::exchange(m_display, std::move(frame.display)));
    m_displayScale = frame.scale;
    if (m_mode == AUTO_SIZE)
        setFixedSize(scaledPixmapSize());
    setMode(m_mode);
    // A copy made for a scale the view has left since is made again.
    if (displayKey(m_displayScale) != displayKey(m_scale) && m_scale != 0 && m_mode != AUTO_ZOOM)
        requestDisplay();
}

void PictureBox::setWorkRunner(WorkRunner runner)
{
    m_runner = std::move(runner);
}

void PictureBox::requestDisplay()
{
    if (m_image.isNull())
        return;
    const quint64 ticket = ++m_displayTicket;
    const double scale = m_scale;
    auto made = std::make_shared<QImage>();
    QThread *worker = QThread::create([image = m_image, scale, made]() mutable {
        try {
            *made = displayCopy(image, scale);
        } catch (const std::bad_alloc &) {
            *made = QImage();
        }
        image = QImage();
    });
    connect(worker, &QThread::finished, this, [this, ticket, scale, made] {
        // A newer page or scale came meanwhile; a copy that could not be
        // held leaves the view painting the one it has.
        if (ticket != m_displayTicket || made->isNull())
            return;
        dropOffGui(std::exchange(m_display, std::move(*made)));
        m_displayScale = scale;
        update();
        emit displayUpdated();
    });
    // Owned by the view, which waits for it: no worker outlives the view.
    worker->setParent(this);
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
}

QSize PictureBox::parentSize() const
{
    return parentWidget() ? parentWidget()->size() : size();
}

QSize PictureBox::scaledPixmapSize() const
{
    return QSize(qRound(m_image.width() * m_scale), qRound(m_image.height() * m_scale));
}

bool PictureBox::setImage(const QImage &image)
{
    m_rotate = 0;
    if (image.isNull())
        return false;
    const FrameMaker make = frameMaker();
    Frame frame;
    FrameOutcome outcome = FrameUnreadable;
    const auto work = [&] { outcome = frameFromImage(image, make, &frame); };
    if (m_runner)
        m_runner(work);
    else
        runOffGui([](bool) {}, work);
    if (outcome != FrameReady)
        return false;
    showFrame(std::move(frame));
    return true;
}

void PictureBox::setSplitImage(int index)
{
    m_split_image = index;
}

void PictureBox::setRipewhiteEnable(IMAGE_OPTION option)
{
    m_imageOptions = option;
    update();
}

void PictureBox::clearpaint()
{
    ++m_displayTicket;
    dropOffGui(std::exchange(m_display, QImage()));
    dropOffGui(std::exchange(m_image, QImage()));
    update();
}

void PictureBox::setRotate(int rotate)
{
    m_rotate = rotate;
    if (m_mode != AUTO_ZOOM) {
        const QSize s = scaledPixmapSize();
        setFixedSize(isSideways(m_rotate) ? s.transposed() : s);
    }
    update();
}

int PictureBox::getRotate() const
{
    return m_rotate;
}

void PictureBox::setMaxwindows(bool b)
{
    m_Maxwindows = b;
    if (m_image.isNull())
        return;
    const QSize p = parentSize();
    if (m_mode == AUTO_ZOOM || (width() < p.width() && height() < p.height()))
        setFixedSize(p);
}

void PictureBox::setMode(int mode)
{
    m_rotate = 0;
    if (mode == AUTO_ZOOM || mode == AUTO_SIZE || mode == FIX_SIZE_CENTRED)
        m_mode = static_cast<PB_MODE>(mode);
    if (m_mode == AUTO_SIZE) {
        setFixedSize(scaledPixmapSize());
    } else {
        // The parent's size is only where the view starts; paint may grow it.
        setFixedSize(parentSize());
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        setMinimumSize(0, 0);
    }
    update();
}

void PictureBox::setautosize()
{
    if (!m_image.isNull())
        setMode(AUTO_ZOOM);
}

void PictureBox::setScale(int scale)
{
    m_scale = qBound(0.01, (scale + 1) / 4.0, 100.0);
    if (m_mode == AUTO_SIZE) {
        const QSize s = scaledPixmapSize();
        setFixedSize(isSideways(m_rotate) ? s.transposed() : s);
    }
    update();
}

void PictureBox::zoomout()
{
    if (m_image.isNull())
        return;
    const double next = m_scale + 0.1;
    if (next >= 3.0)
        return;
    zoomStep(next);
}

void PictureBox::zoomin()
{
    if (m_image.isNull())
        return;
    const double next = m_scale - 0.1;
    if (next <= 0)
        return;
    zoomStep(next);
}

void PictureBox::zoomStep(double newScale)
{
    // Switching first sizes the view at the old scale, so the first step
    // after fitting starts from the fit scale.
    if (m_mode != AUTO_SIZE)
        setMode(AUTO_SIZE);
    m_scale = newScale;
    // The painter scales the copy it has until the new one is made.
    if (displayKey(m_scale) != displayKey(m_displayScale))
        requestDisplay();
    setFixedSize(scaledPixmapSize());
    update();
}

void PictureBox::setBackground(QBrush brush)
{
    m_brush = brush;
    update();
}

void PictureBox::paintEvent(QPaintEvent *)
{
    if (m_display.isNull() || m_image.isNull())
        return;

    QPainter painter(this);
    painter.fillRect(rect(), m_brush);

    const int pw = m_image.width();
    const int ph = m_image.height();
    const bool sideways = isSideways(m_rotate);
    QPointF offset(0, 0);

    if (m_mode == AUTO_ZOOM) {
        if (!m_Maxwindows && size() != parentSize())
            setFixedSize(parentSize());
        const QSize area = parentSize();
        const double W = area.width();
        const double H = area.height();
        const double iw = sideways ? ph : pw;
        const double ih = sideways ? pw : ph;
        const double k = qMin(W / iw, H / ih);
        offset = QPointF(int((W - k * iw) / 2), int((H - k * ih) / 2)) + rotationShift(m_rotate, k * iw, k * ih);
        painter.translate(offset);
        painter.scale(k, k);
        painter.rotate(m_rotate);
        if (k != m_scale) {
            m_scale = k;
            // Never made here: a large page would hold the window.
            if (displayKey(k) != displayKey(m_displayScale) && !m_displayWanted) {
                m_displayWanted = true;
                QMetaObject::invokeMethod(this, [this] {
                    m_displayWanted = false;
                    if (m_mode == AUTO_ZOOM && displayKey(m_scale) != displayKey(m_displayScale))
                        requestDisplay();
                }, Qt::QueuedConnection);
            }
        }
    } else if (m_mode == FIX_SIZE_CENTRED) {
        const double s = m_scale;
        offset = QPointF(int((width() - s * pw) / 2), int((height() - s * ph) / 2));
        painter.translate(offset);
        painter.scale(s, s);
    } else {
        const QSize area = parentSize();
        const int W = area.width();
        const int H = area.height();
        const double s = m_scale;
        const double dw = s * (sideways ? ph : pw);
        const double dh = s * (sideways ? pw : ph);
        const bool fitsW = dw <= W;
        const bool fitsH = dh <= H;
        QSize target = size();
        int ox = 0;
        int oy = 0;
        if (fitsW && fitsH) {
            target = QSize(W, H);
            ox = int((W - dw) / 2);
            oy = int((H - dh) / 2);
        } else if (fitsW) {
            target = QSize(W, int(dh));
            ox = int((W - dw) / 2);
        } else if (fitsH) {
            target = QSize(int(dw), H);
            oy = m_rotate == 270 ? 0 : int((H - dh) / 2);
        }
        // Neither side fits: the view already has the scaled page's size.
        if (target != size())
            setFixedSize(target);
        offset = QPointF(ox, oy) + rotationShift(m_rotate, dw, dh);
        painter.translate(offset);
        painter.scale(s, s);
        painter.rotate(m_rotate);
    }

    m_allarea = QRect(0, 0, pw, ph);
    painter.drawImage(QRectF(m_allarea), m_display);
    drawOverlay(painter, offset);
}

// The painter is still translated and scaled, so overlays are drawn in image
// pixels.
void PictureBox::drawOverlay(QPainter &painter, const QPointF &offset)
{
    // At scale 0 nothing of the page shows and no position maps into it.
    if (m_scale == 0)
        return;
    const double ox = offset.x() / m_scale;
    const double oy = offset.y() / m_scale;
    const int pw = m_allarea.width();
    const int ph = m_allarea.height();

    if (isRectangleTool(m_imageOptions)) {
        if (m_pressedFlag) {
            painter.setPen(QPen(kRed));
            const int cx = int(currPos.x() - ox);
            const int cy = int(currPos.y() - oy);
            painter.drawLine(0, cy, pw, cy);
            painter.drawLine(cx, 0, cx, ph);
        }
        const int sx = int(startPos.x() - ox);
        const int sy = int(startPos.y() - oy);
        const int ex = int(endPos.x() - ox);
        const int ey = int(endPos.y() - oy);
        mMin_x = qMin(sx, ex);
        mMax_x = qMax(sx, ex);
        mMin_y = qMin(sy, ey);
        mMax_y = qMax(sy, ey);

        // Dim the page outside the selection.
        painter.setBrush(QBrush(QColor(0, 0, 0, 100), Qt::SolidPattern));
        const QRegion outside = QRegion(m_allarea).subtracted(QRect(QPoint(mMin_x, mMin_y), QPoint(mMax_x, mMax_y)));
        painter.setClipRegion(outside, Qt::ReplaceClip);
        painter.drawRect(m_allarea);
    } else if (m_imageOptions == SPLITIMAGE) {
        painter.setPen(QPen(QBrush(kRed), 3, Qt::SolidLine, Qt::FlatCap, Qt::BevelJoin));
        if (currPos != QPoint(0, 0)) {
            const int ix = currPos.x() - int(ox);
            const int iy = currPos.y() - int(oy);
            if (m_split_image == 1) {
                const int y = qBound(m_allarea.top(), iy, m_allarea.bottom());
                painter.drawLine(m_allarea.left(), y, m_allarea.right(), y);
                spliPoint = QPoint(ix, iy);
            } else if (m_split_image == 2) {
                const int x = qBound(m_allarea.left(), ix, m_allarea.right());
                painter.drawLine(x, m_allarea.top(), x, m_allarea.bottom());
                spliPoint = QPoint(ix, iy);
            }
        }
    } else if (m_imageOptions == IMAGEMAGICK && m_pressedFlag) {
        painter.setPen(QPen(kRed));
        const QPoint p(qBound(int(ox), currPos.x(), int(ox + pw)), qBound(int(oy), currPos.y(), int(oy + ph)));
        const QPointF from(startPos.x() - ox, startPos.y() - oy);
        const QPointF to(p.x() - ox, p.y() - oy);
        painter.drawLine(from, to);
        painter.drawLine(from, QPointF(pw, from.y()));

        // Counter-clockwise on screen from the rightward direction, 0 to 359.
        const int dx = p.x() - startPos.x();
        const int dy = p.y() - startPos.y();
        const int degrees = dx != 0 ? int(std::atan(double(dy) / dx) * 180 / 3.1415) : 0;
        QString label;
        if (dy < 0) {
            m_angle = dx == 0 ? 90 : (dx > 0 ? -degrees : 180 - degrees);
            label = QStringLiteral("顺时针旋转%1度").arg(m_angle);
        } else if (dy > 0) {
            m_angle = dx == 0 ? 270 : (dx < 0 ? 180 - degrees : 360 - degrees);
            label = QStringLiteral("逆时针旋转%1度").arg(360 - m_angle);
        } else if (dx < 0) {
            m_angle = 180;
            label = QStringLiteral("旋转%1度").arg(180);
        } else {
            m_angle = 0;
            label = QStringLiteral("不旋转");
        }

        QFont font(QStringLiteral("Microsoft YaHei"));
        // Keep the label's screen size; a point size below 1 is invalid.
        font.setPointSize(qMax(1, int(16 / m_scale)));
        font.setItalic(true);
        font.setUnderline(true);
        font.setOverline(true);
        font.setCapitalization(QFont::SmallCaps);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 20);
        painter.setFont(font);
        painter.drawText(to, label);
    }
}

QPoint PictureBox::scaledPos(const QPointF &pos) const
{
    return QPoint(int(pos.x() / m_scale), int(pos.y() / m_scale));
}

void PictureBox::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_scale != 0) {
        m_pressedFlag = true;
        startPos = endPos = currPos = scaledPos(event->position());
    }
    event->accept();
}

void PictureBox::mouseMoveEvent(QMouseEvent *event)
{
    if (m_pressedFlag && m_scale != 0) {
        currPos = endPos = scaledPos(event->position());
        // Paint now: the release reports what the latest paint computed.
        repaint();
    }
    event->accept();
}

void PictureBox::mouseReleaseEvent(QMouseEvent *event)
{
    const bool left = event->button() == Qt::LeftButton;
    if (left && isRectangleTool(m_imageOptions))
        emit selected(QRect(QPoint(mMin_x, mMin_y), QPoint(mMax_x, mMax_y)), m_imageOptions);
    if (left && m_imageOptions == IMAGEMAGICK && m_pressedFlag) {
        m_pressedFlag = false;
        emit mimagemagick(m_angle);
    }
    // Only the split tool splits: a direction left over from a split gesture
    // ended with another button must not turn a later gesture into a split.
    if (left && m_imageOptions == SPLITIMAGE && m_split_image != 0) {
        emit selected_split_point(spliPoint, m_split_image);
        m_pressedFlag = false;
        m_split_image = 0;
        currPos = startPos = endPos = spliPoint = QPoint(0, 0);
    }
    m_pressedFlag = false;
    m_imageOptions = NONEOPT;
    currPos = startPos = endPos = QPoint(0, 0);
    update();
    event->accept();
}
