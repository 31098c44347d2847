#ifndef MYWIDGET_H
#define MYWIDGET_H

// Stand-in with the library's class name, so the form builds here without
// the library; it draws nothing of its own.
#include <QWidget>

class MyWidget : public QWidget
{
    Q_OBJECT
public:
    explicit MyWidget(QWidget *parent = nullptr) : QWidget(parent) {}
};

#endif
