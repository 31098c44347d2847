/*
 * Draws a millimetre ruler into an image and shows it. setMaxHeight derives the standard and calls
 * Paint, which redraws m_ruler; paintEvent then only copies it, and draws nothing before the first
 * setMaxHeight.
 */
#include "previewui.h"

#include <QPainter>

PreViewUI::PreViewUI(QWidget *parent)
    : QWidget(parent)
    , m_ruler(m_width, m_height, QImage::Format_RGB32)
{
    m_ruler.fill(Qt::white);
}

PreViewUI::~PreViewUI() = default;

void PreViewUI::setMaxHeight(float mm)
{
    m_maxHeight = mm;
    // A height of 0 or less has no scale, and one above 10000 mm gives a
    // standard of 0: both draw the bare frame (a standard of 0 would divide
    // by zero below).
    int a = 0;
    if (mm > 0) {
        const float q = 10000.0f / mm;
        // The bound keeps a tiny height from overflowing int. The result is rounded up to a
        // multiple of 5, so that S / 5 in Paint is exact: 297 mm gives 33, then 35.
        a = q < 1e8f ? int(q) : 0;
        if (a % 5 != 0)
            a = a - a % 5 + 5;
    }
    m_standard = a;
    m_painted = true;
    Paint();
    update();
}

int PreViewUI::getStandard()
{
    return m_standard;
}

void PreViewUI::Paint()
{
    const int W = m_width;
    const int H = m_height;
    const int S = m_standard;

    m_ruler.fill(Qt::white);
    QPainter p(&m_ruler);
    // drawRect paints one pixel more than the width and height, hence the adjustment.
    p.drawRect(QRect(QPoint(5, 5), QPoint(W - 6, H - 6)).adjusted(0, 0, -1, -1));
    p.drawLine(35, 30, W - 10, 30);
    p.drawLine(35, 30, 35, H - 10);

    p.setPen(QPen(Qt::black, 1));
    p.drawText(QPointF(25.0, 25.0), QStringLiteral("0"));
    if (S <= 0)
        return;

    const int d = S / 5;
    // The last two steps are left out to stay clear of the edge: 390 / 35 - 2 = 9. A large
    // standard gives 0 or less and draws no ticks.
    const int n = (W - 10) / S - 2;
    for (int i = 0; i < n; ++i) {
        const int x = 35 + S * (i + 1);
        p.drawLine(x, 30, x, 22);
        for (int j = 1; j <= 5; ++j) {
            const int mx = 35 + S * i + d * j;
            p.drawLine(mx, 30, mx, 26);
        }
        // Labels each fifth long tick, so i = 4 writes 100, a little left of its tick.
        if ((i + 1) % 5 == 0)
            p.drawText(QPointF(35 + S * i + 3 * S / 5, 20.0), QString::number(20 * (i + 1)));
    }

    const int nv = (H - 10) / S - 2;
    for (int i = 0; i < nv; ++i) {
        const int y = 30 + S * (i + 1);
        p.drawLine(35, y, 27, y);
        for (int j = 1; j <= 5; ++j) {
            const int my = 30 + S * i + d * j;
            p.drawLine(35, my, 31, my);
        }
        if ((i + 1) % 5 == 0)
            p.drawText(QPointF(10.0, 30 + S * i + 9 * S / 10), QString::number(20 * (i + 1)));
    }
}

void PreViewUI::paintEvent(QPaintEvent *)
{
    if (!m_painted)
        return;
    QPainter p(this);
    p.drawImage(0, 0, m_ruler);
}
