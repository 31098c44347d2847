#include "myscrollarea.h"

MyScrollArea::MyScrollArea(QWidget *parent)
    : QScrollArea(parent)
{
}

void MyScrollArea::setMouseMoveEnable(bool b)
{
    m_mouseMove = b;
}
