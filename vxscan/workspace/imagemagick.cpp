#include "imagemagick.h"

imagemagick::imagemagick(QWidget *parent)
    : QDialog(parent)
{
}

void imagemagick::setImage(QString)
{
}

void imagemagick::setrotate(int)
{
}
