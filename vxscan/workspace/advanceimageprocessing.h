#ifndef ADVANCEIMAGEPROCESSING_H
#define ADVANCEIMAGEPROCESSING_H

#include "imageadjust.h"

#include <QDialog>
#include <QImage>
#include <QString>

#include <opencv2/core.hpp>

#include <atomic>
#include <functional>
#include <memory>

class AdjustmentRunner;
class QTimer;
class WaitingDialog;

namespace Ui {
class AdvanceImageProcessing;
}

// Tabs of the adjustment dialog.
enum TAB_NAME { BANDC = 0, GAMMA = 1, SHARPENING = 2, HOTPIXEL = 3, COLOR_CORRECT = 4 };
extern const char *const tabname[5];

QImage cvMat2QImage(const cv::Mat &mat);
// Wraps the pixels of image without copying: indexed 8-bit as one channel,
// 32-bit RGB and ARGB as four, 24-bit RGB as three; any other format gives an
// empty matrix. The matrix is valid while the caller's image lives unchanged.
cv::Mat QImage2cvMat(QImage image);

// The image adjustment dialog: tone and filter steps on the shown page with a
// live preview; Save writes the result as a new working copy.
class AdvanceImageProcessing : public QDialog
{
    Q_OBJECT

public:
    explicit AdvanceImageProcessing(QWidget *parent = nullptr);
    ~AdvanceImageProcessing() override;

    void setTabEnable(int index);
    // False, after telling the user, when the file gives no picture; the
    // dialog must then not be shown.
    bool setCurImage(QString img);
    QImage getCurImage();
    void showImage(QImage img);

    void setimage_pix(int brightValue, int contrastValue);
    void gammaCorrection(float fGamma);
    void imageSharpen(int ken);
    void imageBlur(int s);
    void imagebilateral(int s);

    // Without a page there is nothing to adjust: the dialog stays hidden.
    void setVisible(bool visible) override;

signals:
    void sign_advanceimage_processing(QString cache);

protected:
    void closeEvent(QCloseEvent *event) override;
    // Escape leaves the dialog the way Cancel does.
    void reject() override;

private slots:
    void on_saveImage_clicked();
    void on_brightness_silder_sliderPressed();
    void on_brightness_silder_sliderReleased();
    void on_brightness_silder_valueChanged(int value);
    void on_contrast_slider_sliderPressed();
    void on_contrast_slider_sliderReleased();
    void on_contrast_slider_valueChanged(int value);
    void on_gamma_slider_sliderPressed();
    void on_gamma_slider_sliderReleased();
    void on_gamma_slider_valueChanged(int value);
    void on_cancel_clicked();
    void on_reset_clicked();
    void on_sharpen_slider_valueChanged(int value);
    void on_hotpixel_slider_valueChanged(int value);
    void on_sharpen_slider_sliderPressed();
    void on_sharpen_slider_sliderReleased();
    void on_hotpixel_slider_sliderPressed();
    void on_hotpixel_slider_sliderReleased();
    void on_bw_clicked();
    void on_jiupian_clicked();

private:
    enum class WorkEnd { Done, Stopped, NoMemory, Failed };

    // A slider step runs on the whole page off the GUI thread; the picture
    // follows when it is done.
    void runStep(const ImageAdjustment &step);
    void stepComputed(const ImageAdjustment &step, const cv::Mat &full, const cv::Mat &shown);
    void stepsBusy(bool busy);
    void stepOutOfMemory();
    void showResult(const cv::Mat &mat);
    // Reading the page runs off the GUI thread with the busy note; the dialog
    // keeps painting and cannot be closed meanwhile.
    void runBusy(const std::function<void()> &work);
    // Page work of a button runs off the GUI thread, after a step being
    // stopped has ended. The busy note blocks nothing: the other controls are
    // off meanwhile, but Cancel, Escape and the title bar stay live and stop
    // the work, and the dialog is then left with the page as it was.
    WorkEnd runWork(const std::function<void(const StopCheck &)> &work);
    void setControlsEnabled(bool enabled);
    void tellNoMemory(const QString &text);
    void applyBrightnessContrast();
    void applyGamma();
    void applySharpen();
    void applyHotpixel();
    void leave();

    Ui::AdvanceImageProcessing *ui;
    bool m_reset = false;
    bool m_handlePress = false;
    bool m_busy = false;
    // Set while page work of a button runs: Cancel and close set it.
    std::shared_ptr<std::atomic<bool>> m_workStop;
    bool m_leaveAfterWork = false;
    int m_tabIndex = 0;
    int m_maxWidth = 0;
    int m_maxHeight = 0;
    QImage m_curImage;
    cv::Mat m_curMat;
    // m_step on m_curMat. Empty while that step is still computing; then
    // Save, Binarise and Deskew compute it themselves.
    cv::Mat m_dstMat;
    cv::Mat m_previewMat;
    ImageAdjustment m_step;
    WaitingDialog *m_busyNote = nullptr;
    AdjustmentRunner *m_runner = nullptr;
    QTimer *m_noteDelay = nullptr;
};

#endif
