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
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(QColor(216, 216, 216), 2));
    painter.setBrush(Qt::NoBrush);
    // Drawn from the current size so the frame follows a resize.
    painter.drawRect(0, 0, width(), height());
}
