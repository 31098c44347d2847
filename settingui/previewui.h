#ifndef PREVIEWUI_H
#define PREVIEWUI_H

#include <QImage>
#include <QWidget>

// The millimetre ruler of the preview tab. Its standard (pixels per 20 mm)
// follows from the device's maximum scan height and is shared with the
// preview box, so image, ruler and selection use one scale.
class PreViewUI : public QWidget
{
    Q_OBJECT

public:
    explicit PreViewUI(QWidget *parent = nullptr);
    ~PreViewUI() override;

    void setMaxHeight(float mm);
    int getStandard();
    void Paint();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_width = 400;
    int m_height = 600;
    float m_maxHeight = 0;
    int m_standard = 0;
    bool m_painted = false;
    QImage m_ruler;
};

#endif
