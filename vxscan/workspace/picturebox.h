#ifndef PICTUREBOX_H
#define PICTUREBOX_H

#include <QBrush>
#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QWidget>

class QPainter;

// The page view's active tool. A tool serves for one mouse gesture.
enum IMAGE_OPTION { NONEOPT = 0, RIPEWHITE = 1, REMOVEBL = 2, IMAGEMAGICK = 3, IMAGECUT = 4, SPLITIMAGE = 5 };

// The page view: paints the current page fitted or at a fixed scale, draws
// the tool overlays and reports picks in the pixels of the image it shows.
class PictureBox : public QWidget
{
    Q_OBJECT

public:
    // The tests' one way to inside state; they define it.
    struct TestAccess;

    enum PB_MODE { AUTO_ZOOM = 0, AUTO_SIZE = 1, FIX_SIZE_CENTRED = 2, FIXED_SIZE = 3 };

    explicit PictureBox(QWidget *parent = nullptr);

    bool setImage(const QImage &image);
    void setSplitImage(int index);
    void setRipewhiteEnable(IMAGE_OPTION option);
    void clearpaint();
    void setRotate(int rotate);
    int getRotate() const;
    void setMaxwindows(bool b);

signals:
    void selected(QRect rect, int option);
    void mimagemagick(int angle);
    void selected_split_point(QPoint point, int direction);

public slots:
    void setMode(int mode);
    void setautosize();
    void setScale(int scale);
    void zoomout();
    void zoomin();
    void setBackground(QBrush brush);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QSize parentSize() const;
    QSize scaledPixmapSize() const;
    QPixmap smoothedPixmap(double scale) const;
    void zoomStep(double newScale);
    QPoint scaledPos(const QPointF &pos) const;
    void drawOverlay(QPainter &painter, const QPointF &offset);

    bool m_pressedFlag = false;
    bool m_Maxwindows = false;
    IMAGE_OPTION m_imageOptions = NONEOPT;
    int m_rotate = 0;
    int m_angle = 0;
    int mMin_x = 0;
    int mMin_y = 0;
    int mMax_x = 0;
    int mMax_y = 0;
    int m_split_image = 0;
    double m_scale = 0.0;
    PB_MODE m_mode = AUTO_ZOOM;
    QBrush m_brush;
    QPixmap m_pixmap;
    QImage m_image;
    QPoint currPos;
    QPoint spliPoint;
    QPoint startPos;
    QPoint endPos;
    QRect m_allarea;
};

#endif
