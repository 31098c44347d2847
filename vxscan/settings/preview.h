#ifndef PREVIEW_H
#define PREVIEW_H

#include <QImage>
#include <QWidget>

// Millimetre ruler under the preview image. The ruler is drawn onto a canvas
// that is kept between previews; until the first preview nothing is shown.
class PreView : public QWidget
{
    Q_OBJECT
public:
    // The tests' one way to inside state; they define it.
    struct TestAccess;

    explicit PreView(QWidget *parent = nullptr);

    // h: height of the previewed area in millimetres. Heights that are not
    // positive are ignored.
    void setMaxHeight(float h);
    void Paint();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_winwidth;
    int m_winheight;
    float m_maxHeight;
    bool m_setted;
    int m_standard; // pixels per 20 mm
    QImage image;
};

#endif
