#include "picturebox.h"

PictureBox::PictureBox(QWidget *parent)
    : QWidget(parent)
{
}

void PictureBox::setRipewhiteEnable(IMAGE_OPTION option)
{
    m_imageOptions = option;
    update();
}

void PictureBox::setMaxwindows(bool b)
{
    m_Maxwindows = b;
}

void PictureBox::zoomout() {}
void PictureBox::zoomin() {}
void PictureBox::setautosize() {}
