#ifndef MYSCROLLAREA_H
#define MYSCROLLAREA_H

#include <QPoint>
#include <QScrollArea>

// The scroll area around the page view; in pan mode a drag with the left
// button moves the page with the pointer.
class MyScrollArea : public QScrollArea
{
    Q_OBJECT
public:
    explicit MyScrollArea(QWidget *parent = nullptr);

    void setMouseMoveEnable(bool b);
    bool mouseMoveEnabled() const { return mMoveEnable; }

    bool eventFilter(QObject *obj, QEvent *evt) override;

private:
    bool mMoveStart = false;
    bool mMoveEnable = false;
    bool mContinuousMove = false;
    QPoint mMousePoint;
};

#endif
