/*
 * Handles the label's painting without calling QLabel's own paintEvent.
 */
#include "mylabel.h"

#include <QPainter>

MyLabel::MyLabel(QWidget *parent)
    : QLabel(parent)
{
}

MyLabel::~MyLabel() = default;

void MyLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Qt uses this brush only in opaque background mode; setting it fills nothing.
    painter.setBackground(QBrush(QColor(0, 216, 216)));
}
