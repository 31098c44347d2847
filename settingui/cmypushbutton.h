/*
 * Declares a push button that replaces the stock painting and mouse press handling with its own.
 */
#ifndef CMYPUSHBUTTON_H
#define CMYPUSHBUTTON_H

#include <QPushButton>

class CMyPushButton : public QPushButton
{
    Q_OBJECT

public:
    explicit CMyPushButton(QWidget *parent = nullptr);
    ~CMyPushButton() override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
};

#endif
