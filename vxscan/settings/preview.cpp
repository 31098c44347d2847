#include "preview.h"

#include <QPainter>

#include <algorithm>

namespace {

// Origin of both axes on the canvas.
constexpr int kOriginX = 35;
constexpr int kOriginY = 30;
// Smallest step: the minor ticks are a fifth of it, and Paint divides by it.
constexpr int kMinStep = 5;

} // namespace

PreView::PreView(QWidget *parent)
    : QWidget(parent)
    , m_winwidth(400)
    , m_winheight(600)
    , m_maxHeight(0)
    , m_setted(false)
    , m_standard(0)
    , image(m_winwidth, m_winheight, QImage::Format_RGB32)
{
    image.fill(Qt::white);
}

void PreView::setMaxHeight(float h)
{
    // A device can report no lines (or a negative count); there is no ruler
    // for that, and 8000 / h would be meaningless.
    if (!(h > 0.0f))
        return;
    m_maxHeight = h;

    // A step wider than the canvas draws no ticks at all; capping it keeps
    // the conversion to int defined for tiny heights.
    const double quotient = std::min(8000.0 / h, double(m_winheight));
    int step = int(quotient);
    if (step % 5 != 0)
        step += 5 - step % 5;
    // Very tall areas would give a step of 0.
    m_standard = std::max(step, kMinStep);
    m_setted = true;
    Paint();
    update();
}

void PreView::Paint()
{
    QPainter painter(&image);
    const int w = m_winwidth - 10;
    const int h = m_winheight - 10;
    const int s = m_standard;
    const int minor = s / 5;

    painter.drawRect(5, 5, w, h);
    painter.drawLine(kOriginX, kOriginY, w, kOriginY);
    painter.drawLine(kOriginX, kOriginY, kOriginX, h);

    painter.setPen(QPen(Qt::black, 1));
    painter.drawText(25, 25, QStringLiteral("0"));

    for (int i = 0; i < w / s - 2; ++i) {
        painter.drawLine(kOriginX + (i + 1) * s, kOriginY, kOriginX + (i + 1) * s, 22);
        for (int j = 0; j < 5; ++j) {
            const int x = kOriginX + i * s + minor * (j + 1);
            painter.drawLine(x, kOriginY, x, 26);
        }
        if ((i + 1) % 5 == 0)
            painter.drawText(int(kOriginX + (i + 0.6) * s), 20, QString::number((i + 1) * 20));
    }

    for (int i = 0; i < h / s - 2; ++i) {
        painter.drawLine(kOriginX, kOriginY + (i + 1) * s, 27, kOriginY + (i + 1) * s);
        for (int j = 0; j < 5; ++j) {
            const int y = kOriginY + i * s + minor * (j + 1);
            painter.drawLine(kOriginX, y, 31, y);
        }
        if ((i + 1) % 5 == 0)
            painter.drawText(10, int(kOriginY + (i + 0.9) * s), QString::number((i + 1) * 20));
    }
}

void PreView::paintEvent(QPaintEvent *)
{
    if (!m_setted)
        return;
    QPainter painter(this);
    painter.drawImage(0, 0, image);
}
