#include "imagemagick.h"

#include "busywork.h"
#include "ui_imagemagick.h"
#include "waitingdialog.h"

#include <QMessageBox>
#include <QPainter>

#include <algorithm>
#include <utility>

namespace {

// The preview of a w x h page in a square of side area: its longer side
// fills the square (a square page counts as standing). scale is the page's
// longer side per preview pixel; an empty page keeps the previous width.
QSize previewSize(int w, int h, int area, int previousWidth, float &scale)
{
    scale = float(std::max(w, h)) / area;
    if (w > h)
        return QSize(area, int(h / scale));
    return QSize(scale != 0.0f ? int(w / scale) : previousWidth, area);
}

} // namespace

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
    m_busyNote = new WaitingDialog(this);
}

imagemagick::~imagemagick()
{
    delete ui;
}

bool imagemagick::setImage(const char *filename)
{
    m_draw_area = m_width_max - 40;
    // A large page takes seconds to read and reduce; the main window keeps
    // painting meanwhile.
    const QString path = QString::fromLocal8Bit(filename);
    const int area = m_draw_area;
    QImage preview;
    QSize source;
    // Only the preview is kept: the page is read, reduced and let go there.
    runOffGui(m_busyNote, [&] {
        QImage page(path);
        float scale = 0.0f;
        if (!page.isNull())
            preview = page.scaled(previewSize(page.width(), page.height(), area, 0, scale), Qt::IgnoreAspectRatio,
                                  Qt::SmoothTransformation);
        // A preview that could not be held leaves no page to turn.
        if (!preview.isNull())
            source = page.size();
    });
    m_sourceSize = source;
    const QSize size = previewSize(m_sourceSize.width(), m_sourceSize.height(), m_draw_area, m_image_width, m_scale);
    m_image_width = size.width();
    m_image_height = size.height();
    m_center_pointer = QPoint(m_width_max / 2, m_width_max / 2 + 20);
    m_pixmap = QPixmap::fromImage(preview);
    // The frame depends on the preview size only.
    ui->label->setGeometry((m_width_max - m_image_width) / 2, (m_width_max - m_image_height) / 2 + 20,
                           m_image_width, m_image_height);
    ui->label->setStyleSheet(QStringLiteral("border:1px solid red;"));
    if (m_sourceSize.isEmpty()) {
        QMessageBox::information(parentWidget() ? parentWidget() : this, QStringLiteral("提示"),
                                 QStringLiteral("无法读取图像文件"));
        return false;
    }
    return true;
}

void imagemagick::setVisible(bool visible)
{
    if (visible && m_sourceSize.isEmpty())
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
