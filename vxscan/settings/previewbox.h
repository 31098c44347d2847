#ifndef PREVIEWBOX_H
#define PREVIEWBOX_H

#include <QBrush>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QRect>
#include <QWidget>

enum PRESELECT_STATUS {
    preinitArea,
    prebeginselectArea,
    prefinishselectArea,
    prebeginMoveArea,
    prefinishMoveArea,
    prebeginMoveStretchRect,
    prefinishMoveStretchRect
};

enum PREDTAG_STATUS {
    preNotSelect,
    preTopLeftRect,
    preTopRightRect,
    preBottomLeftRect,
    preBottomRightRect,
    preLeftCenterRect,
    preTopCenterRect,
    preRightCenterRect,
    preBottomCenterRect
};

// The preview image, shown so that 1.5 pixels are one millimetre of a 210 mm
// wide area, with a selection rectangle that can be drawn, moved and
// stretched by its eight handles.
class PreviewBox : public QWidget
{
    Q_OBJECT
public:
    // The tests' one way to inside state; they define it.
    struct TestAccess;

    enum PB_MODE { AUTO_ZOOM, AUTO_SIZE, FIX_SIZE_CENTRED, FIXED_SIZE };

    explicit PreviewBox(QWidget *parent = nullptr);

    // Keeps its own copy of the pixels; false for a null image.
    bool setImage(QImage &image);

    void setMoveRect(double x, double y);
    void setSelectedRect(double w, double h);
    void setRotate(int rotate);
    int getRotate() const;
    void setRipewhiteEnable(int enable);
    void clearpaint();
    void drawDragPoint(QPoint point);

signals:
    // The selection in widget pixels and the pixels per millimetre.
    void selected(QRect rect, float inc);

public slots:
    void setMode(int mode);
    void setautosize();
    void setScale(int n);
    void zoomout();
    void zoomin();
    void setBackground(QBrush brush);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QRect getSelectRect();
    QRect getRect(QPoint start, QPoint end) const;
    QRect getMoveRect();
    QRect getStretchRect();
    PREDTAG_STATUS getStrethRectState(QPoint point) const;
    Qt::CursorShape cursorFor(PREDTAG_STATUS handle) const;
    void setStretchCursorStyle(PREDTAG_STATUS handle);
    void updateCursor(QPoint point);
    QPoint clampToImage(QPoint point) const;
    void dropSelection();
    void placeHandles(const QRect &rect);
    void rebuildPixmap(bool smooth);

    int m_rotate;
    double m_scale;
    PB_MODE m_mode;
    PRESELECT_STATUS m_currentState;
    PREDTAG_STATUS m_stretchRectState;
    QPixmap m_pixmap;
    QPixmap m_capturePixmap;
    QImage m_image;
    QPoint m_startPos;
    QPoint m_endPos;
    QPoint m_beginMovePoint;
    QPoint m_endMovePoint;
    QRect m_currentSelectRect;
    QRect m_topLeftRect;
    QRect m_topRightRect;
    QRect m_bottomLeftRect;
    QRect m_bottomRightRect;
    QRect m_leftCenterRect;
    QRect m_topCenterRect;
    QRect m_rightCenterRect;
    QRect m_bottomCenterRect;
    QRect m_allarea;
    QPainter m_painter;
    QBrush m_background;
    int m_ripewhite;
};

#endif
