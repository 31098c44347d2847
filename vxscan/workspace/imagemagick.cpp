#include "imagemagick.h"

imagemagick::imagemagick(QWidget *parent)
    : QDialog(parent)
{
}
