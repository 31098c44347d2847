/*
 * A QLabel subclass whose paintEvent replaces the base drawing of text and pixmap.
 */
#ifndef MYLABEL_H
#define MYLABEL_H

#include <QLabel>

class MyLabel : public QLabel
{
    Q_OBJECT

public:
    explicit MyLabel(QWidget *parent = nullptr);
    ~MyLabel() override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

#endif
