/*
 * Lets the user try adjustments on one page and save the result as a new working copy. setCurImage
 * reads the page, the sliders build an ImageAdjustment, and runStep passes it to the runner, which
 * answers through stepComputed. m_curMat is the source of the steps, m_step the step last asked
 * for and m_dstMat its full result, empty while that is outstanding. Buttons that need the full
 * result use runWork, which stops the runner and computes a missing result itself. leave empties
 * everything for the next page.
 */
#include "advanceimageprocessing.h"

#include "adjustmentrunner.h"
#include "busywork.h"
#include "imageprocess.h"
#include "pageedits.h"
#include "ui_advanceimageprocessing.h"
#include "waitingdialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDebug>
#include <QEventLoop>
#include <QFile>
#include <QMessageBox>
#include <QPixmap>
#include <QThread>
#include <QTimer>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <new>

// Indexed by setTabEnable, so the order must match the pages of the tab widget and an index must
// lie within 0 to 4.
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

// A step that takes this long shows the busy note.
constexpr int kStepNoteDelayMs = 300;
// How often page work waits for a stopped step to end.
constexpr int kStepEndPollMs = 10;

const char *const kNoMemoryForStep = "内存不足，无法完成图像调整";
const char *const kNoMemoryForSave = "内存不足，图像保存失败";

} // namespace

// Handles 8-bit matrices with one, three or four channels; other types give a null image.
QImage cvMat2QImage(const cv::Mat &mat)
{
    if (mat.type() == CV_8UC1) {
        QImage image(mat.cols, mat.rows, QImage::Format_Indexed8);
        QList<QRgb> table;
        for (int i = 0; i < 256; ++i)
            table.append(qRgb(i, i, i));
        image.setColorTable(table);
        // Copied line by line, because QImage pads its lines to four bytes: 5 columns take 8 bytes
        // there.
        for (int y = 0; y < mat.rows; ++y)
            memcpy(image.scanLine(y), mat.ptr(y), size_t(mat.cols));
        return image;
    }
    // OpenCV keeps colour as BGR, so red and blue change places.
    if (mat.type() == CV_8UC3)
        return QImage(mat.data, mat.cols, mat.rows, int(mat.step), QImage::Format_RGB888).rgbSwapped();
    // The constructor only wraps the matrix's pixels; copy() gives the image its own, which
    // outlive the matrix.
    if (mat.type() == CV_8UC4)
        return QImage(mat.data, mat.cols, mat.rows, int(mat.step), QImage::Format_ARGB32).copy();
    return QImage();
}

// Wraps the pixels without copying them, so the caller's image must outlive the matrix and stay
// unchanged. The step carries the line padding over. Formats not listed give an empty matrix.
cv::Mat QImage2cvMat(QImage image)
{
    // constBits: bits() would detach this copy, whose pixels die with it.
    auto *pixels = const_cast<uchar *>(image.constBits());
    const size_t step = size_t(image.bytesPerLine());
    switch (image.format()) {
    case QImage::Format_Indexed8:
        return cv::Mat(image.height(), image.width(), CV_8UC1, pixels, step);
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return cv::Mat(image.height(), image.width(), CV_8UC4, pixels, step);
    case QImage::Format_RGB888:
        return cv::Mat(image.height(), image.width(), CV_8UC3, pixels, step);
    default:
        return cv::Mat();
    }
}

AdvanceImageProcessing::AdvanceImageProcessing(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::AdvanceImageProcessing)
{
    ui->setupUi(this);
    setFixedSize(size());
    for (int i = 0; i < 5; ++i)
        ui->tabWidget->setTabEnabled(i, false);
    // The widget's size is the box that pages are reduced to and fitted into.
    m_maxWidth = ui->imageBox_widget->width();
    m_maxHeight = ui->imageBox_widget->height();
    m_busyNote = new WaitingDialog(this);
    // The note only tells: Cancel and the sliders stay live under it.
    m_busyNote->setModal(false);
    m_busyNote->setWindowModality(Qt::NonModal);
    m_runner = new AdjustmentRunner(this);
    m_runner->setObjectName(QStringLiteral("adjustmentRunner"));
    connect(m_runner, &AdjustmentRunner::computed, this, &AdvanceImageProcessing::stepComputed);
    connect(m_runner, &AdjustmentRunner::busyChanged, this, &AdvanceImageProcessing::stepsBusy);
    // Queued: the box waits outside the runner's own bookkeeping.
    connect(m_runner, &AdjustmentRunner::outOfMemory, this, &AdvanceImageProcessing::stepOutOfMemory,
            Qt::QueuedConnection);
    m_noteDelay = new QTimer(this);
    m_noteDelay->setSingleShot(true);
    m_noteDelay->setInterval(kStepNoteDelayMs);
    // Page work runs a note timer of its own, so this one keeps quiet meanwhile.
    connect(m_noteDelay, &QTimer::timeout, this, [this] {
        if (!m_busy)
            m_busyNote->mshow(true);
    });
}

AdvanceImageProcessing::~AdvanceImageProcessing()
{
    delete ui;
}

void AdvanceImageProcessing::setTabEnable(int index)
{
    // Remembered so that leave() can disable the same tab again.
    m_tabIndex = index;
    ui->tabWidget->setTabEnabled(index, true);
    ui->tabWidget->setCurrentIndex(index);
    ui->tabWidget->setTabText(index, QString::fromUtf8(tabname[index]));
}

// Reads and reduces the page on a worker and sets the members only afterwards. Returns true when
// there is a page to adjust; otherwise the dialog is emptied and the user told.
bool AdvanceImageProcessing::setCurImage(QString img)
{
    // A large page takes seconds to read; the main window keeps painting.
    const std::string path = QFile::encodeName(img).toStdString();
    const cv::Size box(m_maxWidth, m_maxHeight);
    cv::Mat page;
    cv::Mat preview;
    bool noMemory = false;
    runBusy([&] {
        try {
            // IMREAD_COLOR turns greyscale and alpha files into three channels too.
            page = cv::imread(path, cv::IMREAD_COLOR);
            if (!page.empty())
                preview = reducePage(page, box);
        } catch (const std::bad_alloc &) {
            noMemory = true;
        } catch (const cv::Exception &e) {
            warnOpenCv("setCurImage", e);
            noMemory = isOutOfMemory(e);
        }
        // Page and preview come together or not at all, so one check of m_curMat covers both.
        if (preview.empty())
            page.release();
    });
    m_curMat = page;
    if (m_curMat.empty()) {
        // A page that gives no picture leaves nothing to adjust.
        leave();
        // The message belongs to the parent window, because setVisible refuses to show this dialog
        // without a page.
        QWidget *owner = parentWidget() ? parentWidget() : this;
        if (noMemory)
            QMessageBox::warning(owner, QStringLiteral("错误"), QString::fromUtf8(kNoMemoryForStep));
        else
            QMessageBox::information(owner, QStringLiteral("提示"), QStringLiteral("无法读取图像文件"));
        return false;
    }
    m_step = ImageAdjustment();
    // Steps never write into their source, so the result may share it.
    m_dstMat = m_curMat;
    m_previewMat = preview;
    m_runner->setPage(m_curMat, box);
    m_curImage = cvMat2QImage(m_previewMat);
    if (!m_curImage.isNull())
        showImage(m_curImage);
    return true;
}

// show() ends here as well, so a caller that ignores a failed setCurImage brings up no empty
// dialog.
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

// Fits the picture into the box with its proportions kept, centred along the axis that has room
// left. In a 400 x 300 box an 800 x 400 picture has r_w 0.5 and r_h 0.75, so it becomes 400 x 200
// and starts 50 from the top. The picture must not be null, since its size is a divisor.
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

// While m_busy is set, runStep and the page buttons return at once and closeEvent refuses. No stop
// flag is set up here, so this work cannot be cut short.
void AdvanceImageProcessing::runBusy(const std::function<void()> &work)
{
    m_busy = true;
    runOffGui(m_busyNote, work);
    m_busy = false;
}

// Runs work on a thread of its own while a local event loop keeps the window alive, and returns
// how it ended. The runner is cancelled and its last step waited for first, so that step and work
// do not compete for memory. Closing meanwhile only sets the stop flag; work has to poll it
// through the StopCheck it is given.
AdvanceImageProcessing::WorkEnd AdvanceImageProcessing::runWork(const std::function<void(const StopCheck &)> &work)
{
    m_busy = true;
    auto stop = std::make_shared<std::atomic<bool>>(false);
    m_workStop = stop;
    setControlsEnabled(false);
    m_runner->cancel();
    WorkEnd end = WorkEnd::Done;
    std::vector<cv::Mat> retired;
    // Stays null when the user leaves before the runner's step has ended; work then never runs.
    QThread *worker = nullptr;
    QEventLoop loop;
    const auto start = [&] {
        // What earlier steps left is freed before the work takes more.
        retired = m_runner->takeRetired();
        worker = QThread::create([&] {
            retired.clear();
            try {
                work([stop] { return stop->load(); });
            } catch (const std::bad_alloc &) {
                end = WorkEnd::NoMemory;
            } catch (const cv::Exception &e) {
                warnOpenCv("page work", e);
                end = isOutOfMemory(e) ? WorkEnd::NoMemory : WorkEnd::Failed;
            }
        });
        // The signal crosses threads and is therefore queued: a worker that ends before
        // loop.exec() still ends the loop.
        connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
        worker->start();
    };
    QTimer stepEnd;
    stepEnd.setInterval(kStepEndPollMs);
    // Polls for one of two ends: the user left, so nothing is started, or the runner is idle and
    // the work can begin.
    connect(&stepEnd, &QTimer::timeout, &loop, [&] {
        if (*stop) {
            stepEnd.stop();
            loop.quit();
        } else if (!m_runner->isBusy()) {
            stepEnd.stop();
            start();
        }
    });
    QTimer note;
    note.setSingleShot(true);
    connect(&note, &QTimer::timeout, m_busyNote, [this] { m_busyNote->mshow(true); });
    note.start(kStepNoteDelayMs);
    if (m_runner->isBusy())
        stepEnd.start();
    else
        start();
    loop.exec();
    if (worker) {
        // Joined before going on, since the worker's lambda uses locals of this function by
        // reference.
        worker->wait();
        delete worker;
    }
    note.stop();
    m_busyNote->mshow(false);
    m_workStop.reset();
    setControlsEnabled(true);
    m_busy = false;
    // A stop outranks any other end, even if the work was completed before it noticed.
    if (*stop)
        end = WorkEnd::Stopped;
    // Repeats the close that closeEvent refused, now that m_busy is off. When a caller receives
    // Stopped, leave() has thus already emptied the members, and the caller must not fill them
    // again.
    if (m_leaveAfterWork) {
        m_leaveAfterWork = false;
        close();
    }
    return end;
}

// Cancel is left out on purpose: it is how page work gets stopped.
void AdvanceImageProcessing::setControlsEnabled(bool enabled)
{
    for (QWidget *control : {static_cast<QWidget *>(ui->tabWidget), static_cast<QWidget *>(ui->saveImage),
                             static_cast<QWidget *>(ui->reset)})
        control->setEnabled(enabled);
}

void AdvanceImageProcessing::tellNoMemory(const QString &text)
{
    QMessageBox::warning(this, QStringLiteral("错误"), text);
}

void AdvanceImageProcessing::stepOutOfMemory()
{
    // The dialog may have been left meanwhile.
    if (!m_curMat.empty())
        tellNoMemory(QString::fromUtf8(kNoMemoryForStep));
}

// Changes the picture only; the geometry stays as showImage set it for the page.
void AdvanceImageProcessing::showResult(const cv::Mat &mat)
{
    m_curImage = cvMat2QImage(mat);
    ui->imageBox->setPixmap(QPixmap::fromImage(m_curImage));
}

// The common end of all adjustments. Each step starts from the source page, so a new one replaces
// the last instead of adding to it. Emptying m_dstMat marks the result as outstanding until
// stepComputed fills it. If it shared the page's pixels, retiring it drops just one reference and
// the page lives on.
void AdvanceImageProcessing::runStep(const ImageAdjustment &step)
{
    if (m_curMat.empty() || m_busy)
        return;
    m_step = step;
    m_runner->retire(m_dstMat);
    m_dstMat.release();
    m_runner->request(step);
}

// The runner delivers only the newest request, so full is the result of m_step.
void AdvanceImageProcessing::stepComputed(const ImageAdjustment &, const cv::Mat &full, const cv::Mat &shown)
{
    m_dstMat = full;
    showResult(shown);
}

void AdvanceImageProcessing::stepsBusy(bool busy)
{
    if (busy) {
        // Starting a running timer restarts it, so the delay counts from the latest request.
        m_noteDelay->start();
        return;
    }
    m_noteDelay->stop();
    // Page work of a button shows the note on its own.
    if (!m_busy && m_busyNote->isVisible())
        m_busyNote->mshow(false);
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

// The slider counts in hundredths: 150 gives a gamma of 1.5, and the reset value 100 gives 1.0.
void AdvanceImageProcessing::applyGamma()
{
    gammaCorrection(ui->gamma_slider->value() / 100.0f);
}

// One slider serves two adjustments: 3 sharpens with 3, -3 blurs with -3, and 0 asks for the
// default step, the one setCurImage pairs with the unchanged page.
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

// Values below 1 ask for the default step, so moving back to 0 takes the filter away again.
void AdvanceImageProcessing::applyHotpixel()
{
    const int value = ui->hotpixel_slider->value();
    if (value >= 1)
        imagebilateral(value);
    else
        runStep(ImageAdjustment());
}

// Writes the full-size result under a new cache name and passes that name on by signal. Once the
// work has run, each way out except success removes the file, so no partial copy stays behind.
// After a failure the dialog remains open for another try.
void AdvanceImageProcessing::on_saveImage_clicked()
{
    if (m_curMat.empty() || m_busy)
        return;
    // A step still running is stopped and the copy computed here: its late
    // result would only show what the save shows.
    QString name;
    bool written = false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    GetCacheFileName(name);
    // The worker keeps its own references: the members stay the GUI's.
    cv::Mat source = m_curMat;
    const ImageAdjustment step = m_step;
    const cv::Size box(m_maxWidth, m_maxHeight);
    cv::Mat dst = m_dstMat;
    cv::Mat preview;
    QImage shown;
    const WorkEnd end = runWork([&](const StopCheck &stopped) {
        // Empty here means that the last step had not been delivered when runWork cancelled it.
        if (dst.empty())
            dst = applyAdjustment(source, step, stopped);
        // Still empty: the computation was stopped, so there is nothing to write.
        if (dst.empty())
            return;
        written = cv::imwrite(QFile::encodeName(name).toStdString(), dst);
        if (written)
            shown = cvMat2QImage(dst);
        else
            preview = reducePage(dst, box);
    });
    QApplication::restoreOverrideCursor();
    if (end == WorkEnd::Stopped) {
        // The dialog was left: the page stays as it was.
        QFile::remove(name);
        // leave() has already let go of the members, so these may be the last references; a worker
        // frees them.
        m_runner->retire(source);
        m_runner->retire(dst);
        return;
    }
    // Kept even when the save failed, so that the next try need not compute it again.
    m_dstMat = dst;
    source.release();
    dst.release();
    // A picture too large for the memory left comes back null.
    if (end == WorkEnd::NoMemory || (written && shown.isNull())) {
        QFile::remove(name);
        tellNoMemory(QString::fromUtf8(kNoMemoryForSave));
        return;
    }
    if (!written) {
        // A step cut off by runWork never reached the screen, so its result is shown now.
        if (!preview.empty())
            showResult(preview);
        QFile::remove(name);
        QMessageBox::warning(this, QStringLiteral("错误"), QStringLiteral("图像保存失败"));
        return;
    }
    // Set before the signal, so that getCurImage gives a receiver the full-size picture; close()
    // clears it again through leave().
    m_curImage = shown;
    shown = QImage();
    emit sign_advanceimage_processing(name);
    close();
}

// While a handle is held, valueChanged starts no step, so a drag costs one step, at its release.
// Changes without a held handle, such as by keyboard, are applied at once. The other sliders work
// the same way.
void AdvanceImageProcessing::on_brightness_silder_sliderPressed()
{
    m_handlePress = true;
}

// Runs even if the value did not change during the press.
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
    // The number follows the handle during a drag too; only the step waits. A position of 220
    // shows 2.2.
    ui->gamma_value->setValue(value / 100.0);
    if (!m_reset && !m_handlePress)
        applyGamma();
}

void AdvanceImageProcessing::on_cancel_clicked()
{
    close();
}

// Returns to the source page as it is now: after on_bw_clicked that is the binarised page, not the
// one read from the file.
void AdvanceImageProcessing::on_reset_clicked()
{
    // Mutes the slider handlers, so that the setValue calls below request no steps.
    m_reset = true;
    ui->brightness_silder->setValue(0);
    ui->contrast_slider->setValue(0);
    ui->gamma_slider->setValue(100);
    ui->sharpen_slider->setValue(0);
    ui->hotpixel_slider->setValue(0);
    m_runner->cancel();
    if (!m_curMat.empty()) {
        m_step = ImageAdjustment();
        // The default step's result is the page itself, so it is set directly without asking the
        // runner.
        m_dstMat = m_curMat;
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

// Replaces the source by its black-and-white version. With a level of 128, a channel value of 129
// becomes 255 and 128 becomes 0. An outstanding result is computed before the exchange, because
// m_step would otherwise be applied to the new source.
void AdvanceImageProcessing::on_bw_clicked()
{
    if (m_curMat.empty() || m_busy)
        return;
    // Text that is not a number gives 0.
    const int level = ui->thred->text().toInt();
    const cv::Size box(m_maxWidth, m_maxHeight);
    cv::Mat source = m_curMat;
    const ImageAdjustment step = m_step;
    cv::Mat dst = m_dstMat;
    cv::Mat binarised;
    cv::Mat preview;
    const WorkEnd end = runWork([&](const StopCheck &stopped) {
        // Binarise changes the source only; the result stays what it was.
        // A new matrix: the result may share the old source's pixels.
        if (dst.empty())
            dst = applyAdjustment(source, step, stopped);
        if (dst.empty())
            return;
        cv::threshold(source, binarised, level, 255, cv::THRESH_BINARY);
        preview = reducePage(binarised, box);
    });
    if (end == WorkEnd::Stopped) {
        for (cv::Mat *mat : {&source, &dst, &binarised})
            m_runner->retire(*mat);
        return;
    }
    m_dstMat = dst;
    m_runner->retire(source);
    source.release();
    if (end == WorkEnd::NoMemory)
        tellNoMemory(QString::fromUtf8(kNoMemoryForStep));
    // The source is exchanged only when both the full page and its preview exist; otherwise the
    // old pair stays.
    if (end != WorkEnd::Done || preview.empty())
        return;
    // The old source goes to a worker to be freed.
    m_runner->retire(m_curMat);
    m_curMat = binarised;
    // The runner holds its own reference to the page, so without this call later steps would start
    // from the old source.
    m_runner->setPage(m_curMat, box);
    m_previewMat = preview;
    showResult(m_previewMat);
}

// Searches the result for a region, using a mask made from the source, and shows what it finds.
// The region is for viewing: m_dstMat remains the full result, which a save writes.
void AdvanceImageProcessing::on_jiupian_clicked()
{
    if (m_curMat.empty() || m_busy)
        return;
    cv::Mat source = m_curMat;
    const ImageAdjustment step = m_step;
    cv::Mat dst = m_dstMat;
    QImage region;
    // Tells a search that found nothing, which clears the picture, from work that ended before the
    // search, which leaves it.
    bool searched = false;
    const WorkEnd end = runWork([&](const StopCheck &stopped) {
        if (dst.empty())
            dst = applyAdjustment(source, step, stopped);
        if (dst.empty())
            return;
        cv::Mat image = dst;
        // The region search wants one channel.
        cv::Mat mask = darkPartsMask(source);

        // The region's size comes back in rec; the scan engine's page
        // parameters are not the dialog's to write.
        unsigned char *buffer = nullptr;
        cv::Rect rec;
        // -1 means nothing was found, and only then is the second search tried.
        int found = FindROI_1(image, mask, &buffer, rec, nullptr);
        if (found == -1)
            found = FindROI_2(image, mask, &buffer, rec, nullptr);
        // The line length is passed because these lines are packed: 5 pixels take 15 bytes, where
        // QImage would otherwise assume 16.
        if (found != -1 && !rec.empty())
            region = QImage(buffer, rec.width, rec.height, rec.width * 3, QImage::Format_RGB888).rgbSwapped();
        // The buffer is this function's to free; delete[] accepts the null left when none was
        // allocated.
        delete[] buffer;
        searched = true;
    });
    if (end == WorkEnd::Stopped) {
        m_runner->retire(source);
        m_runner->retire(dst);
        return;
    }
    m_dstMat = dst;
    if (end == WorkEnd::NoMemory)
        tellNoMemory(QString::fromUtf8(kNoMemoryForStep));
    if (!searched)
        return;
    if (region.isNull())
        ui->imageBox->clear();
    else
        ui->imageBox->setPixmap(QPixmap::fromImage(region));
}

// Brings the dialog back to its state before a page was set; used on closing and after a failed
// read.
void AdvanceImageProcessing::leave()
{
    ui->tabWidget->setTabEnabled(m_tabIndex, false);
    ui->tabWidget->setTabText(m_tabIndex, QString());
    m_noteDelay->stop();
    if (!m_busy && m_busyNote->isVisible())
        m_busyNote->mshow(false);
    // A worker frees the page and the result; a running step stops.
    m_runner->retire(m_curMat);
    m_runner->retire(m_dstMat);
    m_curMat.release();
    m_dstMat.release();
    m_previewMat.release();
    // The main window has taken the saved picture.
    m_curImage = QImage();
    // Comes after the retiring, so that the runner's own reference is not the last one. With no
    // page left, the runner frees the retired memory in a job of its own, now or after the running
    // step.
    m_runner->setPage(cv::Mat(), cv::Size());
    // m_curMat is empty by now, so this only moves the sliders back and cancels once more.
    on_reset_clicked();
}

void AdvanceImageProcessing::closeEvent(QCloseEvent *event)
{
    // Page work of a button stops, and its end leaves the dialog; the page
    // being read (before the dialog shows) is waited for.
    if (m_busy) {
        if (m_workStop) {
            *m_workStop = true;
            m_leaveAfterWork = true;
        }
        event->ignore();
        return;
    }
    leave();
    event->accept();
}

// QDialog's own reject(), reached by Escape, hides the dialog without a close event; going through
// close() makes sure that leave() runs or the page work is stopped.
void AdvanceImageProcessing::reject()
{
    close();
}
