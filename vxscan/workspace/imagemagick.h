#ifndef IMAGEMAGICK_H
#define IMAGEMAGICK_H

#include <QDialog>
#include <QString>

// The manual deskew window.
class imagemagick : public QDialog
{
    Q_OBJECT
public:
    explicit imagemagick(QWidget *parent = nullptr);

    void setImage(QString filename);
    void setrotate(int rotate);

signals:
    void mimagemagick(int angle);
};

#endif
