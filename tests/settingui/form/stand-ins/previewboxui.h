#ifndef PREVIEWBOXUI_H
#define PREVIEWBOXUI_H

// Stand-in with the library's class name, so the form builds here without
// the library; it draws nothing of its own.
#include <QWidget>

class PreviewBoxUI : public QWidget
{
    Q_OBJECT
public:
    explicit PreviewBoxUI(QWidget *parent = nullptr) : QWidget(parent) {}
};

#endif
