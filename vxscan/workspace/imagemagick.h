#ifndef IMAGEMAGICK_H
#define IMAGEMAGICK_H

#include <QImage>
#include <QMainWindow>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QSize>

class WaitingDialog;

namespace Ui {
class imagemagick;
}

// The manual deskew window: a reduced preview of the page turned live by the
// chosen angle, under a red frame of the unturned outline.
class imagemagick : public QMainWindow
{
    Q_OBJECT

public:
    explicit imagemagick(QWidget *parent = nullptr);
    ~imagemagick() override;

    // False, after telling the user, when the file gives no picture; the
    // window must then not be shown.
    bool setImage(const char *filename);
    void setrotate(int rotate);
    int getrotate();

    // Without a page there is nothing to straighten: the window stays hidden.
    void setVisible(bool visible) override;

signals:
    void mimagemagick(int angle);

protected:
    void paintEvent(QPaintEvent *event) override;

private slots:
    void OnSelectedBtn(QRect a);
    void on_horizontalSlider_valueChanged(int value);
    void on_sure_clicked();
    void on_cancel_clicked();
    void on_reset_clicked();

private:
    Ui::imagemagick *ui;
    // The page's size; the page itself is not kept.
    QSize m_sourceSize;
    // The page reduced to the preview size once per opening, so a turn of
    // the slider repaints a small picture instead of rescaling the page.
    QPixmap m_pixmap;
    QPoint m_center_pointer;
    int m_width_max = 0;
    int m_height_max = 0;
    int m_image_width = 0;
    int m_image_height = 0;
    float m_scale = 0.0f;
    int m_draw_area = 0;
    WaitingDialog *m_busyNote = nullptr;
};

#endif
