#include "mywidget.h"

#include <QPainter>

MyWidget::MyWidget(QWidget *parent)
    : QWidget(parent)
{
}

MyWidget::~MyWidget() = default;

void MyWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(216, 216, 216), 2));
    painter.setBrush(Qt::NoBrush);
    // The pen is centred on the widget's edges, so half of the line falls
    // outside and the visible frame is one pixel on every side.
    painter.drawRect(QRectF(0, 0, width(), height()));
}
