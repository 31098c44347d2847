#include "advanceimageprocessing.h"

#include "imageprocess.h"
#include "pageedits.h"
#include "ui_advanceimageprocessing.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDebug>
#include <QFile>
#include <QMessageBox>
#include <QPixmap>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

const char *const tabname[5] = {"亮度/对比度", "Gamma", "锐化/模糊", "噪点优化", "色彩修正"};

namespace {

// The next working copy in the cache folder the page edits use.
void GetCacheFileName(QString &ffilename)
{
    QString format;
    GetCacheFormat(format);
    ffilename = nextWorkingCopyName(format);
}

void warnOpenCv(const char *where, const cv::Exception &e)
{
    qWarning() << where << e.what();
}

} // namespace

QImage cvMat2QImage(const cv::Mat &mat)
{
    if (mat.type() == CV_8UC1) {
        QImage image(mat.cols, mat.rows, QImage::Format_Indexed8);
        QList<QRgb> table;
        for (int i = 0; i < 256; ++i)
            table.append(qRgb(i, i, i));
        image.setColorTable(table);
        for (int y = 0; y < mat.rows; ++y)
            memcpy(image.scanLine(y), mat.ptr(y), size_t(mat.cols));
        return image;
    }
    if (mat.type() == CV_8UC3)
        return QImage(mat.data, mat.cols, mat.rows, int(mat.step), QImage::Format_RGB888).rgbSwapped();
    if (mat.type() == CV_8UC4)
        return QImage(mat.data, mat.cols, mat.rows, int(mat.step), QImage::Format_ARGB32).copy();
    return QImage();
}

AdvanceImageProcessing::AdvanceImageProcessing(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::AdvanceImageProcessing)
{
    ui->setupUi(this);
    setFixedSize(size());
    for (int i = 0; i < 5; ++i)
        ui->tabWidget->setTabEnabled(i, false);
    m_maxWidth = ui->imageBox_widget->width();
    m_maxHeight = ui->imageBox_widget->height();
}

AdvanceImageProcessing::~AdvanceImageProcessing()
{
    delete ui;
}

void AdvanceImageProcessing::setTabEnable(int index)
{
    m_tabIndex = index;
    ui->tabWidget->setTabEnabled(index, true);
    ui->tabWidget->setCurrentIndex(index);
    ui->tabWidget->setTabText(index, QString::fromUtf8(tabname[index]));
}

bool AdvanceImageProcessing::setCurImage(QString img)
{
    try {
        m_curMat = cv::imread(QFile::encodeName(img).toStdString(), cv::IMREAD_COLOR);
    } catch (const cv::Exception &e) {
        warnOpenCv("setCurImage", e);
        m_curMat.release();
    }
    if (m_curMat.empty()) {
        // A page that gives no picture leaves nothing to adjust.
        leave();
        QMessageBox::information(parentWidget() ? parentWidget() : this, QStringLiteral("提示"),
                                 QStringLiteral("无法读取图像文件"));
        return false;
    }
    m_step = ImageAdjustment();
    m_dstMat = m_curMat.clone();
    makePreview();
    m_curImage = cvMat2QImage(m_previewMat);
    if (!m_curImage.isNull())
        showImage(m_curImage);
    return true;
}

void AdvanceImageProcessing::setVisible(bool visible)
{
    if (visible && m_curMat.empty())
        return;
    QDialog::setVisible(visible);
}

QImage AdvanceImageProcessing::getCurImage()
{
    return m_curImage;
}

void AdvanceImageProcessing::showImage(QImage img)
{
    const float r_w = float(m_maxWidth) / img.width();
    const float r_h = float(m_maxHeight) / img.height();
    QRect fitted;
    if (r_w > r_h)
        fitted = QRect(int((m_maxWidth - img.width() * r_h) / 2), 0, int(img.width() * r_h), m_maxHeight);
    else
        fitted = QRect(0, int((m_maxHeight - img.height() * r_w) / 2), m_maxWidth, int(img.height() * r_w));
    ui->imageBox->setPixmap(QPixmap::fromImage(img));
    ui->imageBox->setGeometry(fitted);
}

// The preview is the source reduced to the size it is shown at, so a slider
// step costs a few hundred thousand pixels instead of a whole page.
void AdvanceImageProcessing::makePreview()
{
    const double scale =
        std::min({1.0, double(m_maxWidth) / m_curMat.cols, double(m_maxHeight) / m_curMat.rows});
    if (scale >= 1.0) {
        m_previewMat = m_curMat;
        return;
    }
    const cv::Size size(std::max(1, int(m_curMat.cols * scale)), std::max(1, int(m_curMat.rows * scale)));
    cv::resize(m_curMat, m_previewMat, size, 0, 0, cv::INTER_AREA);
}

const cv::Mat &AdvanceImageProcessing::result()
{
    if (m_dstMat.empty())
        m_dstMat = applyAdjustment(m_curMat, m_step);
    return m_dstMat;
}

void AdvanceImageProcessing::showResult(const cv::Mat &mat)
{
    m_curImage = cvMat2QImage(mat);
    ui->imageBox->setPixmap(QPixmap::fromImage(m_curImage));
}

void AdvanceImageProcessing::runStep(const ImageAdjustment &step)
{
    if (m_curMat.empty())
        return;
    try {
        const cv::Mat shown = applyAdjustment(m_previewMat, step);
        m_step = step;
        m_dstMat.release();
        showResult(shown);
    } catch (const cv::Exception &e) {
        warnOpenCv("adjustment", e);
    }
}

void AdvanceImageProcessing::setimage_pix(int brightValue, int contrastValue)
{
    ImageAdjustment step;
    step.kind = ImageAdjustment::BrightnessContrast;
    step.value = brightValue;
    step.value2 = contrastValue;
    runStep(step);
}

void AdvanceImageProcessing::gammaCorrection(float fGamma)
{
    ImageAdjustment step;
    step.kind = ImageAdjustment::Gamma;
    step.gamma = fGamma;
    runStep(step);
}

void AdvanceImageProcessing::imageSharpen(int ken)
{
    ImageAdjustment step;
    step.kind = ImageAdjustment::Sharpen;
    step.value = ken;
    runStep(step);
}

void AdvanceImageProcessing::imageBlur(int s)
{
    ImageAdjustment step;
    step.kind = ImageAdjustment::Blur;
    step.value = s;
    runStep(step);
}

void AdvanceImageProcessing::imagebilateral(int s)
{
    ImageAdjustment step;
    step.kind = ImageAdjustment::Bilateral;
    step.value = s;
    runStep(step);
}

void AdvanceImageProcessing::applyBrightnessContrast()
{
    setimage_pix(ui->brightness_silder->value(), ui->contrast_slider->value());
}

void AdvanceImageProcessing::applyGamma()
{
    gammaCorrection(ui->gamma_slider->value() / 100.0f);
}

void AdvanceImageProcessing::applySharpen()
{
    const int value = ui->sharpen_slider->value();
    if (value >= 1)
        imageSharpen(value);
    else if (value < 0)
        imageBlur(value);
    else
        runStep(ImageAdjustment());
}

void AdvanceImageProcessing::applyHotpixel()
{
    const int value = ui->hotpixel_slider->value();
    if (value >= 1)
        imagebilateral(value);
    else
        runStep(ImageAdjustment());
}

void AdvanceImageProcessing::on_saveImage_clicked()
{
    if (m_curMat.empty())
        return;
    QString name;
    bool written = false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        const cv::Mat &dst = result();
        GetCacheFileName(name);
        written = cv::imwrite(QFile::encodeName(name).toStdString(), dst);
        if (written)
            m_curImage = cvMat2QImage(dst);
    } catch (const cv::Exception &e) {
        warnOpenCv("save", e);
        written = false;
    }
    QApplication::restoreOverrideCursor();
    if (!written) {
        if (!name.isEmpty())
            QFile::remove(name);
        QMessageBox::warning(this, QStringLiteral("错误"), QStringLiteral("图像保存失败"));
        return;
    }
    emit sign_advanceimage_processing(name);
    close();
}

void AdvanceImageProcessing::on_brightness_silder_sliderPressed()
{
    m_handlePress = true;
}

void AdvanceImageProcessing::on_brightness_silder_sliderReleased()
{
    if (!m_reset)
        applyBrightnessContrast();
    m_handlePress = false;
}

void AdvanceImageProcessing::on_brightness_silder_valueChanged(int)
{
    if (!m_reset && !m_handlePress)
        applyBrightnessContrast();
}

void AdvanceImageProcessing::on_contrast_slider_sliderPressed()
{
    m_handlePress = true;
}

void AdvanceImageProcessing::on_contrast_slider_sliderReleased()
{
    if (!m_reset)
        applyBrightnessContrast();
    m_handlePress = false;
}

void AdvanceImageProcessing::on_contrast_slider_valueChanged(int)
{
    if (!m_reset && !m_handlePress)
        applyBrightnessContrast();
}

void AdvanceImageProcessing::on_gamma_slider_sliderPressed()
{
    m_handlePress = true;
}

void AdvanceImageProcessing::on_gamma_slider_sliderReleased()
{
    if (!m_reset)
        applyGamma();
    m_handlePress = false;
}

void AdvanceImageProcessing::on_gamma_slider_valueChanged(int value)
{
    ui->gamma_value->setValue(value / 100.0);
    if (!m_reset && !m_handlePress)
        applyGamma();
}

void AdvanceImageProcessing::on_cancel_clicked()
{
    close();
}

void AdvanceImageProcessing::on_reset_clicked()
{
    m_reset = true;
    ui->brightness_silder->setValue(0);
    ui->contrast_slider->setValue(0);
    ui->gamma_slider->setValue(100);
    ui->sharpen_slider->setValue(0);
    ui->hotpixel_slider->setValue(0);
    if (!m_curMat.empty()) {
        m_step = ImageAdjustment();
        m_dstMat = m_curMat.clone();
        showResult(m_previewMat);
    }
    m_reset = false;
}

void AdvanceImageProcessing::on_sharpen_slider_valueChanged(int)
{
    if (!m_reset && !m_handlePress)
        applySharpen();
}

void AdvanceImageProcessing::on_hotpixel_slider_valueChanged(int)
{
    if (!m_reset && !m_handlePress)
        applyHotpixel();
}

void AdvanceImageProcessing::on_sharpen_slider_sliderPressed()
{
    m_handlePress = true;
}

void AdvanceImageProcessing::on_sharpen_slider_sliderReleased()
{
    if (!m_reset)
        applySharpen();
    m_handlePress = false;
}

void AdvanceImageProcessing::on_hotpixel_slider_sliderPressed()
{
    m_handlePress = true;
}

void AdvanceImageProcessing::on_hotpixel_slider_sliderReleased()
{
    if (!m_reset)
        applyHotpixel();
    m_handlePress = false;
}

void AdvanceImageProcessing::on_bw_clicked()
{
    if (m_curMat.empty())
        return;
    try {
        // Binarise changes the source only; the result stays what it was.
        result();
        cv::threshold(m_curMat, m_curMat, ui->thred->text().toInt(), 255, cv::THRESH_BINARY);
        makePreview();
        showResult(m_previewMat);
    } catch (const cv::Exception &e) {
        warnOpenCv("binarise", e);
    }
}

void AdvanceImageProcessing::on_jiupian_clicked()
{
    if (m_curMat.empty())
        return;
    try {
        cv::Mat image = result();
        // The region search wants one channel: the darkest channel, thresholded.
        cv::Mat lowest(m_curMat.size(), CV_8UC3);
        togray(m_curMat, lowest);
        cv::Mat mask;
        cv::cvtColor(lowest, mask, cv::COLOR_BGR2GRAY);
        cv::threshold(mask, mask, 128, 255, cv::THRESH_BINARY);

        // The region's size comes back in rec; the scan engine's page
        // parameters are not the dialog's to write.
        unsigned char *buffer = nullptr;
        cv::Rect rec;
        int found = FindROI_1(image, mask, &buffer, rec, nullptr);
        if (found == -1)
            found = FindROI_2(image, mask, &buffer, rec, nullptr);
        if (found == -1 || rec.empty()) {
            delete[] buffer;
            ui->imageBox->clear();
            return;
        }
        const QImage region =
            QImage(buffer, rec.width, rec.height, rec.width * 3, QImage::Format_RGB888).rgbSwapped();
        delete[] buffer;
        ui->imageBox->setPixmap(QPixmap::fromImage(region));
    } catch (const cv::Exception &e) {
        warnOpenCv("deskew", e);
    }
}

void AdvanceImageProcessing::leave()
{
    ui->tabWidget->setTabEnabled(m_tabIndex, false);
    ui->tabWidget->setTabText(m_tabIndex, QString());
    m_curMat.release();
    m_dstMat.release();
    m_previewMat.release();
    on_reset_clicked();
}

void AdvanceImageProcessing::closeEvent(QCloseEvent *event)
{
    leave();
    event->accept();
}

void AdvanceImageProcessing::reject()
{
    close();
}
