#ifndef MYSCROLLAREA_H
#define MYSCROLLAREA_H

#include <QScrollArea>

// The scroll area around the page view; pans by dragging in hand mode.
class MyScrollArea : public QScrollArea
{
    Q_OBJECT
public:
    explicit MyScrollArea(QWidget *parent = nullptr);

    void setMouseMoveEnable(bool b);
    bool mouseMoveEnabled() const { return m_mouseMove; }

private:
    bool m_mouseMove = false;
};

#endif
