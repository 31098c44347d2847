// The adjustment dialog and the manual deskew window opened on the shown
// page, and the dialog's working copy taken into the undo list.
#include "tessaromainwindow.h"

#include "advanceimageprocessing.h"
#include "imagemagick.h"
#include "ui_tessaromainwindow.h"

#include <QFile>
#include <QFileDialog>

namespace {

void openAdjustment(AdvanceImageProcessing *dialog, int tab, const QString &image)
{
    dialog->setTabEnable(tab);
    // An unreadable page is refused with a notice; the dialog stays closed.
    if (dialog->setCurImage(image))
        dialog->show();
}

} // namespace

void TessaroMainwindow::on_brightness_set_triggered()
{
    openAdjustment(m_advaceImageProcessing, BANDC, itemname);
}

void TessaroMainwindow::on_contrast_set_triggered()
{
    openAdjustment(m_advaceImageProcessing, BANDC, itemname);
}

void TessaroMainwindow::on_gamma_triggered()
{
    openAdjustment(m_advaceImageProcessing, GAMMA, itemname);
}

void TessaroMainwindow::on_sharpen_triggered()
{
    openAdjustment(m_advaceImageProcessing, SHARPENING, itemname);
}

void TessaroMainwindow::on_hot_pixel_triggered()
{
    openAdjustment(m_advaceImageProcessing, HOTPIXEL, itemname);
}

void TessaroMainwindow::on_action_triggered()
{
    const QStringList files = QFileDialog::getOpenFileNames(
        this, QStringLiteral("选择文件"), QStringLiteral("/tmp/"),
        QStringLiteral("JPG(*.jpg *.jpeg *.bmp);;TIFF(*.tif *.tiff);;BMP(*.bmp)"));
    if (files.isEmpty())
        return;
    m_advaceImageProcessing->setTabEnable(COLOR_CORRECT);
    m_advaceImageProcessing->setTabEnable(GAMMA);
    openAdjustment(m_advaceImageProcessing, BANDC, files.first());
}

// The dialog wrote the copy; it becomes the page's new state, shown as the
// dialog computed it.
void TessaroMainwindow::slot_advanceimage_processing(QString cache)
{
    if (!QFile::exists(cache))
        return;
    // Reducing a large page for the view takes a while: off the GUI thread.
    const QString source = itemname;
    const QString page = mCurrentfile;
    const QImage result = m_advaceImageProcessing->getCurImage();
    const PictureBox::FrameMaker make = picturebox->frameMaker();
    PictureBox::Frame frame;
    PictureBox::FrameOutcome outcome = PictureBox::FrameUnreadable;
    runOffGui([&] {
        outcome = result.isNull() ? PictureBox::frameFromFile(cache, make, &frame)
                                  : PictureBox::frameFromImage(result, make, &frame);
    });
    // A job's first page took the view meanwhile: the copy belongs to the
    // page shown before and must not become this one's state.
    if (mCurrentfile != page) {
        QFile::remove(cache);
        return;
    }
    if (outcome != PictureBox::FrameReady) {
        // A copy that cannot be shown is not taken: the page stays as it was.
        QFile::remove(cache);
        if (outcome == PictureBox::FrameNoMemory)
            tellNoMemory();
        return;
    }
    commitEdit(source, cache, std::move(frame));
}

void TessaroMainwindow::on_correct_triggered()
{
    if (!QFile::exists(itemname))
        return;
    ui->action_2->setChecked(false);
    on_action_2_toggled(false);
    // An unreadable page is refused with a notice; the window stays closed.
    if (!mImgmagick->setImage(QFile::encodeName(itemname).constData()))
        return;
    mImgmagick->setrotate(0);
    mImgmagick->show();
}
