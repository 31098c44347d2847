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
#include <QMessageBox>

void TessaroMainwindow::runOffGui(const std::function<void()> &work)
{
    ::runOffGui(m_waitingDialog, work);
}

QImage TessaroMainwindow::readImageOffGui(const QString &file)
{
    QImage image;
    runOffGui([&] { image = QImage(file); });
    return image;
}

void TessaroMainwindow::commitEdit(QString source, QString copy, const QImage &shown)
{
    undolist.append(source);
    redolist.clear();
    redolist.append(copy);
    itemname = copy;
    picturebox->setImage(shown);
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
    QString format;
    GetCacheFormat(format);
    PageEdits::EditResult result;
    QImage shown;
    runOffGui([&] {
        result = edit(from, format);
        if (!result.written.isEmpty())
            shown = QImage(result.written);
    });
    if (!result.written.isEmpty())
        commitEdit(from, result.written, shown);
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
    const QString target = plx_Undo();
    if (!target.isEmpty() && QFile::exists(target)) {
        itemname = target;
        picturebox->setImage(readImageOffGui(target));
    }
    if (undolist.isEmpty()) {
        ui->undo->setEnabled(false);
        ui->save->setEnabled(false);
    }
    if (redolist.size() > 1)
        ui->redo->setEnabled(true);
}

void TessaroMainwindow::on_redo_triggered()
{
    const QString target = plx_Redo();
    if (!target.isEmpty() && QFile::exists(target)) {
        itemname = target;
        picturebox->setImage(readImageOffGui(target));
    }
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
            bool written = false;
            runOffGui([&] { written = PageEdits::writeBack(copy, page); });
            if (!written) {
                // The page is as it was; the edit and its copies stay.
                QMessageBox::critical(nullptr, QStringLiteral("错误"), QStringLiteral("保存失败，图片未能写入"));
                return;
            }
            if (tessaro_cache.isEmpty())
                tessaro_cache = workingCopyFolder();
            remove_dir(QFile::encodeName(tessaro_cache).constData());
        } else {
            // The cache folder is shared: another run may have cleared it.
            // The edit is lost; the page is shown as it is on disk.
            copyLost = true;
            if (!picturebox->setImage(readImageOffGui(mCurrentfile)))
                picturebox->clearpaint();
        }
        itemname = mCurrentfile;
    }
    redolist.clear();
    undolist.clear();
    for (QAction *action : {ui->action_merge_lr, ui->action_merge_tb, ui->action_split_lr, ui->action_split_tb})
        action->setEnabled(true);
    for (QAction *action : {ui->undo, ui->redo, ui->save})
        action->setEnabled(false);
    // After a drop outside the list no item is current.
    if (m_currentItem)
        m_currentItem->setIcon(PageLabel::thumbnail(itemname, 100));
    if (copyLost)
        QMessageBox::critical(nullptr, QStringLiteral("错误"), QStringLiteral("保存失败，编辑后的图片已不存在"));
}
