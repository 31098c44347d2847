/*
 * Builds the main window with its dialogs and worker threads, joins them by signals, and defines
 * the process-wide state that the window's other sources use. A page saved by the save worker
 * enters the list through add_listweight; SANE status signals go to the scan progress window, and
 * save or export failures to showSaveFailure. Signals that a worker emits from its own thread are
 * queued to the GUI thread, so the slots here may touch widgets. An object must exist before a
 * connect names it, which fixes much of the constructor's order.
 */
#include "tessaromainwindow.h"

#include "about.h"
#include "advanceimageprocessing.h"
#include "csaveimagethread.h"
#include "cscanthread.h"
#include "imagemagick.h"
#include "myscrollarea.h"
#include "picturebox.h"
#include "progressdialog.h"
#include "scandelay.h"
#include "scanprogress.h"
#include "scanstate.h"
#include "searchscanner.h"
#include "selectfromatoutput.h"
#include "setparam.h"
#include "stagingrecord.h"
#include "tessaroglobals.h"
#include "ui_tessaromainwindow.h"
#include "waitingdialog.h"

#include <QFileDialog>
#include <QMenu>
#include <QThreadPool>

// Being at namespace scope, the mutex and its condition are constructed before main() runs, so
// both exist by the time the constructor starts the export worker that waits on them.
QMutex mutex_saveas;
QWaitCondition saveas_mutex_wait;

int currentzoom = 3;
const char *cacheformat = "cache_#";
// May still be empty when Save needs it: on_save_triggered then fills it from workingCopyFolder()
// before handing it to remove_dir.
QString tessaro_cache;
// States older than the one shown, newest last. After edits A to B to C it holds A, B and redolist
// holds C. Undo moves B across, giving A here and C, B there, with B shown.
QStringList undolist;
// While edits exist, the last entry is the state shown and those before it are what redo can
// return to. Redo therefore needs two entries: from C, B it moves B back to undolist and shows C.
// Save clears both lists together.
QStringList redolist;

// The printf-style placeholders fix the argument order: name, width, height, resolution, then the
// size twice, first scaled with one decimal and then in bytes. The MB variant takes the same
// arguments.
const char *const image_info_KB =
    "文件名：%s，宽：%d，高：%d，分辨率：%s，文件大小：%.1f KB（%d字节）";
const char *const image_info_MB =
    "文件名：%s，宽：%d，高：%d，分辨率：%s，文件大小：%.1f MB（%d字节）";

// Nothing here waits for a worker. Members start as null pointers, and connect() on a null object
// only logs a warning, so moving a connect above the matching new would silently lose the link.
TessaroMainwindow::TessaroMainwindow(QWidget *parent)
    : QMainWindow(parent)
    , ui(new Ui::TessaroMainwindow)
{
    // Besides creating the widgets, setupUi connects slots named on_<object>_<signal> by name.
    // That is why on_undo_triggered and its like have no connect below; renaming an action in the
    // form would detach its slot without a compile error.
    ui->setupUi(this);
    setWindowTitle(tr("扫描处理软件"));

    // The hidden files a killed run left beside its pages and exports go,
    // off the GUI thread: their folders may be slow to answer.
    QThreadPool::globalInstance()->start([] { StagingRecord::removeLeftovers(); });

    // Page-dependent actions wait for a page to be selected; zoom_in for good.
    for (QAction *action : {ui->zoom_in, ui->transfer_left, ui->transfer_right, ui->brightness_set,
                            ui->contrast_set, ui->action_merge_lr, ui->action_merge_tb, ui->action_split_lr,
                            ui->action_split_tb, ui->gamma, ui->sharpen, ui->hot_pixel, ui->ripewight,
                            ui->action_cut, ui->correct, ui->clearblackline, ui->save, ui->undo, ui->redo})
        action->setEnabled(false);

    // Lets several pages be selected at once, which exporting or deleting the selected pages
    // relies on.
    ui->listWidget->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ui->listWidget->setAcceptDrops(true);

    // Unlike mAbout, the objects made here without a parent are not among the window's children,
    // so Qt does not delete them along with it.
    m_progressdlg = new ProgressDialog;
    setparam = new SetParam;
    mAbout = new about(this);
    m_scanProgress = new ScanProgress;
    m_searchScanner = new SearchScannerThread;
    m_output = new SelectFromatOutput;
    // Can start ahead of its connects because it sleeps until a job is set, and none is set during
    // construction.
    m_output->start(QThread::InheritPriority);
    m_scanThread = new CScanThread;
    m_saveImageThread = new CSaveImageThread;

    connect(m_saveImageThread, &CSaveImageThread::scanAPage, this, &TessaroMainwindow::add_listweight);
    connect(m_saveImageThread, &CSaveImageThread::sign_saveFailed, this, &TessaroMainwindow::showSaveFailure);

    // These three actions are created after setupUi and have no object name, so they need the
    // explicit connects below.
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
    // Both workers share one progress dialog, so a cancel there is sent to both, whichever is
    // exporting.
    connect(m_progressdlg, &ProgressDialog::convert_cancled, m_scanThread, &CScanThread::cancel_convert);
    connect(m_output, &SelectFromatOutput::progress_convert_show, this, &TessaroMainwindow::progress_convert_show);
    connect(m_output, &SelectFromatOutput::progress_convert_index, this, &TessaroMainwindow::progress_convert_index);
    connect(m_output, &SelectFromatOutput::progress_convert_remaintime, this,
            &TessaroMainwindow::progress_convert_remaintime);
    connect(m_output, &SelectFromatOutput::progress_convert_opt, this, &TessaroMainwindow::progress_convert_opt);
    connect(m_output, &SelectFromatOutput::progress_convert_time, this, &TessaroMainwindow::progress_convert_time);
    connect(m_output, &SelectFromatOutput::progress_convert_imagename, this,
            &TessaroMainwindow::progress_convert_imagename);
    // A QThread object belongs to the thread that created it, so cancel_convert runs on the GUI
    // thread at once, even while run() is busy. The flag it shares with run() is atomic for that
    // reason.
    connect(m_progressdlg, &ProgressDialog::convert_cancled, m_output, &SelectFromatOutput::cancel_convert);
    connect(m_output, &SelectFromatOutput::sign_convertFailed, this, &TessaroMainwindow::showSaveFailure);
    connect(m_scanThread, &CScanThread::sign_convertFailed, this, &TessaroMainwindow::showSaveFailure);
    connect(m_scanThread, &CScanThread::test_progress, m_scanProgress, &ScanProgress::test_view_progress);
    connect(m_scanThread, &CScanThread::sign_scanNum, m_scanProgress, &ScanProgress::solt_scanNum);
    connect(m_scanProgress, &ScanProgress::showscannerui, this, &TessaroMainwindow::showscanner);
    connect(m_scanThread, &CScanThread::sign_scanProgress, m_scanProgress, &ScanProgress::set_scanProgress);
    connect(m_saveImageThread, &CSaveImageThread::sign_scanProgress, m_scanProgress, &ScanProgress::set_scanProgress);
    connect(m_scanThread, &CScanThread::sign_invalid_path, m_scanProgress, &ScanProgress::solt_invalid_path);
    connect(m_scanThread, &CScanThread::sign_catalogue_failed, this, &TessaroMainwindow::showSaveFailure);
    // Each SANE status has its own signal and slot, so a new status needs a pair added here or the
    // user is not told of it.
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
    // The scroll area takes ownership of picturebox here; it must not be deleted separately.
    m_scrollArea->setWidget(picturebox);
    picturebox->setBackground(QBrush(QColor(254, 254, 254, 100)));
    picturebox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    // The view only reports what was marked, with the armed tool as option; getselectedRect and
    // getselectedSplitPoint choose the edit from it.
    connect(picturebox, &PictureBox::selected, this, &TessaroMainwindow::getselectedRect);
    connect(picturebox, &PictureBox::selected_split_point, this, &TessaroMainwindow::getselectedSplitPoint);

    // Default folder until solt_pwd_text replaces it, with the closing slash kept in both cases.
    // With HOME unset this gives "/scan-image/".
    m_file_path.append(qEnvironmentVariable("HOME") + QStringLiteral("/scan-image/"));

    connect(ui->zoomout, &QAction::triggered, picturebox, &PictureBox::zoomout);
    connect(ui->zoomin, &QAction::triggered, picturebox, &PictureBox::zoomin);
    connect(ui->autosize, &QAction::triggered, picturebox, &PictureBox::setautosize);
    connect(ui->setting, &QAction::triggered, this, &TessaroMainwindow::interfaces_clicked);

    fileDialog = new QFileDialog(this, QString(), QString(), QString());
    connect(fileDialog, &QFileDialog::fileSelected, this, &TessaroMainwindow::solt_pwd_text);

    mImgmagick = new imagemagick(this);
    // The deskew window and the view both send an angle to the same slot, which rotates the state
    // shown as an undoable edit.
    connect(mImgmagick, &imagemagick::mimagemagick, this, &TessaroMainwindow::mImagemagick);
    connect(picturebox, &PictureBox::mimagemagick, this, &TessaroMainwindow::mImagemagick);

    // The writer waits on mutex_save as soon as it runs.
    m_scanThread->start(QThread::InheritPriority);
    // Despite its name, mutex_save is a POSIX semaphore. It is shared between threads only and
    // starts at zero, so the writer's first wait blocks until a post. It must be initialised
    // before the writer starts.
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
    // The request comes from the list's own mouse-release signal, not from Qt's
    // customContextMenuRequested, although the slot is named after it.
    connect(ui->listWidget, &QMyListWidget::myMouseReleaseEvent, this,
            &TessaroMainwindow::listWidget_customContextMenuRequested);
    connect(ui->listWidget, &QMyListWidget::setMyCurrentIndex, this, &TessaroMainwindow::setListWidgetCurrentIndex);

    m_advaceImageProcessing = new AdvanceImageProcessing(this);
    // The dialog passes the path of the copy it wrote; the slot commits that copy as the new state
    // or deletes it.
    connect(m_advaceImageProcessing, &AdvanceImageProcessing::sign_advanceimage_processing, this,
            &TessaroMainwindow::slot_advanceimage_processing);

    // runOffGui hands this dialog to the busy-note helper, so it has to exist before any image
    // work is run.
    m_waitingDialog = new WaitingDialog(this);
    // The view reduces a large page under the same note.
    picturebox->setWorkRunner([this](const std::function<void()> &work) { runOffGui(work); });
    connect(ui->listWidget, &QMyListWidget::isbusiness, m_waitingDialog, &WaitingDialog::mshow);

    m_scanDelay = new scanDelay(this);
    // Closes a loop: the scan thread asks for a delay, and when the delay object signals, the scan
    // starts through the same slot as the menu entry.
    connect(m_scanDelay, &scanDelay::start_delayScan, this, &TessaroMainwindow::on_scan_action_triggered);
    connect(m_scanThread, &CScanThread::sign_delayScan, m_scanDelay, &scanDelay::startDelayTime);
}

TessaroMainwindow::~TessaroMainwindow()
{
    // The Ui object is not a QObject and has no parent to free it. The widgets it points to are
    // children of the window and are destroyed by the base class afterwards.
    delete ui;
}

SetParam *TessaroMainwindow::getsetparam()
{
    return setparam;
}

void TessaroMainwindow::resizeEvent(QResizeEvent *)
{
    // Uses picturebox unchecked, which holds because Qt delivers the first resize when the window
    // is shown, after construction. Showing the window from within the constructor, ahead of
    // picturebox, would break this.
    picturebox->setMaxwindows(true);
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
    // Only stores the value in the global; the view is not redrawn from here.
    currentzoom = scale;
}

void TessaroMainwindow::showscanner()
{
    show();
}

void TessaroMainwindow::solt_pwd_text(QString path)
{
    // Adds the separator that the default folder also ends with, so "/data/scans" becomes
    // "/data/scans/".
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
    // Either way the armed tool is dropped, so dragging the view and marking an area never
    // compete. armTool and on_correct_toggled therefore call this slot first and arm their tool
    // afterwards; the other order would disarm it again. They call it directly because
    // setChecked(false) emits nothing when the action is already unchecked.
    picturebox->setRipewhiteEnable(NONEOPT);
}

// The text is ignored, but the slot has to stay: the connects of both the scan thread and the
// export worker name it.
void TessaroMainwindow::progress_convert_time(QString) {}
