#include "imagemagick.h"

#include "ui_imagemagick.h"

#include <QMessageBox>
#include <QPainter>

imagemagick::imagemagick(QWidget *parent)
    : QMainWindow(parent)
    , ui(new Ui::imagemagick)
{
    ui->setupUi(this);
    setFixedSize(size());
    m_width_max = width();
    m_height_max = height();
    connect(ui->horizontalSlider, &QSlider::valueChanged, ui->spinBox, &QSpinBox::setValue);
    connect(ui->spinBox, &QSpinBox::valueChanged, ui->horizontalSlider, &QSlider::setValue);
}

imagemagick::~imagemagick()
{
    delete ui;
}

bool imagemagick::setImage(const char *filename)
{
    m_draw_area = m_width_max - 40;
    m_sourceImage.load(QString::fromLocal8Bit(filename));
    const int w = m_sourceImage.width();
    const int h = m_sourceImage.height();
    if (w > h) {
        m_scale = float(w) / m_draw_area;
        m_image_width = m_draw_area;
        m_image_height = int(h / m_scale);
    } else {
        m_scale = float(h) / m_draw_area;
        m_image_height = m_draw_area;
        if (m_scale != 0.0f)
            m_image_width = int(w / m_scale);
    }
    m_center_pointer = QPoint(m_width_max / 2, m_width_max / 2 + 20);

    m_pixmap = m_sourceImage.isNull()
        ? QPixmap()
        : QPixmap::fromImage(m_sourceImage.scaled(m_image_width, m_image_height, Qt::IgnoreAspectRatio,
                                                  Qt::SmoothTransformation));
    // The frame depends on the preview size only.
    ui->label->setGeometry((m_width_max - m_image_width) / 2, (m_width_max - m_image_height) / 2 + 20,
                           m_image_width, m_image_height);
    ui->label->setStyleSheet(QStringLiteral("border:1px solid red;"));
    if (m_sourceImage.isNull()) {
        QMessageBox::information(parentWidget() ? parentWidget() : this, QStringLiteral("提示"),
                                 QStringLiteral("无法读取图像文件"));
        return false;
    }
    return true;
}

void imagemagick::setVisible(bool visible)
{
    if (visible && m_sourceImage.isNull())
        return;
    QMainWindow::setVisible(visible);
}

void imagemagick::setrotate(int rotate)
{
    ui->horizontalSlider->setValue(rotate);
}

int imagemagick::getrotate()
{
    return ui->horizontalSlider->value();
}

void imagemagick::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(m_center_pointer);
    painter.rotate(ui->horizontalSlider->value());
    if (!m_pixmap.isNull())
        painter.drawPixmap(QRect(-m_image_width / 2, -m_image_height / 2, m_image_width, m_image_height), m_pixmap);
}

void imagemagick::OnSelectedBtn(QRect) {}

void imagemagick::on_horizontalSlider_valueChanged(int)
{
    update();
}

void imagemagick::on_sure_clicked()
{
    emit mimagemagick(ui->horizontalSlider->value());
    hide();
}

void imagemagick::on_cancel_clicked()
{
    hide();
}

void imagemagick::on_reset_clicked()
{
    ui->horizontalSlider->setValue(0);
}
