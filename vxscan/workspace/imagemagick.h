#ifndef IMAGEMAGICK_H
#define IMAGEMAGICK_H

#include <QDialog>

// The manual deskew window.
class imagemagick : public QDialog
{
    Q_OBJECT
public:
    explicit imagemagick(QWidget *parent = nullptr);

signals:
    void mimagemagick(int angle);
};

#endif
