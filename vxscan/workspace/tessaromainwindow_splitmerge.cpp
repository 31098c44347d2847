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

#include <functional>
#include <utility>

namespace {

// Puts the new page's row right after the page's row (ids below insert
// stay, the rest move up by one).
void splitInsert(QList<CatalogueRow> &rows, int insert, const QString &save_path, const QString &filename,
                 const QString &ftype, int resolution)
{
    CatalogueRow added;
    added.path = save_path;
    added.filename = filename;
    added.type = ftype;
    added.resolution = resolution;
    int at = 0;
    while (at < rows.size() && rows.at(at).id < insert)
        ++at;
    rows.insert(at, added);
}

enum CatalogueStep { StepDone, StepFailed, StepBusy, StepWriteFailed };

// The catalogue changes first, in one transaction, and only then the staged
// picture takes its page's place: a kill at any moment leaves the pages as
// they were or changed whole. A picture that cannot be put in place puts the
// rows back. rows, when given, receives the new rows. Runs off the GUI
// thread.
CatalogueStep changeRowsThenCommit(PageEdits::StagedWrite &staged,
                                   const std::function<void(QList<CatalogueRow> &)> &change,
                                   QList<CatalogueRow> *rows)
{
    PageCatalogue catalogue;
    QList<CatalogueRow> old;
    if (!catalogue.open() || !catalogue.allRows(&old))
        return catalogue.busy() ? StepBusy : StepFailed;
    QList<CatalogueRow> changed = old;
    change(changed);
    if (!catalogue.rebuild(changed))
        return catalogue.busy() ? StepBusy : StepFailed;
    if (!staged.commit()) {
        catalogue.rebuild(old);
        return StepWriteFailed;
    }
    if (rows)
        *rows = changed;
    return StepDone;
}

QIcon iconOf(const QImage &image)
{
    return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

void splitFailed(const QString &text)
{
    QMessageBox::critical(nullptr, QStringLiteral("错误"), text);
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
    CatalogueStep step = StepFailed;
    runOffGui([&] {
        step = changeRowsThenCommit(
            kept,
            [&](QList<CatalogueRow> &rows) {
                splitInsert(rows, row.id + 1, row.path, newFile, row.type, row.resolution);
            },
            nullptr);
    });
    if (step != StepDone) {
        kept.discard();
        QFile::remove(newFile);
        if (step == StepBusy)
            catalogueBusy(QStringLiteral("图片列表正被占用，不能拆分，请稍后重试"));
        else
            splitFailed(step == StepWriteFailed ? QStringLiteral("拆分失败，图片未能写入")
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
        showUnreadable(page);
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

    // The merged picture waits beside the first page until the second
    // page's row is gone.
    const QString target = first->toolTip();
    PageEdits::StagedWrite merged(target);
    // A page that cannot be merged keeps its partner.
    if (MergeImage(target, second->toolTip(), option, &merged) != 1)
        return;

    const int removed = PageLabel::number(second);
    CatalogueStep step = StepFailed;
    QList<CatalogueRow> rows;
    runOffGui([&] {
        step = changeRowsThenCommit(
            merged,
            [removed](QList<CatalogueRow> &all) {
                all.removeIf([removed](const CatalogueRow &row) { return row.id == removed; });
            },
            &rows);
    });
    if (step != StepDone) {
        merged.discard();
        if (step == StepBusy)
            catalogueBusy(QStringLiteral("图片列表正被占用，未能合并，请稍后重试"));
        else
            QMessageBox::critical(nullptr, QStringLiteral("错误"),
                                  step == StepWriteFailed ? QStringLiteral("合并失败，图片未能写入")
                                                          : QStringLiteral("合并失败，图片列表未能更新"));
        return;
    }
    QImage icon;
    runOffGui([&] { icon = PageLabel::thumbnailImage(target, 100); });
    first->setIcon(iconOf(icon));
    mSplitImage = false;
    showRemainingPages({second}, rows, ui->listWidget->row(second));
}

int TessaroMainwindow::MergeImage(const QString &filename1, const QString &filename2, int option,
                                  PageEdits::StagedWrite *staged)
{
    PageEdits::StagedWrite now(filename1);
    PageEdits::MergeOutcome outcome = PageEdits::MergeBadOption;
    runOffGui([&] {
        outcome = PageEdits::mergePages(filename1, filename2, option, staged ? staged : &now);
        if (outcome == PageEdits::MergeDone && !staged && !now.commit())
            outcome = PageEdits::MergeWriteFailed;
    });
    if (outcome == PageEdits::MergeUnreadable)
        QMessageBox::critical(nullptr, QStringLiteral("错误"), QStringLiteral("合并失败，图片未能读取"));
    else if (outcome == PageEdits::MergeWriteFailed)
        QMessageBox::critical(nullptr, QStringLiteral("错误"), QStringLiteral("合并失败，图片未能写入"));
    return outcome == PageEdits::MergeDone ? 1 : outcome == PageEdits::MergeBadOption ? -1 : 0;
}
