/*
 * Declares a preview canvas whose selection can be set by mouse or in millimetres, and the handle
 * numbers it uses. Setters change the stored state and request a repaint; mouse moves and a
 * dropped selection are reported through selected. The geometry helpers share the drag points and
 * m_status, so they depend on the current state.
 */
#ifndef PREVIEWBOXUI_H
#define PREVIEWBOXUI_H

#include <QBrush>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QWidget>

namespace preView {

// The handle under the pointer: four corners, then four edge middles.
enum DTAG_STATUS {
    // The values from 1 on, less 1, index m_handleRects; renumbering them means reordering
    // drawStretchRect.
    DTAG_NONE = 0,
    DTAG_TOP_LEFT = 1,
    DTAG_TOP_RIGHT = 2,
    DTAG_BOTTOM_LEFT = 3,
    DTAG_BOTTOM_RIGHT = 4,
    DTAG_LEFT = 5,
    DTAG_TOP = 6,
    DTAG_RIGHT = 7,
    DTAG_BOTTOM = 8
};

} // namespace preView

// The canvas of the preview tab: the last preview image, dimmed, with one
// selection rectangle shown undimmed. The rectangle is drawn, moved and
// stretched with the mouse and reported in widget pixels with the ruler's
// standard (pixels per 20 mm).
class PreviewBoxUI : public QWidget
{
    Q_OBJECT

public:
    explicit PreviewBoxUI(QWidget *parent = nullptr);
    ~PreviewBoxUI() override;

    // Takes a deep copy; false for a null image, which leaves the old one in place.
    bool setImage(QImage &image);
    void setMaxHeightAndStandrad(float maxHeight, int standard);
    void setRect(double x, double y, double w, double h);
    void setMoveRect(double x, double y);
    void setSelectedRect(double w, double h);
    void cancelManualRectSet();

    void setRotate(int angle);
    int getRotate();
    void clearpaint();

signals:
    // The rectangle is null once the selection is dropped.
    void selected(QRect rect, int standard);

public slots:
    void setMode(int mode);
    void setautosize();
    void setScale(int scale);
    void zoomout();
    void zoomin();
    void AdjustContrast(int contrast);
    void setBrightness(int brightness);
    void setBackground(QBrush brush);
    void save_image(char *name, int type, uint quality);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QRect getRect(const QPoint &p, const QPoint &q);
    QRect getSelectRect();
    QRect getMoveRect();
    QPoint getMovePoint();
    QRect getStretchRect();
    bool isPressPointInSelectRect(const QPoint &point);
    preView::DTAG_STATUS getStrethRectState(const QPoint &point);
    void drawStretchRect();
    void setStretchCursorStyle(preView::DTAG_STATUS handle);

    QPoint clampEnd(const QPoint &point) const;
    void applySizeRule();
    void smooth();
    void zoom(double step);
    void setimage_pix(int brightness, int contrast);
    void dropSelection();

    QImage m_image;
    // Same size as m_image once one is set, with tone and smoothing applied; scaled only when
    // painted.
    QPixmap m_pixmap;
    QPixmap m_selectPixmap;
    // Widget pixels per image pixel; 0 draws no picture.
    double m_scale = 0;
    int m_standard = 0;
    float m_maxHeight = 0;
    int m_mode = 0;
    int m_rotate = 0;
    int m_brightness = 0;
    int m_contrast = 0;
    QBrush m_background;
    int m_status = 0;
    preView::DTAG_STATUS m_handle = preView::DTAG_NONE;
    // Corner where drawing began; m_end is the opposite one, and either may be the larger.
    QPoint m_anchor;
    QPoint m_end;
    // Start of a move or stretch, with m_move as its current point.
    QPoint m_press;
    QPoint m_move;
    QRect m_selectRect;
    QRect m_handleRects[8];
    // Area of the scaled image in widget pixels, set by setImage; it limits the drags.
    QRect m_imageRect;
    QPainter m_painter;
};

#endif
