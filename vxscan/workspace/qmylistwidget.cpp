#include "qmylistwidget.h"

QMyListWidget::QMyListWidget(QWidget *parent)
    : QListWidget(parent)
{
}
