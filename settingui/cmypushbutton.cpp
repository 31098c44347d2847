/*
 * Paints a plain outlined square in place of the usual button look, and only logs left presses.
 */
#include "cmypushbutton.h"

#include <QDebug>
#include <QMouseEvent>
#include <QPainter>

CMyPushButton::CMyPushButton(QWidget *parent)
    : QPushButton(parent)
{
}

CMyPushButton::~CMyPushButton() = default;

void CMyPushButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(30, 30);
    // One less each way, because the pen adds a pixel: the outline covers 30 to 129.
    painter.drawRect(QRect(0, 0, 100, 100).adjusted(0, 0, -1, -1));
}

void CMyPushButton::mousePressEvent(QMouseEvent *event)
{
    // The press is not passed on: the button never goes down.
    if (event->button() == Qt::LeftButton)
        qDebug() << "leftbutton clicked";
}
