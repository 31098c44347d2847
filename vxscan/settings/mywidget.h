#ifndef MYWIDGET_H
#define MYWIDGET_H

#include <QWidget>

// A plain panel with a light-grey frame along its edges.
class MyWidget : public QWidget
{
    Q_OBJECT
public:
    explicit MyWidget(QWidget *parent = nullptr);
    ~MyWidget() override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

#endif
