// The page list: adding, showing, deleting and clearing pages.
#include "tessaromainwindow.h"

#include "busywork.h"
#include "pagecatalogue.h"
#include "pagelabel.h"
#include "picturebox.h"
#include "tessaroglobals.h"
#include "ui_tessaromainwindow.h"
#include "userlog.h"

#include <QCursor>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QSet>
#include <QStatusBar>

#include <algorithm>

QListWidgetItem *TessaroMainwindow::addPageItem(int index, const QString &filename)
{
    const QIcon kept = m_keptIcons.value(filename);
    QListWidgetItem *item = PageLabel::makeItem(index, filename, kept.isNull() ? PageLabel::thumbnail(filename) : kept,
                                                ui->listWidget->iconSize().width());
    ui->listWidget->insertItem(index, item);
    return item;
}

void TessaroMainwindow::add_listweight(int index, QString filename, bool firstimage)
{
    QListWidgetItem *item = addPageItem(index, filename);
    if (mSplitImage) {
        PageLabel::relabel(ui->listWidget);
        return;
    }
    if (firstimage) {
        ui->listWidget->setCurrentItem(item, QItemSelectionModel::ClearAndSelect);
        m_currentItem = item;
        mCurrentItem = 0;
        on_listWidget_itemClicked(item);
    }
}

void TessaroMainwindow::on_listWidget_itemClicked(QListWidgetItem *item)
{
    if (!item)
        return;
    // The label is the catalogue id, even while a reorder moves rows.
    const int pos = PageLabel::number(item);
    if (pos == mCurrentItem) {
        statusBar()->showMessage(m_imageinfo);
        return;
    }
    mCurrentItem = pos;
    m_currentItem = ui->listWidget->currentItem();

    // A held catalogue keeps the lookup waiting and a large page takes
    // seconds to read: both run off the GUI thread under the busy note.
    const QString tip = item->toolTip();
    const PictureBox::FrameMaker make = picturebox->frameMaker();
    CatalogueRow row;
    bool listed = false;
    QString file;
    qint64 size = 0;
    PictureBox::Frame frame;
    PictureBox::FrameOutcome outcome = PictureBox::FrameUnreadable;
    runOffGui([&] {
        PageCatalogue catalogue;
        listed = catalogue.open() && catalogue.pageById(pos, &row);
        catalogue.close();
        // Never fall back on the previous page: the item names its own file.
        file = listed ? row.filename : tip;
        outcome = PictureBox::frameFromFile(file, make, &frame);
        const QFileInfo info(file);
        size = info.exists() ? info.size() : 0;
    });
    // Another page was chosen while this one was read.
    if (mCurrentItem != pos)
        return;
    itemname = file;
    mCurrentfile = itemname;
    redolist.clear();
    undolist.clear();
    for (QAction *action : {ui->save, ui->undo, ui->redo})
        action->setEnabled(false);
    ui->view_edit->setEnabled(true);
    for (QAction *action : {ui->action_merge_lr, ui->action_merge_tb})
        action->setEnabled(true);

    const QImage &image = frame.image;
    if (listed)
        m_resolution_img = QString::number(row.resolution);
    else
        m_resolution_img = image.isNull() ? QString() : QString::number(qRound(image.dotsPerMeterX() * 0.0254));
    if (outcome != PictureBox::FrameReady) {
        showUnreadable(itemname);
        for (QAction *action : {ui->action_split_lr, ui->action_split_tb})
            action->setEnabled(false);
        if (outcome == PictureBox::FrameNoMemory)
            tellNoMemory();
        return;
    }
    describePage(itemname, image.size(), size);
    enablePageEdits(true, image.depth() == 1);
    for (QAction *action : {ui->action_split_lr, ui->action_split_tb})
        action->setEnabled(true);
    picturebox->showFrame(std::move(frame));
}

void TessaroMainwindow::describePage(const QString &file, const QSize &pixels, qint64 size)
{
    const QByteArray name = QFileInfo(file).fileName().toUtf8();
    const QByteArray resolution = m_resolution_img.toUtf8();
    if (size > 1000000)
        m_imageinfo = QString::asprintf(image_info_MB, name.constData(), pixels.width(), pixels.height(),
                                        resolution.constData(), size / 1000000.0, int(size));
    else
        m_imageinfo = QString::asprintf(image_info_KB, name.constData(), pixels.width(), pixels.height(),
                                        resolution.constData(), size / 1000.0, int(size));
    statusBar()->showMessage(m_imageinfo, 3000000);
}

void TessaroMainwindow::showUnreadable(const QString &file)
{
    // Nothing of another page may stay in view, and no edit can work on a
    // picture that is not there.
    picturebox->clearpaint();
    enablePageEdits(false);
    m_imageinfo = QStringLiteral("文件名：%1，图片无法读取").arg(QFileInfo(file).fileName());
    statusBar()->showMessage(m_imageinfo, 3000000);
}

void TessaroMainwindow::tellNoMemory()
{
    QMessageBox::critical(nullptr, QStringLiteral("错误"), QStringLiteral("内存不足，图片无法显示"));
}

void TessaroMainwindow::enablePageEdits(bool enable, bool oneBit)
{
    for (QAction *action : {ui->transfer_left, ui->transfer_right, ui->ripewight, ui->action_cut, ui->correct,
                            ui->clearblackline})
        action->setEnabled(enable);
    // A 1-bit page keeps the adjustments as they were: they work on tones.
    if (!enable || !oneBit) {
        for (QAction *action : {ui->brightness_set, ui->contrast_set, ui->gamma, ui->sharpen, ui->hot_pixel})
            action->setEnabled(enable);
    }
}

void TessaroMainwindow::listWidget_customContextMenuRequested(QPoint pos)
{
    const bool enable = ui->listWidget->itemAt(pos) || mCurrentItem != 0;
    for (QAction *action : {m_deleteSeeds, m_clearSeeds, m_saveimageas})
        action->setEnabled(enable);
    m_popMenu->exec(QCursor::pos());
}

void TessaroMainwindow::setListWidgetCurrentIndex(QListWidgetItem *item)
{
    // A drag dropped outside the list hands over no item.
    if (!item)
        return;
    ui->listWidget->setCurrentItem(item);
    mCurrentItem = 0;
    on_listWidget_itemClicked(item);
}

void TessaroMainwindow::deleteImage()
{
    if (ui->listWidget->currentItem() && !ui->listWidget->selectedItems().isEmpty()) {
        if (QMessageBox::question(nullptr, tr("删除提示"), tr("是否删除选中的图片"),
                                  QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
            == QMessageBox::Yes)
            DeleteImage(nullptr);
    } else {
        QMessageBox::information(nullptr, tr("提示"), tr("请选择需要删除的图片"));
    }
}

void TessaroMainwindow::clearImageList()
{
    if (ui->listWidget->count() > 0) {
        if (QMessageBox::question(nullptr, tr("清空提示"), tr("是否清空列表"), QMessageBox::Yes | QMessageBox::No,
                                  QMessageBox::Yes)
            == QMessageBox::Yes)
            ClearList();
    } else {
        QMessageBox::information(nullptr, tr("提示"), tr("列表已为空"));
    }
}

void TessaroMainwindow::DeleteImage(QListWidgetItem *item)
{
    QList<QListWidgetItem *> pages;
    int showId = 1;
    if (item) {
        pages = {item};
        showId = ui->listWidget->row(item);
    } else {
        pages = ui->listWidget->selectedItems();
        std::sort(pages.begin(), pages.end(),
                  [](QListWidgetItem *a, QListWidgetItem *b) { return PageLabel::number(a) < PageLabel::number(b); });
    }
    if (pages.isEmpty())
        return;

    QList<CatalogueRow> kept;
    if (!dropPageRows(pages, &kept)) {
        QMessageBox::warning(nullptr, tr("提示"), tr("删除图片失败，请稍后重试"));
        return;
    }
    showRemainingPages(pages, kept, showId);
}

bool TessaroMainwindow::dropPageRows(const QList<QListWidgetItem *> &pages, QList<CatalogueRow> *kept,
                                     bool *busy)
{
    QSet<int> doomed;
    for (QListWidgetItem *page : pages)
        doomed.insert(PageLabel::number(page));

    // The rows go and the rest are renumbered in one transaction. A locked
    // catalogue may keep this waiting: the window paints meanwhile.
    bool done = false;
    bool locked = false;
    runOffGui([&] {
        PageCatalogue catalogue;
        QList<CatalogueRow> rows;
        if (catalogue.open() && catalogue.allRows(&rows)) {
            for (const CatalogueRow &row : std::as_const(rows))
                if (!doomed.contains(row.id))
                    kept->append(row);
            // The catalogue lives for one run: the rewrite need not wait
            // for the disk, and the window waits for the rewrite.
            catalogue.skipDiskWaits();
            done = catalogue.rebuild(*kept);
        }
        locked = !done && catalogue.busy();
    });
    if (busy)
        *busy = locked;
    return done;
}

void TessaroMainwindow::showRemainingPages(const QList<QListWidgetItem *> &removed, const QList<CatalogueRow> &kept,
                                           int showId)
{
    // The files go only once their rows are gone, so a failure loses nothing.
    for (QListWidgetItem *page : removed) {
        const QString file = page->toolTip();
        if (QFile::exists(file))
            QFile::remove(file);
    }

    for (int r = 0; r < ui->listWidget->count(); ++r) {
        QListWidgetItem *old = ui->listWidget->item(r);
        m_keptIcons.insert(old->toolTip(), old->icon());
    }
    ui->listWidget->clear();
    m_currentItem = nullptr;
    mCurrentItem = 0;
    for (int i = 0; i < kept.size(); ++i)
        add_listweight(i + 1, kept.at(i).filename, false);
    m_keptIcons.clear();
    // Shown once the list is whole: reading the page lets the window paint.
    if (QListWidgetItem *shown = ui->listWidget->item(showId - 1)) {
        ui->listWidget->setCurrentItem(shown, QItemSelectionModel::ClearAndSelect);
        m_currentItem = shown;
        mCurrentItem = 0;
        on_listWidget_itemClicked(shown);
    }
    if (kept.isEmpty()) {
        picturebox->clearpaint();
        disablePageActions();
        forgetShownPage();
    }
}

bool TessaroMainwindow::ClearList()
{
    QStringList listed;
    for (int r = 0; r < ui->listWidget->count(); ++r)
        listed << ui->listWidget->item(r)->toolTip();

    // The catalogue is held against every other writer while the files go,
    // so that no page gets listed meanwhile and lost with the catalogue. A
    // catalogue that another program holds keeps this waiting under the busy
    // note and then changes nothing.
    bool busy = false;
    QList<CatalogueRow> left;
    runOffGui([&] {
        PageCatalogue catalogue;
        QList<CatalogueRow> rows;
        if (!catalogue.open() || !catalogue.holdWrites() || !catalogue.allRows(&rows)) {
            busy = catalogue.busy();
            if (busy)
                return;
            // No catalogue to read: the list names the pages.
            rows.clear();
        }
        for (const QString &file : std::as_const(listed)) {
            const auto named = [&](const CatalogueRow &row) { return row.filename == file; };
            if (std::none_of(rows.cbegin(), rows.cend(), named)) {
                CatalogueRow row;
                row.path = QFileInfo(file).path();
                row.filename = file;
                row.type = QFileInfo(file).suffix();
                rows.append(row);
            }
        }
        for (const CatalogueRow &row : std::as_const(rows)) {
            if (!QFile::exists(row.filename))
                continue;
            if (QFile::remove(row.filename))
                appendUserLog(QStringLiteral("删除扫描件：") + row.filename);
            else
                left.append(row);
        }
        if (left.isEmpty()) {
            // Removed while still held: no writer can slip a page in between.
            PageCatalogue::removeFile();
            return;
        }
        catalogue.releaseWrites();
        catalogue.rebuild(left);
    });
    if (busy) {
        QMessageBox::information(nullptr, tr("提示"), tr("图片列表正被占用，不能删除图片，请稍后重试"));
        return false;
    }

    ui->listWidget->clear();
    m_currentItem = nullptr;
    mCurrentItem = 0;
    picturebox->clearpaint();
    disablePageActions();
    forgetShownPage();
    if (left.isEmpty())
        return true;
    // What could not be removed stays listed, as it stays on disk.
    for (int i = 0; i < left.size(); ++i)
        add_listweight(i + 1, left.at(i).filename, i == 0);
    QMessageBox::warning(nullptr, tr("提示"), tr("部分图片未能删除，已留在列表中"));
    return false;
}

void TessaroMainwindow::disablePageActions()
{
    for (QAction *action : {ui->transfer_left, ui->transfer_right, ui->action_merge_lr, ui->action_merge_tb,
                            ui->action_split_lr, ui->action_split_tb, ui->brightness_set, ui->contrast_set,
                            ui->gamma, ui->sharpen, ui->hot_pixel, ui->ripewight, ui->action_cut, ui->correct,
                            ui->clearblackline})
        action->setEnabled(false);
}

// With no page left, nothing may be saved over a deleted file.
void TessaroMainwindow::forgetShownPage()
{
    for (QAction *action : {ui->save, ui->undo, ui->redo})
        action->setEnabled(false);
    undolist.clear();
    redolist.clear();
    itemname.clear();
    mCurrentfile.clear();
    m_imageinfo.clear();
    statusBar()->clearMessage();
}

void TessaroMainwindow::setzoomdisabled(int) {}
void TessaroMainwindow::save_file_triggered() {}
