#ifndef PREVIEWUI_H
#define PREVIEWUI_H

// Stand-in with the library's class name, so the form builds here without
// the library; it draws nothing of its own.
#include <QWidget>

class PreViewUI : public QWidget
{
    Q_OBJECT
public:
    explicit PreViewUI(QWidget *parent = nullptr) : QWidget(parent) {}
};

#endif
