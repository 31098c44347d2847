#ifndef PICTUREBOX_H
#define PICTUREBOX_H

#include <QPoint>
#include <QRect>
#include <QWidget>

// The page view's active tool.
enum IMAGE_OPTION { NONEOPT = 0, RIPEWHITE = 1, REMOVEBL = 2, IMAGEMAGICK = 3, IMAGECUT = 4, SPLITIMAGE = 5 };

// The page view.
class PictureBox : public QWidget
{
    Q_OBJECT
public:
    explicit PictureBox(QWidget *parent = nullptr);

    void setRipewhiteEnable(IMAGE_OPTION option);
    void setMaxwindows(bool b);

signals:
    void selected(QRect rect, int option);
    void selected_split_point(QPoint point, int option);
    void mimagemagick(int angle);

public slots:
    void zoomout();
    void zoomin();
    void setautosize();

private:
    IMAGE_OPTION m_imageOptions = NONEOPT;
    bool m_Maxwindows = false;
};

#endif
