// Page split and merge: page files and the catalogue change together.
#include "tessaromainwindow.h"

#include "pagecatalogue.h"
#include "pageedits.h"
#include "pagelabel.h"
#include "picturebox.h"
#include "ui_tessaromainwindow.h"

#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QSaveFile>

#include <utility>

namespace {

// Inserts the new page's row right after the page's row (ids below insert
// stay, the rest move up by one) in one transaction: all or nothing.
// 0 on success, 1 on failure.
int splitInsert(PageCatalogue &catalogue, int insert, const QString &save_path, const QString &filename,
                const QString &ftype, int resolution)
{
    QList<CatalogueRow> rows;
    if (!catalogue.allRows(&rows))
        return 1;
    CatalogueRow added;
    added.path = save_path;
    added.filename = filename;
    added.type = ftype;
    added.resolution = resolution;
    int at = 0;
    while (at < rows.size() && rows.at(at).id < insert)
        ++at;
    rows.insert(at, added);
    return catalogue.rebuild(rows) ? 0 : 1;
}

QIcon iconOf(const QImage &image)
{
    return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

void splitFailed(const QString &text)
{
    QMessageBox::critical(nullptr, QStringLiteral("错误"), text);
}

// Writes bytes back over file through a temporary file beside it; the file
// keeps its mode.
bool putBack(const QString &file, const QByteArray &bytes)
{
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    if (out.write(bytes) != bytes.size()) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

// Another program holds the catalogue: nothing is wrong, try again later.
void catalogueBusy(const QString &text)
{
    QMessageBox::information(nullptr, QStringLiteral("提示"), text);
}

} // namespace

void TessaroMainwindow::on_action_split_tb_triggered()
{
    if (!QFile::exists(itemname))
        return;
    ui->action_2->setChecked(false);
    on_action_2_toggled(false);
    picturebox->setSplitImage(1);
    picturebox->setRipewhiteEnable(SPLITIMAGE);
}

void TessaroMainwindow::on_action_split_lr_triggered()
{
    if (!QFile::exists(itemname))
        return;
    ui->action_2->setChecked(false);
    on_action_2_toggled(false);
    picturebox->setRipewhiteEnable(SPLITIMAGE);
    picturebox->setSplitImage(2);
}

int TessaroMainwindow::SplitImage(const QString &filename, int pos, int option)
{
    if (option != 1 && option != 2)
        return -1;
    const QString page = filename;
    // Only the page file itself is split, and only with no edit pending: a
    // working copy split here would put a catalogue row into the cache.
    if (page != mCurrentfile || !ui->action_split_tb->isEnabled())
        return 0;

    // Without its catalogue row the new page could not be numbered. A locked
    // catalogue may keep the lookup waiting: the window paints meanwhile.
    QList<CatalogueRow> oldRows;
    CatalogueRow row;
    bool found = false;
    bool busy = false;
    const int id = mCurrentItem;
    runOffGui([&] {
        PageCatalogue catalogue;
        if (id > 0 && catalogue.open() && catalogue.allRows(&oldRows)) {
            for (const CatalogueRow &r : std::as_const(oldRows))
                if (r.id == id) {
                    row = r;
                    found = true;
                }
        }
        busy = !found && catalogue.busy();
    });
    if (busy) {
        catalogueBusy(QStringLiteral("图片列表正被占用，不能拆分，请稍后重试"));
        return 0;
    }
    if (!found) {
        QMessageBox::information(nullptr, QStringLiteral("提示"), QStringLiteral("找不到该图片的记录，不能拆分"));
        return 0;
    }

    const QString newFile = PageEdits::splitFileName(page, row.type);
    PageEdits::StagedWrite kept(page);
    PageEdits::SplitOutcome outcome = PageEdits::SplitRefused;
    runOffGui([&] { outcome = PageEdits::splitPage(page, pos, option, newFile, &kept); });
    if (outcome == PageEdits::SplitRefused) {
        QMessageBox::information(nullptr, QStringLiteral("提示"), QStringLiteral("拆分线不能画到图像的边界"));
        return 0;
    }
    if (outcome == PageEdits::SplitWriteFailed) {
        splitFailed(QStringLiteral("拆分失败，图片未能写入"));
        return 0;
    }

    // Both pieces are on disk; the catalogue changes only now, and the page
    // file is replaced only once the catalogue holds the new row.
    enum { Done, CatalogueFailed, CatalogueBusy, WriteFailed } step = Done;
    runOffGui([&] {
        PageCatalogue catalogue;
        if (!catalogue.open()
            || splitInsert(catalogue, row.id + 1, row.path, newFile, row.type, row.resolution) != 0) {
            step = catalogue.busy() ? CatalogueBusy : CatalogueFailed;
            return;
        }
        if (!kept.commit()) {
            catalogue.rebuild(oldRows);
            step = WriteFailed;
        }
    });
    if (step != Done) {
        kept.discard();
        QFile::remove(newFile);
        if (step == CatalogueBusy)
            catalogueBusy(QStringLiteral("图片列表正被占用，不能拆分，请稍后重试"));
        else
            splitFailed(step == WriteFailed ? QStringLiteral("拆分失败，图片未能写入")
                                            : QStringLiteral("拆分失败，图片列表未能更新"));
        return 0;
    }

    // Both pieces are read and reduced for the view and the list off the GUI
    // thread.
    const PictureBox::FrameMaker make = picturebox->frameMaker();
    PictureBox::Frame frame;
    PictureBox::FrameOutcome shown = PictureBox::FrameUnreadable;
    QImage keptIcon;
    QImage newIcon;
    qint64 size = 0;
    runOffGui([&] {
        newIcon = PageLabel::thumbnailImage(newFile, 100);
        shown = PictureBox::frameFromFile(page, make, &frame);
        if (shown == PictureBox::FrameReady)
            keptIcon = PageLabel::thumbnailImage(frame.image, 200);
        size = QFileInfo(page).size();
    });
    m_keptIcons.insert(newFile, iconOf(newIcon));
    mSplitImage = true;
    add_listweight(mCurrentItem, newFile, false);
    mSplitImage = false;
    m_keptIcons.remove(newFile);

    if (shown == PictureBox::FrameReady) {
        describePage(page, frame.image.size(), size);
        picturebox->showFrame(std::move(frame));
        if (m_currentItem)
            m_currentItem->setIcon(iconOf(keptIcon));
    } else if (shown == PictureBox::FrameNoMemory) {
        tellNoMemory();
    } else {
        picturebox->clearpaint();
        enablePageEdits(false);
        describeUnreadable(page);
    }
    return 1;
}

void TessaroMainwindow::on_action_merge_lr_triggered()
{
    mergeSelected(1);
}

void TessaroMainwindow::on_action_merge_tb_triggered()
{
    mergeSelected(2);
}

void TessaroMainwindow::mergeSelected(int option)
{
    const QList<QListWidgetItem *> items = ui->listWidget->selectedItems();
    if (items.size() != 2) {
        QMessageBox::information(nullptr, QStringLiteral("提示"), QStringLiteral("请选择两张需要合并的图片"));
        return;
    }
    QListWidgetItem *first = items.at(0);
    QListWidgetItem *second = items.at(1);
    if (PageLabel::number(second) < PageLabel::number(first))
        std::swap(first, second);

    // The first page's bytes are kept until the second page's row is gone:
    // a merge happens whole or not at all.
    const QString target = first->toolTip();
    QByteArray original;
    bool kept = false;
    runOffGui([&] {
        QFile file(target);
        kept = file.open(QIODevice::ReadOnly);
        if (kept)
            original = file.readAll();
        kept = kept && file.error() == QFile::NoError;
    });

    // A page that was not written over keeps its partner.
    if (MergeImage(target, second->toolTip(), option) != 1)
        return;

    QList<CatalogueRow> rows;
    bool busy = false;
    if (!dropPageRows({second}, &rows, &busy)) {
        bool restored = false;
        runOffGui([&] { restored = kept && putBack(target, original); });
        if (!restored)
            QMessageBox::critical(nullptr, QStringLiteral("错误"), QStringLiteral("合并未完成，第一张图片已被改写"));
        else if (busy)
            catalogueBusy(QStringLiteral("图片列表正被占用，未能合并，请稍后重试"));
        else
            QMessageBox::critical(nullptr, QStringLiteral("错误"), QStringLiteral("合并失败，图片列表未能更新"));
        return;
    }
    QImage icon;
    runOffGui([&] { icon = PageLabel::thumbnailImage(target, 100); });
    first->setIcon(iconOf(icon));
    mSplitImage = false;
    showRemainingPages({second}, rows, ui->listWidget->row(second));
}

int TessaroMainwindow::MergeImage(const QString &filename1, const QString &filename2, int option)
{
    PageEdits::MergeOutcome outcome = PageEdits::MergeBadOption;
    runOffGui([&] { outcome = PageEdits::mergePages(filename1, filename2, option); });
    if (outcome == PageEdits::MergeUnreadable)
        QMessageBox::critical(nullptr, QStringLiteral("错误"), QStringLiteral("合并失败，图片未能读取"));
    else if (outcome == PageEdits::MergeWriteFailed)
        QMessageBox::critical(nullptr, QStringLiteral("错误"), QStringLiteral("合并失败，图片未能写入"));
    return outcome == PageEdits::MergeDone ? 1 : outcome == PageEdits::MergeBadOption ? -1 : 0;
}
