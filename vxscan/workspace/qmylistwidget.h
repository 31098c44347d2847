#ifndef QMYLISTWIDGET_H
#define QMYLISTWIDGET_H

#include <QListWidget>

// The page list.
class QMyListWidget : public QListWidget
{
    Q_OBJECT
public:
    explicit QMyListWidget(QWidget *parent = nullptr);

signals:
    void myMouseReleaseEvent(QPoint pos);
    void setMyCurrentIndex(QListWidgetItem *item);
    void isbusiness(bool busy);
};

#endif
