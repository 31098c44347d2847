// Page edits on working copies, undo, redo and Save.
#include "tessaromainwindow.h"

#include "busywork.h"
#include "pageedits.h"
#include "pagelabel.h"
#include "picturebox.h"
#include "tessaroglobals.h"
#include "ui_tessaromainwindow.h"
#include "waitingdialog.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMessageBox>

#include <new>

void TessaroMainwindow::runOffGui(const std::function<void()> &work)
{
    ::runOffGui(m_waitingDialog, work);
}

PictureBox::FrameOutcome TessaroMainwindow::readFrame(const QString &file, PictureBox::Frame *frame)
{
    const PictureBox::FrameMaker make = picturebox->frameMaker();
    PictureBox::FrameOutcome outcome = PictureBox::FrameUnreadable;
    runOffGui([&] { outcome = PictureBox::frameFromFile(file, make, frame); });
    return outcome;
}

PictureBox::FrameOutcome TessaroMainwindow::showFile(const QString &file)
{
    const QString page = mCurrentfile;
    PictureBox::Frame frame;
    const PictureBox::FrameOutcome outcome = readFrame(file, &frame);
    // A job's first page took the view meanwhile: it stays shown, and the
    // caller changes nothing, as after a failed allocation.
    if (mCurrentfile != page)
        return PictureBox::FrameNoMemory;
    if (outcome == PictureBox::FrameReady) {
        enablePageEdits(true, frame.image.depth() == 1);
        picturebox->showFrame(std::move(frame));
    } else if (outcome == PictureBox::FrameNoMemory) {
        tellNoMemory();
    } else {
        showUnreadable(file);
    }
    return outcome;
}

void TessaroMainwindow::commitEdit(QString source, QString copy, PictureBox::Frame shown)
{
    undolist.append(source);
    redolist.clear();
    redolist.append(copy);
    itemname = copy;
    picturebox->showFrame(std::move(shown));
    // A split line armed before this edit would cut the working copy.
    picturebox->setSplitImage(0);
    for (QAction *action : {ui->action_merge_lr, ui->action_merge_tb, ui->action_split_lr, ui->action_split_tb})
        action->setEnabled(false);
    ui->save->setEnabled(true);
    ui->undo->setEnabled(true);
    ui->redo->setEnabled(redolist.size() > 1);
}

PageEdits::EditResult TessaroMainwindow::runEdit(const QString &source, const EditFn &edit)
{
    const QString from = source; // source may be itemname, which the commit changes
    const QString page = mCurrentfile;
    QString format;
    GetCacheFormat(format);
    const PictureBox::FrameMaker make = picturebox->frameMaker();
    PageEdits::EditResult result;
    PictureBox::Frame shown;
    PictureBox::FrameOutcome outcome = PictureBox::FrameUnreadable;
    runOffGui([&] {
        try {
            result = edit(from, format);
        } catch (const std::bad_alloc &) {
            result = PageEdits::EditResult();
            outcome = PictureBox::FrameNoMemory;
            return;
        }
        if (!result.written.isEmpty())
            outcome = PictureBox::frameFromFile(result.written, make, &shown);
    });
    // A job's first page took the view meanwhile: the copy was made of the
    // page shown before and must not become this one's state.
    if (mCurrentfile != page)
        outcome = PictureBox::FrameUnreadable;
    if (outcome == PictureBox::FrameReady) {
        commitEdit(from, result.written, std::move(shown));
        return result;
    }
    // A copy that cannot be shown or is no longer wanted is not taken: the
    // page stays as it was.
    if (!result.written.isEmpty())
        QFile::remove(result.written);
    result.written.clear();
    if (outcome == PictureBox::FrameNoMemory)
        tellNoMemory();
    return result;
}

int TessaroMainwindow::plx_Rotate(const QString &filename, int rotate)
{
    runEdit(filename, [&](const QString &from, const QString &format) {
        return PageEdits::rotate(from, format, rotate);
    });
    return 0;
}

int TessaroMainwindow::plx_WipeWhite(const QString &filename, int pos_x, int pos_y, int width, int height, int red,
                                     int green, int blue)
{
    const PageEdits::EditResult result = runEdit(filename, [&](const QString &from, const QString &format) {
        return PageEdits::wipe(from, format, pos_x, pos_y, width, height, red, green, blue);
    });
    return result.missed ? 0 : 1;
}

int TessaroMainwindow::plx_ClearSide(const QString &filename, int pos_x, int pos_y, int width, int height)
{
    runEdit(filename, [&](const QString &from, const QString &format) {
        return PageEdits::clearOutside(from, format, pos_x, pos_y, width, height);
    });
    return 0;
}

int TessaroMainwindow::plx_imageCut(const QString &filename, int pos_x, int pos_y, int width, int height)
{
    const PageEdits::EditResult result = runEdit(filename, [&](const QString &from, const QString &format) {
        return PageEdits::crop(from, format, pos_x, pos_y, width, height);
    });
    return result.missed ? 0 : 1;
}

int TessaroMainwindow::plx_Cut(FREE_IMAGE_FORMAT src_fif, const QString &filename, const QString &cachename,
                               FIBITMAP *bitmap, int top, int bottom, int left, int right, int bpp)
{
    bool written = false;
    runOffGui([&] {
        FIBITMAP *piece = PageEdits::cutMargins(bitmap, top, bottom, left, right, bpp);
        written = piece && PageEdits::saveChecked(piece, src_fif, cachename, 0);
        if (piece)
            FreeImage_Unload(piece);
    });
    if (!written)
        return 0;
    undolist.append(filename);
    redolist.clear();
    redolist.append(cachename);
    itemname = cachename;
    return 1;
}

void TessaroMainwindow::on_transfer_left_triggered()
{
    plx_Rotate(itemname, 90);
}

void TessaroMainwindow::on_transfer_right_triggered()
{
    plx_Rotate(itemname, 270);
}

void TessaroMainwindow::mImagemagick(int angle)
{
    plx_Rotate(itemname, angle);
}

void TessaroMainwindow::armTool(int tool)
{
    if (!QFile::exists(itemname))
        return;
    ui->action_2->setChecked(false);
    on_action_2_toggled(false);
    picturebox->setRipewhiteEnable(IMAGE_OPTION(tool));
}

void TessaroMainwindow::on_ripewight_triggered()
{
    armTool(RIPEWHITE);
}

void TessaroMainwindow::on_clearblackline_triggered()
{
    armTool(REMOVEBL);
}

void TessaroMainwindow::on_action_cut_triggered()
{
    armTool(IMAGECUT);
}

void TessaroMainwindow::on_correct_toggled(bool)
{
    ui->action_2->setChecked(false);
    on_action_2_toggled(false);
    picturebox->setRipewhiteEnable(IMAGEMAGICK);
}

void TessaroMainwindow::getselectedRect(QRect rect, int option)
{
    // The distance between the corners: one less than the selection.
    const int x = rect.left();
    const int y = rect.top();
    const int width = rect.right() - rect.left();
    const int height = rect.bottom() - rect.top();
    switch (option) {
    case RIPEWHITE:
        plx_WipeWhite(itemname, x, y, width, height, 255, 255, 255);
        break;
    case REMOVEBL:
        plx_ClearSide(itemname, x, y, width, height);
        break;
    case IMAGECUT:
        plx_imageCut(itemname, x, y, width, height);
        break;
    default:
        break;
    }
}

void TessaroMainwindow::getselectedSplitPoint(QPoint point, int option)
{
    if (option == 1)
        SplitImage(itemname, point.y(), 1);
    else if (option == 2)
        SplitImage(itemname, point.x(), 2);
}

QString TessaroMainwindow::plx_Undo()
{
    if (undolist.isEmpty())
        return QString();
    const QString target = undolist.takeLast();
    redolist.append(target);
    return target;
}

QString TessaroMainwindow::plx_Redo()
{
    if (redolist.size() < 2)
        return QString();
    undolist.append(redolist.takeLast());
    return redolist.last();
}

void TessaroMainwindow::on_undo_triggered()
{
    // The lists move only once the state can be shown, or is gone for good.
    const QString target = undolist.isEmpty() ? QString() : undolist.last();
    if (!target.isEmpty() && QFile::exists(target)) {
        if (showFile(target) == PictureBox::FrameNoMemory)
            return;
        itemname = target;
    }
    plx_Undo();
    if (undolist.isEmpty()) {
        ui->undo->setEnabled(false);
        ui->save->setEnabled(false);
    }
    if (redolist.size() > 1)
        ui->redo->setEnabled(true);
}

void TessaroMainwindow::on_redo_triggered()
{
    const QString target = redolist.size() < 2 ? QString() : redolist.at(redolist.size() - 2);
    if (!target.isEmpty() && QFile::exists(target)) {
        if (showFile(target) == PictureBox::FrameNoMemory)
            return;
        itemname = target;
    }
    plx_Redo();
    if (!undolist.isEmpty()) {
        ui->undo->setEnabled(true);
        ui->save->setEnabled(true);
    }
    if (redolist.size() == 1)
        ui->redo->setEnabled(false);
}

void TessaroMainwindow::on_save_triggered()
{
    bool copyLost = false;
    if (itemname != mCurrentfile) {
        if (QFile::exists(itemname)) {
            const QString copy = itemname;
            const QString page = mCurrentfile;
            if (tessaro_cache.isEmpty())
                tessaro_cache = workingCopyFolder();
            const QByteArray cache = QFile::encodeName(tessaro_cache);
            bool written = false;
            // Removing large working copies takes a while too.
            runOffGui([&] {
                written = PageEdits::writeBack(copy, page);
                if (written)
                    remove_dir(cache.constData());
            });
            if (!written) {
                // The page is as it was; the edit and its copies stay.
                QMessageBox::critical(nullptr, QStringLiteral("错误"), QStringLiteral("保存失败，图片未能写入"));
                return;
            }
        } else {
            // The cache folder is shared: another run may have cleared it.
            // The edit is lost; the page is shown as it is on disk.
            copyLost = true;
            showFile(mCurrentfile);
        }
        itemname = mCurrentfile;
    }
    redolist.clear();
    undolist.clear();
    for (QAction *action : {ui->action_merge_lr, ui->action_merge_tb, ui->action_split_lr, ui->action_split_tb})
        action->setEnabled(true);
    for (QAction *action : {ui->undo, ui->redo, ui->save})
        action->setEnabled(false);

    // The status line and the thumbnail describe the file as saved. The view
    // shows its pixels, so the thumbnail is reduced from there.
    const QString page = itemname;
    const QImage shown = picturebox->image();
    QSize pixels;
    qint64 size = 0;
    QImage icon;
    runOffGui([&] {
        const QFileInfo info(page);
        size = info.exists() ? info.size() : 0;
        pixels = QImageReader(page).size();
        icon = shown.isNull() ? PageLabel::thumbnailImage(page, 100) : PageLabel::thumbnailImage(shown, 100);
    });
    if (!shown.isNull() && pixels.isValid())
        describePage(page, pixels, size);
    // After a drop outside the list no item is current.
    if (m_currentItem)
        m_currentItem->setIcon(icon.isNull() ? QIcon() : QIcon(QPixmap::fromImage(icon)));
    if (copyLost)
        QMessageBox::critical(nullptr, QStringLiteral("错误"), QStringLiteral("保存失败，编辑后的图片已不存在"));
}
