#ifndef MYWIDGET_H
#define MYWIDGET_H

#include <QWidget>

// A plain panel that outlines itself in light grey.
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
