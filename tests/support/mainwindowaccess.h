/*
 * Lets tests read, change and drive a main window from inside. TestAccess is a nested type of the
 * window class, which gives it access to the private members. Its constructor binds a reference to
 * each member it exposes, so an assignment through it changes the window itself, and its methods
 * pass their arguments on to the window's slots. It owns nothing, and the window has to outlive
 * it.
 */
#ifndef MAINWINDOWACCESS_H
#define MAINWINDOWACCESS_H

#include "tessaromainwindow.h"
// Tests include "ui_tessaromainwindow.h" themselves to use the form.

// The main window's inside state, as the tests see it: each member is a live
// reference to the window's member of the same name.
struct TessaroMainwindow::TestAccess
{
    // w must not be null, as each reference is bound through it. References cannot be bound again,
    // so another window needs another TestAccess.
    explicit TestAccess(TessaroMainwindow *w)
        : window(w)
        , mCurrentItem(w->mCurrentItem)
        , itemname(w->itemname)
        , mCurrentfile(w->mCurrentfile)
        , m_resolution_img(w->m_resolution_img)
        , m_imageinfo(w->m_imageinfo)
        , ui(w->ui)
        , mSplitImage(w->mSplitImage)
        , mAbout(w->mAbout)
        , pScan(w->pScan)
        , setparam(w->setparam)
        , m_output(w->m_output)
        , m_scanThread(w->m_scanThread)
        , m_saveImageThread(w->m_saveImageThread)
        , m_scanProgress(w->m_scanProgress)
        , picturebox(w->picturebox)
        , m_scrollArea(w->m_scrollArea)
        , mImgmagick(w->mImgmagick)
        , m_progressdlg(w->m_progressdlg)
        , m_currentItem(w->m_currentItem)
        , mCurdevname(w->mCurdevname)
        , mCurdevice(w->mCurdevice)
        , m_popMenu(w->m_popMenu)
        , m_advaceImageProcessing(w->m_advaceImageProcessing)
        , m_waitingDialog(w->m_waitingDialog)
        , m_saveimageas(w->m_saveimageas)
        , m_scanDelay(w->m_scanDelay)
    {
    }

    // The private slots, as their actions and signals run them.
    void clickPage(QListWidgetItem *item) { window->on_listWidget_itemClicked(item); }
    // A direct call, so the slot's own code has finished when this returns, without an event loop.
    void on_transfer_left_triggered() { window->on_transfer_left_triggered(); }
    void on_transfer_right_triggered() { window->on_transfer_right_triggered(); }
    void mImagemagick(int angle) { window->mImagemagick(angle); }
    void getselectedRect(QRect rect, int option) { window->getselectedRect(rect, option); }
    void on_undo_triggered() { window->on_undo_triggered(); }
    void on_redo_triggered() { window->on_redo_triggered(); }
    void on_save_triggered() { window->on_save_triggered(); }
    void on_action_merge_lr_triggered() { window->on_action_merge_lr_triggered(); }
    void on_action_split_tb_triggered() { window->on_action_split_tb_triggered(); }
    void on_action_merge_tb_triggered() { window->on_action_merge_tb_triggered(); }
    void on_correct_triggered() { window->on_correct_triggered(); }
    void on_brightness_set_triggered() { window->on_brightness_set_triggered(); }
    void on_gamma_triggered() { window->on_gamma_triggered(); }

    TessaroMainwindow *window;
    int &mCurrentItem;
    QString &itemname;
    QString &mCurrentfile;
    QString &m_resolution_img;
    QString &m_imageinfo;
    // A reference to the pointer, not a copy of it: if the window sets the pointer later, the test
    // sees the new value.
    Ui::TessaroMainwindow *&ui;
    bool &mSplitImage;
    about *&mAbout;
    QAction *&pScan;
    SetParam *&setparam;
    SelectFromatOutput *&m_output;
    CScanThread *&m_scanThread;
    CSaveImageThread *&m_saveImageThread;
    ScanProgress *&m_scanProgress;
    PictureBox *&picturebox;
    MyScrollArea *&m_scrollArea;
    imagemagick *&mImgmagick;
    ProgressDialog *&m_progressdlg;
    // Not to be confused with mCurrentItem above, which is an int; this one points to a list item.
    QListWidgetItem *&m_currentItem;
    QString &mCurdevname;
    QString &mCurdevice;
    QMenu *&m_popMenu;
    AdvanceImageProcessing *&m_advaceImageProcessing;
    WaitingDialog *&m_waitingDialog;
    QAction *&m_saveimageas;
    scanDelay *&m_scanDelay;
};

#endif
