#ifndef TESSAROMAINWINDOW_H
#define TESSAROMAINWINDOW_H

#include <QByteArray>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QMainWindow>
#include <QPoint>
#include <QRect>
#include <QString>

#include "picturebox.h"

#include <FreeImage.h>

#include <functional>

namespace Ui {
class TessaroMainwindow;
}
namespace PageEdits {
struct EditResult;
class StagedWrite;
}
struct CatalogueRow;
class QAction;
class QFileDialog;
class QListWidgetItem;
class QMenu;
class about;
class AdvanceImageProcessing;
class CSaveImageThread;
class CScanThread;
class imagemagick;
class MyScrollArea;
class ProgressDialog;
class scanDelay;
class ScanProgress;
class SearchScannerThread;
class SelectFromatOutput;
class SetParam;
class WaitingDialog;

// The program's main window: builds every dialog and worker of the program
// and wires them together.
class TessaroMainwindow : public QMainWindow
{
    Q_OBJECT

public:
    // The tests' one way to inside state; they define it.
    struct TestAccess;

    explicit TessaroMainwindow(QWidget *parent = nullptr);
    ~TessaroMainwindow() override;

    SetParam *getsetparam();

    // Page edits. Each reads the state shown (a page file or working copy),
    // writes its result as a new working copy and commits it: the source
    // goes onto undolist, redolist becomes just the new copy, and the copy
    // is shown.
    int plx_Rotate(const QString &filename, int rotate);
    int plx_WipeWhite(const QString &filename, int pos_x, int pos_y, int width, int height, int red, int green,
                      int blue);
    int plx_ClearSide(const QString &filename, int pos_x, int pos_y, int width, int height);
    int plx_imageCut(const QString &filename, int pos_x, int pos_y, int width, int height);
    // Crops the margins off a loaded bitmap (the state filename) into
    // cachename in src_fif and, when written, moves the lists and itemname as
    // a commit does; the view and the actions stay as they are. 1 when
    // written, else 0.
    int plx_Cut(FREE_IMAGE_FORMAT src_fif, const QString &filename, const QString &cachename, FIBITMAP *bitmap,
                int top, int bottom, int left, int right, int bpp);
    // Move one state between the lists; the state to show, empty for none.
    QString plx_Undo();
    QString plx_Redo();

    // Split and merge work on page files and the catalogue; no undo.
    int SplitImage(const QString &filename, int pos, int option);
    // With staged the merged picture only goes there, beside filename1,
    // for the caller to put in place; without, it replaces filename1 at once.
    int MergeImage(const QString &filename1, const QString &filename2, int option,
                   PageEdits::StagedWrite *staged = nullptr);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

public slots:
    void interfaces_clicked();
    void curdeviceinfo(QByteArray devname, QString curdevice);
    void add_listweight(int index, QString filename, bool firstimage);
    // Deletes every page and the catalogue; false when a page is left (the
    // catalogue busy, or a file that would not go), which the user is told.
    bool ClearList();
    void deleteImage();
    void clearImageList();
    void DeleteImage(QListWidgetItem *item);
    void setcurrentzoom(int scale);
    void showscanner();
    void listWidget_customContextMenuRequested(QPoint pos);
    void setListWidgetCurrentIndex(QListWidgetItem *item);
    void slot_advanceimage_processing(QString cache);
    void getselectedSplitPoint(QPoint point, int option);

private slots:
    void on_scan_action_triggered();
    void quit_clicked();
    void test();
    void on_transfer_left_triggered();
    void on_transfer_right_triggered();
    void getselectedRect(QRect rect, int option);
    void mImagemagick(int angle);
    void setzoomdisabled(int zoom);
    void save_file_triggered();
    void solt_pwd_text(QString path);
    void saveas_ofd_tiff();
    void on_listWidget_itemClicked(QListWidgetItem *item);
    void on_about_triggered();
    void on_action_2_toggled(bool state);
    void on_ripewight_triggered();
    void on_correct_triggered();
    void on_clearblackline_triggered();
    void on_undo_triggered();
    void on_redo_triggered();
    void on_save_triggered();
    void on_brightness_set_triggered();
    void on_contrast_set_triggered();
    void on_help_triggered();
    void progress_convert_show(bool bUI, int count);
    void progress_convert_index(int index);
    void progress_convert_remaintime(int remaintime);
    void progress_convert_opt(QString opt);
    void progress_convert_time(QString time);
    void progress_convert_imagename(QString imagename);
    void on_correct_toggled(bool state);
    void on_action_cut_triggered();
    void on_gamma_triggered();
    void on_sharpen_triggered();
    void on_hot_pixel_triggered();
    void on_action_split_tb_triggered();
    void on_action_split_lr_triggered();
    void on_action_merge_lr_triggered();
    void on_action_merge_tb_triggered();
    void on_action_triggered();
    void showSaveFailure(QString message);

private:
    int mCurrentItem = 0;
    QString itemname;
    QString mCurrentfile;
    QString m_resolution_img;
    QString m_imageinfo;
    Ui::TessaroMainwindow *ui;
    bool mSplitImage = false;
    about *mAbout = nullptr;
    QAction *pActionA = nullptr;
    QAction *pScan = nullptr;
    QAction *pQuit = nullptr;
    SetParam *setparam = nullptr;
    SearchScannerThread *m_searchScanner = nullptr;
    SelectFromatOutput *m_output = nullptr;
    CScanThread *m_scanThread = nullptr;
    CSaveImageThread *m_saveImageThread = nullptr;
    ScanProgress *m_scanProgress = nullptr;
    PictureBox *picturebox = nullptr;
    MyScrollArea *m_scrollArea = nullptr;
    QFileDialog *fileDialog = nullptr;
    imagemagick *mImgmagick = nullptr;
    ProgressDialog *m_progressdlg = nullptr;
    QListWidgetItem *m_currentItem = nullptr;
    QString mCurdevname;
    QString mCurdevice;
    QMenu *m_popMenu = nullptr;
    QAction *m_deleteSeeds = nullptr;
    QAction *m_clearSeeds = nullptr;
    QAction *m_saveimageas = nullptr;
    AdvanceImageProcessing *m_advaceImageProcessing = nullptr;
    WaitingDialog *m_waitingDialog = nullptr;
    scanDelay *m_scanDelay = nullptr;

    // Makes copy, written from source, the state shown.
    void commitEdit(QString source, QString copy, PictureBox::Frame shown);
    using EditFn = std::function<PageEdits::EditResult(const QString &source, const QString &format)>;
    // Forms the working-copy prefix, runs the edit off the GUI thread and
    // commits what it wrote.
    PageEdits::EditResult runEdit(const QString &source, const EditFn &edit);
    // Runs image work on a worker thread; the window keeps painting, takes no
    // input meanwhile and shows the busy note when the work takes long.
    void runOffGui(const std::function<void()> &work);
    void armTool(int tool);
    void mergeSelected(int option);

    QListWidgetItem *addPageItem(int index, const QString &filename);
    // Removes the pages' catalogue rows and renumbers the rest, all or
    // nothing; kept receives the rows that stay. busy tells a locked
    // catalogue from other failures.
    bool dropPageRows(const QList<QListWidgetItem *> &pages, QList<CatalogueRow> *kept, bool *busy = nullptr);
    // After dropPageRows: deletes the removed pages' files and rebuilds the
    // list from kept, showing the page with id showId.
    void showRemainingPages(const QList<QListWidgetItem *> &removed, const QList<CatalogueRow> &kept, int showId);
    void disablePageActions();
    void forgetShownPage();
    // The edits of the state shown (split and merge apart); the tone
    // adjustments stay as they are for a 1-bit page being enabled.
    void enablePageEdits(bool enable, bool oneBit = false);
    // The status line: the page's file name, size in pixels, resolution and
    // file size.
    void describePage(const QString &file, const QSize &pixels, qint64 size);
    // An empty view, the edits off and the status line saying that the page
    // cannot be read.
    void showUnreadable(const QString &file);
    void tellNoMemory();
    // Reads file and makes its frame for the view off the GUI thread, under
    // the busy note.
    PictureBox::FrameOutcome readFrame(const QString &file, PictureBox::Frame *frame);
    // Shows file in the view: the state shown after undo, redo or a lost
    // edit. An unreadable file leaves no picture and no edits; a failed
    // allocation is told and leaves the view as it was. Another page selected
    // meanwhile gives FrameNoMemory untold: the caller leaves everything.
    PictureBox::FrameOutcome showFile(const QString &file);
    // Thumbnails of the pages that stay while the list is rebuilt.
    QHash<QString, QIcon> m_keptIcons;
};

#endif
