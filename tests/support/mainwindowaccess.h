#ifndef MAINWINDOWACCESS_H
#define MAINWINDOWACCESS_H

#include "tessaromainwindow.h"
// Tests include "ui_tessaromainwindow.h" themselves to use the form.

// The main window's inside state, as the tests see it: each member is a live
// reference to the window's member of the same name.
struct TessaroMainwindow::TestAccess
{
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
        , m_progressdlg(w->m_progressdlg)
        , m_currentItem(w->m_currentItem)
        , mCurdevname(w->mCurdevname)
        , mCurdevice(w->mCurdevice)
        , m_popMenu(w->m_popMenu)
        , m_waitingDialog(w->m_waitingDialog)
        , m_scanDelay(w->m_scanDelay)
    {
    }

    // The private slot behind a click on a thumbnail.
    void clickPage(QListWidgetItem *item) { window->on_listWidget_itemClicked(item); }

    TessaroMainwindow *window;
    int &mCurrentItem;
    QString &itemname;
    QString &mCurrentfile;
    QString &m_resolution_img;
    QString &m_imageinfo;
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
    ProgressDialog *&m_progressdlg;
    QListWidgetItem *&m_currentItem;
    QString &mCurdevname;
    QString &mCurdevice;
    QMenu *&m_popMenu;
    WaitingDialog *&m_waitingDialog;
    scanDelay *&m_scanDelay;
};

#endif
