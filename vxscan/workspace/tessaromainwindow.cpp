#include "tessaromainwindow.h"

#include "about.h"
#include "advanceimageprocessing.h"
#include "csaveimagethread.h"
#include "cscanthread.h"
#include "fixedfolders.h"
#include "imagemagick.h"
#include "myscrollarea.h"
#include "pagecatalogue.h"
#include "picturebox.h"
#include "progressdialog.h"
#include "scandelay.h"
#include "scanprogress.h"
#include "scanstate.h"
#include "searchscanner.h"
#include "selectfromatoutput.h"
#include "setparam.h"
#include "tessaroglobals.h"
#include "ui_tessaromainwindow.h"
#include "userlog.h"
#include "waitingdialog.h"

#include <QCloseEvent>
#include <QCursor>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSet>
#include <QStatusBar>

#include <algorithm>

QMutex mutex_saveas;
QWaitCondition saveas_mutex_wait;

int currentzoom = 3;
const char *cacheformat = "cache_#";
QString tessaro_cache;
QStringList undolist;
QStringList redolist;

const char *const image_info_KB =
    "文件名：%s，宽：%d，高：%d，分辨率：%s，文件大小：%.1f KB（%d字节）";
const char *const image_info_MB =
    "文件名：%s，宽：%d，高：%d，分辨率：%s，文件大小：%.1f MB（%d字节）";

namespace {

int pageNumber(const QListWidgetItem *item)
{
    return item->text().toInt(nullptr, 10);
}

// Decoded at thumbnail size: a 300-dpi page is never decoded whole for its
// icon. A file that cannot be read gets an empty icon.
QIcon thumbnail(const QString &file)
{
    QImageReader reader(file);
    const QSize size = reader.size();
    if (size.width() <= 0 || size.height() <= 0)
        return QIcon();
    const double ratio = double(size.width()) / size.height();
    reader.setScaledSize(QSize(qMax(1, int(ratio * 100)), 100));
    const QImage image = reader.read();
    return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

} // namespace

TessaroMainwindow::TessaroMainwindow(QWidget *parent)
    : QMainWindow(parent)
    , ui(new Ui::TessaroMainwindow)
{
    ui->setupUi(this);
    setWindowTitle(tr("扫描处理软件"));

    // Page-dependent actions wait for a page to be selected; zoom_in for good.
    for (QAction *action : {ui->zoom_in, ui->transfer_left, ui->transfer_right, ui->brightness_set,
                            ui->contrast_set, ui->action_merge_lr, ui->action_merge_tb, ui->action_split_lr,
                            ui->action_split_tb, ui->gamma, ui->sharpen, ui->hot_pixel, ui->ripewight,
                            ui->action_cut, ui->correct, ui->clearblackline, ui->save, ui->undo, ui->redo})
        action->setEnabled(false);

    ui->listWidget->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ui->listWidget->setAcceptDrops(true);

    m_progressdlg = new ProgressDialog;
    setparam = new SetParam;
    mAbout = new about(this);
    m_scanProgress = new ScanProgress;
    m_searchScanner = new SearchScannerThread;
    m_output = new SelectFromatOutput;
    m_output->start(QThread::InheritPriority);
    m_scanThread = new CScanThread;
    m_saveImageThread = new CSaveImageThread;

    connect(m_saveImageThread, &CSaveImageThread::scanAPage, this, &TessaroMainwindow::add_listweight);
    connect(m_saveImageThread, &CSaveImageThread::sign_saveFailed, this, &TessaroMainwindow::showSaveFailure);

    pScan = new QAction(QIcon(), QStringLiteral("扫描"), this);
    pActionA = new QAction(QIcon(), QStringLiteral("首选项"), this);
    pQuit = new QAction(QIcon(), QStringLiteral("退出"), this);
    ui->menu_file->addAction(pScan);
    ui->menu_file->addAction(pActionA);
    ui->menu_file->addAction(pQuit);

    connect(pScan, &QAction::triggered, this, &TessaroMainwindow::on_scan_action_triggered);
    connect(pActionA, &QAction::triggered, this, &TessaroMainwindow::interfaces_clicked);
    connect(pQuit, &QAction::triggered, this, &TessaroMainwindow::quit_clicked);
    connect(m_scanThread, &CScanThread::mopendevice, setparam, &SetParam::reopendevice);
    connect(m_scanThread, &CScanThread::mcurrentdeviceinfo, this, &TessaroMainwindow::curdeviceinfo);
    connect(m_scanThread, &CScanThread::progress_convert_show, this, &TessaroMainwindow::progress_convert_show);
    connect(m_scanThread, &CScanThread::progress_convert_index, this, &TessaroMainwindow::progress_convert_index);
    connect(m_scanThread, &CScanThread::progress_convert_remaintime, this,
            &TessaroMainwindow::progress_convert_remaintime);
    connect(m_scanThread, &CScanThread::progress_convert_opt, this, &TessaroMainwindow::progress_convert_opt);
    connect(m_scanThread, &CScanThread::progress_convert_time, this, &TessaroMainwindow::progress_convert_time);
    connect(m_scanThread, &CScanThread::progress_convert_imagename, this,
            &TessaroMainwindow::progress_convert_imagename);
    connect(m_progressdlg, &ProgressDialog::convert_cancled, m_scanThread, &CScanThread::cancel_convert);
    connect(m_output, &SelectFromatOutput::progress_convert_show, this, &TessaroMainwindow::progress_convert_show);
    connect(m_output, &SelectFromatOutput::progress_convert_index, this, &TessaroMainwindow::progress_convert_index);
    connect(m_output, &SelectFromatOutput::progress_convert_remaintime, this,
            &TessaroMainwindow::progress_convert_remaintime);
    connect(m_output, &SelectFromatOutput::progress_convert_opt, this, &TessaroMainwindow::progress_convert_opt);
    connect(m_output, &SelectFromatOutput::progress_convert_time, this, &TessaroMainwindow::progress_convert_time);
    connect(m_output, &SelectFromatOutput::progress_convert_imagename, this,
            &TessaroMainwindow::progress_convert_imagename);
    connect(m_progressdlg, &ProgressDialog::convert_cancled, m_output, &SelectFromatOutput::cancel_convert);
    connect(m_output, &SelectFromatOutput::sign_convertFailed, this, &TessaroMainwindow::showSaveFailure);
    connect(m_scanThread, &CScanThread::sign_convertFailed, this, &TessaroMainwindow::showSaveFailure);
    connect(m_scanThread, &CScanThread::test_progress, m_scanProgress, &ScanProgress::test_view_progress);
    connect(m_scanThread, &CScanThread::sign_scanNum, m_scanProgress, &ScanProgress::solt_scanNum);
    connect(m_scanProgress, &ScanProgress::showscannerui, this, &TessaroMainwindow::showscanner);
    connect(m_scanThread, &CScanThread::sign_scanProgress, m_scanProgress, &ScanProgress::set_scanProgress);
    connect(m_saveImageThread, &CSaveImageThread::sign_scanProgress, m_scanProgress, &ScanProgress::set_scanProgress);
    connect(m_scanThread, &CScanThread::sign_invalid_path, m_scanProgress, &ScanProgress::solt_invalid_path);
    connect(m_scanThread, &CScanThread::sane_status_unsupported, m_scanProgress,
            &ScanProgress::solt_sane_status_unsupported);
    connect(m_scanThread, &CScanThread::sane_status_cancelled, m_scanProgress,
            &ScanProgress::solt_sane_status_cancelled);
    connect(m_scanThread, &CScanThread::sane_status_device_busy, m_scanProgress,
            &ScanProgress::solt_sane_status_device_busy);
    connect(m_scanThread, &CScanThread::sane_status_inval, m_scanProgress, &ScanProgress::solt_sane_status_inval);
    connect(m_scanThread, &CScanThread::sane_status_eof, m_scanProgress, &ScanProgress::solt_sane_status_eof);
    connect(m_scanThread, &CScanThread::sane_status_jammed, m_scanProgress, &ScanProgress::solt_sane_status_jammed);
    connect(m_scanThread, &CScanThread::sane_status_no_docs, m_scanProgress,
            &ScanProgress::solt_sane_status_no_docs);
    connect(m_scanThread, &CScanThread::sane_status_cover_open, m_scanProgress,
            &ScanProgress::solt_sane_status_cover_open);
    connect(m_scanThread, &CScanThread::sane_status_io_error, m_scanProgress,
            &ScanProgress::solt_sane_status_io_error);
    connect(m_scanThread, &CScanThread::sane_status_no_mem, m_scanProgress, &ScanProgress::solt_sane_status_no_mem);
    connect(m_scanThread, &CScanThread::sane_status_access_denied, m_scanProgress,
            &ScanProgress::solt_sane_status_access_denied);
    connect(m_scanThread, &CScanThread::sane_status_unknowen_error, m_scanProgress,
            &ScanProgress::solt_sane_status_unknowen_error);
    connect(m_scanThread, &CScanThread::sane_status_length_detection, m_scanProgress,
            &ScanProgress::solt_sane_status_length_detection);

    m_scrollArea = new MyScrollArea(this);
    ui->horizontalLayout->addWidget(m_scrollArea);
    picturebox = new PictureBox(m_scrollArea);
    m_scrollArea->setStyleSheet(QStringLiteral("QScrollArea {background-color:rgb(254,254,254, 100);;}"));
    m_scrollArea->viewport()->setStyleSheet(QStringLiteral("background-color:rgb(254,254,254, 100);;"));
    m_scrollArea->setWidget(picturebox);
    picturebox->setBackground(QBrush(QColor(254, 254, 254, 100)));
    picturebox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    connect(picturebox, &PictureBox::selected, this, &TessaroMainwindow::getselectedRect);
    connect(picturebox, &PictureBox::selected_split_point, this, &TessaroMainwindow::getselectedSplitPoint);

    m_file_path.append(qEnvironmentVariable("HOME") + QStringLiteral("/scan-image/"));

    connect(ui->zoomout, &QAction::triggered, picturebox, &PictureBox::zoomout);
    connect(ui->zoomin, &QAction::triggered, picturebox, &PictureBox::zoomin);
    connect(ui->autosize, &QAction::triggered, picturebox, &PictureBox::setautosize);
    connect(ui->setting, &QAction::triggered, this, &TessaroMainwindow::interfaces_clicked);

    fileDialog = new QFileDialog(this, QString(), QString(), QString());
    connect(fileDialog, &QFileDialog::fileSelected, this, &TessaroMainwindow::solt_pwd_text);

    mImgmagick = new imagemagick(this);
    connect(mImgmagick, &imagemagick::mimagemagick, this, &TessaroMainwindow::mImagemagick);
    connect(picturebox, &PictureBox::mimagemagick, this, &TessaroMainwindow::mImagemagick);

    // The writer waits on mutex_save as soon as it runs.
    m_scanThread->start(QThread::InheritPriority);
    sem_init(&mutex_save, 0, 0);
    m_saveImageThread->start(QThread::InheritPriority);

    m_popMenu = new QMenu(this);
    m_deleteSeeds = new QAction(tr("删除图片"), this);
    m_clearSeeds = new QAction(tr("清空图片"), this);
    m_saveimageas = new QAction(tr("导出图片"), this);
    for (QAction *action : {m_deleteSeeds, m_clearSeeds, m_saveimageas})
        action->setIconVisibleInMenu(true);
    m_deleteSeeds->setToolTip(tr("删除选中图片"));
    m_clearSeeds->setToolTip(tr("删除列表中的所有图片"));
    m_saveimageas->setToolTip(tr("导出选中图片"));
    m_popMenu->addSeparator();
    m_popMenu->addAction(m_deleteSeeds);
    m_popMenu->addAction(m_clearSeeds);
    m_popMenu->addAction(m_saveimageas);

    connect(m_saveimageas, &QAction::triggered, this, &TessaroMainwindow::saveas_ofd_tiff);
    connect(m_clearSeeds, &QAction::triggered, this, &TessaroMainwindow::clearImageList);
    connect(m_deleteSeeds, &QAction::triggered, this, &TessaroMainwindow::deleteImage);
    connect(ui->listWidget, &QMyListWidget::myMouseReleaseEvent, this,
            &TessaroMainwindow::listWidget_customContextMenuRequested);
    connect(ui->listWidget, &QMyListWidget::setMyCurrentIndex, this, &TessaroMainwindow::setListWidgetCurrentIndex);

    m_advaceImageProcessing = new AdvanceImageProcessing(this);
    connect(m_advaceImageProcessing, &AdvanceImageProcessing::sign_advanceimage_processing, this,
            &TessaroMainwindow::slot_advanceimage_processing);

    m_waitingDialog = new WaitingDialog(this);
    connect(ui->listWidget, &QMyListWidget::isbusiness, m_waitingDialog, &WaitingDialog::mshow);

    m_scanDelay = new scanDelay(this);
    connect(m_scanDelay, &scanDelay::start_delayScan, this, &TessaroMainwindow::on_scan_action_triggered);
    connect(m_scanThread, &CScanThread::sign_delayScan, m_scanDelay, &scanDelay::startDelayTime);
}

TessaroMainwindow::~TessaroMainwindow()
{
    delete ui;
}

SetParam *TessaroMainwindow::getsetparam()
{
    return setparam;
}

void TessaroMainwindow::resizeEvent(QResizeEvent *)
{
    picturebox->setMaxwindows(true);
}

void TessaroMainwindow::closeEvent(QCloseEvent *event)
{
    if (ui->listWidget->count() > 0) {
        QMessageBox box(QMessageBox::Question, QStringLiteral("关闭提示"), QStringLiteral("是否删除图片并退出"),
                        QMessageBox::NoButton, this);
        QPushButton *remove = box.addButton(tr("删除"), QMessageBox::ActionRole);
        QPushButton *keep = box.addButton(tr("不删除"), QMessageBox::ActionRole);
        QPushButton *cancel = box.addButton(tr("取消"), QMessageBox::ActionRole);
        box.setDefaultButton(keep);
        box.setEscapeButton(cancel);
        box.exec();
        if (box.clickedButton() == remove) {
            ClearList();
            appendUserLog(QStringLiteral("缓存已清除"));
        } else if (box.clickedButton() != keep) {
            event->ignore();
            return;
        }
    } else if (QMessageBox::question(this, QStringLiteral("关闭提示"), QStringLiteral("是否确认关闭"),
                                     QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
               != QMessageBox::Yes) {
        event->ignore();
        return;
    }

    m_scanThread->stop();
    m_saveImageThread->stop();
    m_output->stop();
    // No worker may touch the scanner once it is closed. The acquisition
    // thread can sit inside a device call; give each worker a bounded wait.
    for (QThread *worker : {static_cast<QThread *>(m_scanThread), static_cast<QThread *>(m_saveImageThread),
                            static_cast<QThread *>(m_output)})
        worker->wait(5000);
    if (device) {
        sane_close(device);
        device = nullptr;
    }
    sane_exit();
    event->accept();
}

void TessaroMainwindow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::WindowStateChange) {
        const bool maximised = isMaximized();
        Q_UNUSED(maximised);
    }
}

void TessaroMainwindow::interfaces_clicked()
{
    setparam->show();
}

void TessaroMainwindow::curdeviceinfo(QByteArray devname, QString curdevice)
{
    mCurdevname = QString::fromUtf8(devname);
    mCurdevice = curdevice;
}

void TessaroMainwindow::setcurrentzoom(int scale)
{
    currentzoom = scale;
}

void TessaroMainwindow::showscanner()
{
    show();
}

void TessaroMainwindow::solt_pwd_text(QString path)
{
    m_file_path = path + QStringLiteral("/");
}

void TessaroMainwindow::test()
{
    m_progressdlg->exec();
}

void TessaroMainwindow::on_about_triggered()
{
    mAbout->show();
}

void TessaroMainwindow::on_action_2_toggled(bool state)
{
    m_scrollArea->setCursor(state ? Qt::OpenHandCursor : Qt::ArrowCursor);
    m_scrollArea->setMouseMoveEnable(state);
    picturebox->setRipewhiteEnable(NONEOPT);
}

void TessaroMainwindow::progress_convert_time(QString) {}

QListWidgetItem *TessaroMainwindow::addPageItem(int index, const QString &filename)
{
    auto *item = new QListWidgetItem;
    QIcon icon = m_keptIcons.value(filename);
    item->setIcon(icon.isNull() ? thumbnail(filename) : icon);
    item->setText(QString::asprintf("%05d", index));
    item->setTextAlignment(Qt::AlignCenter);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled);
    item->setToolTip(filename);
    const int side = ui->listWidget->iconSize().width();
    item->setSizeHint(QSize(side, side));
    ui->listWidget->insertItem(index, item);
    return item;
}

void TessaroMainwindow::add_listweight(int index, QString filename, bool firstimage)
{
    QListWidgetItem *item = addPageItem(index, filename);
    if (mSplitImage) {
        for (int r = 0; r < ui->listWidget->count(); ++r)
            ui->listWidget->item(r)->setText(QString::asprintf("%05d", r + 1));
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
    const int pos = ui->listWidget->row(item) + 1;
    if (pos == mCurrentItem) {
        statusBar()->showMessage(m_imageinfo);
        return;
    }
    mCurrentItem = pos;
    m_currentItem = ui->listWidget->currentItem();

    PageCatalogue catalogue;
    CatalogueRow row;
    if (catalogue.open() && catalogue.pageById(pos, &row)) {
        itemname = row.filename;
        mCurrentfile = row.filename;
        m_resolution_img = QString::number(row.resolution);
    } else {
        // Never fall back on the previous page: the item names its own file.
        itemname = item->toolTip();
        mCurrentfile = itemname;
    }
    catalogue.close();

    const QImage image(itemname);
    const QFileInfo info(itemname);
    const qint64 size = info.exists() ? info.size() : 0;
    const QByteArray name = info.fileName().toUtf8();
    const QByteArray resolution = m_resolution_img.toUtf8();
    if (size > 1000000)
        m_imageinfo = QString::asprintf(image_info_MB, name.constData(), image.width(), image.height(),
                                        resolution.constData(), size / 1000000.0, int(size));
    else
        m_imageinfo = QString::asprintf(image_info_KB, name.constData(), image.width(), image.height(),
                                        resolution.constData(), size / 1000.0, int(size));
    statusBar()->showMessage(m_imageinfo, 3000000);
    picturebox->setImage(image);

    for (QAction *action : {ui->transfer_left, ui->transfer_right, ui->action_merge_lr, ui->action_merge_tb,
                            ui->action_split_lr, ui->action_split_tb})
        action->setEnabled(true);
    if (image.depth() != 1) {
        for (QAction *action : {ui->brightness_set, ui->contrast_set, ui->gamma, ui->sharpen, ui->hot_pixel})
            action->setEnabled(true);
    }
    for (QAction *action : {ui->ripewight, ui->action_cut, ui->correct, ui->clearblackline})
        action->setEnabled(true);
    for (QAction *action : {ui->save, ui->undo, ui->redo})
        action->setEnabled(false);
    ui->view_edit->setEnabled(true);
    redolist.clear();
    undolist.clear();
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
                  [](QListWidgetItem *a, QListWidgetItem *b) { return pageNumber(a) < pageNumber(b); });
    }
    if (pages.isEmpty())
        return;

    QSet<int> doomed;
    QStringList doomedFiles;
    for (QListWidgetItem *page : std::as_const(pages)) {
        doomed.insert(pageNumber(page));
        doomedFiles.append(page->toolTip());
    }

    // The rows go and the rest are renumbered in one transaction; the files
    // go only once it has committed, so a failure loses nothing.
    PageCatalogue catalogue;
    QList<CatalogueRow> rows;
    if (!catalogue.open() || !catalogue.allRows(&rows)) {
        QMessageBox::warning(nullptr, tr("提示"), tr("删除图片失败，请稍后重试"));
        return;
    }
    QList<CatalogueRow> kept;
    for (const CatalogueRow &row : std::as_const(rows))
        if (!doomed.contains(row.id))
            kept.append(row);
    if (!catalogue.rebuild(kept)) {
        QMessageBox::warning(nullptr, tr("提示"), tr("删除图片失败，请稍后重试"));
        return;
    }
    catalogue.close();
    for (const QString &file : std::as_const(doomedFiles))
        if (QFile::exists(file))
            QFile::remove(file);

    for (int r = 0; r < ui->listWidget->count(); ++r) {
        QListWidgetItem *old = ui->listWidget->item(r);
        m_keptIcons.insert(old->toolTip(), old->icon());
    }
    ui->listWidget->clear();
    m_currentItem = nullptr;
    mCurrentItem = 0;
    for (int i = 0; i < kept.size(); ++i)
        add_listweight(i + 1, kept.at(i).filename, i + 1 == showId);
    m_keptIcons.clear();
    if (kept.isEmpty()) {
        picturebox->clearpaint();
        disablePageActions();
        forgetShownPage();
    }
}

void TessaroMainwindow::ClearList()
{
    ui->listWidget->clear();
    m_currentItem = nullptr;
    picturebox->clearpaint();

    PageCatalogue catalogue;
    QStringList files;
    if (catalogue.open())
        catalogue.allFilenames(&files);
    mCurrentItem = 0;
    for (const QString &file : std::as_const(files)) {
        if (QFile::exists(file)) {
            appendUserLog(QStringLiteral("删除扫描件：") + file);
            QFile::remove(file);
        }
    }
    disablePageActions();
    forgetShownPage();
    catalogue.close();
    PageCatalogue::removeFile();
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

void TessaroMainwindow::on_scan_action_triggered()
{
    // A countdown or a second click must never start a job inside a job.
    if (!m_scanThread->isIdle())
        return;

    if (!device || mCurdevname.contains(QLatin1String("tcp"))) {
        if (!m_scanThread->scan_reopendevice()) {
            QMessageBox::critical(nullptr, QStringLiteral("提示"), QStringLiteral("没有可用的扫描仪，请连接扫描仪！！！"));
            return;
        }
    }

    setparam->setAllParam();

    bool enable_delay_scan = false;
    int delay_time = 0;
    setparam->getDelayScanSetting(enable_delay_scan, delay_time);
    m_scanDelay->setDelayScanConfig(enable_delay_scan, delay_time);

    bool colordetection = false, connect_mode = false, b_rmgray = false, imprevention = false;
    float gamma = 1.0f;
    int filetype_index = 0, imagequality = 0, resolution = 0, rotate = 0;
    int background_processing = 0, background_processing_sensitivity = 0, background_processing_setting = 0;
    QString filepath, IP;
    setparam->getImageConfig(colordetection, gamma, connect_mode, b_rmgray, filetype_index, filepath, IP,
                             imagequality, resolution, rotate, imprevention, background_processing,
                             background_processing_sensitivity, background_processing_setting);

    QString nameb, dateformat;
    bool date = false, time = false, cover = false;
    int serialnum = 0;
    setparam->getNameFormat(nameb, dateformat, date, time, serialnum, cover);

    m_saveImageThread->SetImageConfig(b_rmgray, gamma, filetype_index, filepath, imagequality, resolution, rotate,
                                      imprevention, background_processing, background_processing_sensitivity,
                                      background_processing_setting);
    m_scanThread->setDevice(device);
    m_scanThread->setfiletype(filetype_index);
    m_scanThread->setColorDetection(colordetection);
    m_saveImageThread->SetFilenameFormat(nameb, dateformat, date, time, serialnum, cover);

    // Initialises mutex_scan and wakes the acquisition thread under its mutex.
    m_scanThread->startJob();
}

void TessaroMainwindow::quit_clicked()
{
    close();
}

void TessaroMainwindow::on_help_triggered()
{
    const QString help = FixedFolders::helpFile();
    if (!QFile::exists(help)) {
        QMessageBox::critical(nullptr, QStringLiteral("提示"), QStringLiteral("加载帮助文件失败！！！"));
        return;
    }
    QProcess::startDetached(QStringLiteral("xdg-open"), {help});
}

void TessaroMainwindow::progress_convert_show(bool bUI, int count)
{
    if (bUI) {
        m_progressdlg->setCount(count);
        m_progressdlg->exec();
        return;
    }
    QThread::usleep(1000000);
    m_progressdlg->hide();
    m_progressdlg->setValue(0);
    m_progressdlg->setProgressEnd();
}

void TessaroMainwindow::progress_convert_index(int index)
{
    m_progressdlg->setProgressLabel(index);
}

void TessaroMainwindow::progress_convert_remaintime(int remaintime)
{
    m_progressdlg->setRemainTime(remaintime);
}

void TessaroMainwindow::progress_convert_opt(QString opt)
{
    m_progressdlg->setTitle(opt);
}

void TessaroMainwindow::progress_convert_imagename(QString imagename)
{
    m_progressdlg->setProgressFilename(imagename);
}

void TessaroMainwindow::showSaveFailure(QString message)
{
    QMessageBox::critical(this, QStringLiteral("错误"), message);
}
