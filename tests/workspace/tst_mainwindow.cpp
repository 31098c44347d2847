// The main window as built: its menus and toolbars, which actions start
// enabled, the settings dialog it opens, and a worker signal that reaches it
// across threads.
#include "advanceimageprocessing.h"
#include "csaveimagethread.h"
#include "cscanthread.h"
#include "imagemagick.h"
#include "modalanswerer.h"
#include "myscrollarea.h"
#include "sanesandbox.h"
#include "scanstate.h"
#include "selectfromatoutput.h"
#include "setparam.h"
#include "tessaroglobals.h"
#include "tessaromainwindow.h"
#include "ui_tessaromainwindow.h"

#include <QDockWidget>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolBar>
#include <QtTest>

namespace {

QStringList entries(const QList<QAction *> &actions)
{
    QStringList names;
    for (QAction *a : actions)
        names << (a->isSeparator() ? QString("|") : a->objectName().isEmpty() ? a->text() : a->objectName());
    return names;
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void actionsAtStart();
    void menusAndToolbars();
    void contextMenu();
    void preferencesOpenSettings();
    void handTool();
    void deviceNameCrossesThreads();
    void adjustmentJoinsTheUndoList();
    void deskewOpensOnTheShownPage();

private:
    QScopedPointer<SaneSandbox> m_sandbox;
    TessaroMainwindow *m_window = nullptr;
};

void TestMainWindow::initTestCase()
{
    Q_INIT_RESOURCE(picture);
    m_sandbox.reset(new SaneSandbox({}));
    m_window = new TessaroMainwindow;
    m_window->show();
}

void TestMainWindow::cleanupTestCase()
{
    // Closing stops the three workers.
    ModalAnswerer answerer;
    answerer.press("Yes");
    m_window->close();
    QVERIFY(m_window->m_scanThread->isFinished());
    QVERIFY(m_window->m_saveImageThread->isFinished());
    QVERIFY(m_window->m_output->isFinished());
    // The window is not deleted: like the program, it owns parentless
    // dialogs and threads that live until the process ends.
}

void TestMainWindow::actionsAtStart()
{
    const QStringList disabled = {"zoom_in", "transfer_left", "transfer_right", "brightness_set", "contrast_set",
                                  "action_merge_lr", "action_merge_tb", "action_split_lr", "action_split_tb",
                                  "gamma", "sharpen", "hot_pixel", "ripewight", "action_cut", "correct",
                                  "clearblackline", "save", "undo", "redo"};
    const QStringList enabled = {"scan_action", "setting", "action", "about", "action_2", "autosize",
                                 "zoomout", "zoomin", "help"};
    Ui::TessaroMainwindow *ui = m_window->ui;
    QCOMPARE(disabled.size() + enabled.size(), 28);
    for (const QString &name : disabled) {
        auto *a = m_window->findChild<QAction *>(name);
        QVERIFY2(a && !a->isEnabled(), qPrintable(name));
    }
    for (const QString &name : enabled) {
        auto *a = m_window->findChild<QAction *>(name);
        QVERIFY2(a && a->isEnabled(), qPrintable(name));
    }
    for (QAction *a : ui->menu_file->actions())
        QVERIFY(a->isEnabled());
    // Only the hand tool is checkable; save has its shortcut.
    for (const QString &name : disabled + enabled)
        QCOMPARE(m_window->findChild<QAction *>(name)->isCheckable(), name == "action_2");
    QCOMPARE(ui->save->shortcut(), QKeySequence("Ctrl+S"));
    QCOMPARE(m_window->windowTitle(), QString("扫描处理软件"));
    QCOMPARE(m_file_path, m_sandbox->home() + "/scan-image/");
}

void TestMainWindow::menusAndToolbars()
{
    Ui::TessaroMainwindow *ui = m_window->ui;
    QStringList titles;
    for (QAction *a : ui->menuBar->actions())
        titles << a->text();
    QCOMPARE(titles, QStringList({"文件", "编辑", "视图", "帮助"}));

    struct Row
    {
        QList<QAction *> actions;
        QStringList expected;
    };
    const QList<Row> table = {
        {ui->menu_file->actions(), {"扫描", "首选项", "退出"}},
        {ui->menu_edit->actions(),
         {"brightness_set", "contrast_set", "gamma", "sharpen", "hot_pixel", "action_split_tb", "action_split_lr",
          "action_merge_lr", "action_merge_tb", "transfer_left", "transfer_right", "action_cut", "ripewight",
          "clearblackline", "correct", "|", "undo", "redo"}},
        {ui->menu_view->actions(), {"action_2", "zoomout", "zoomin", "autosize"}},
        {ui->menu_help->actions(), {"about"}},
        {ui->toolBar->actions(), {"setting", "scan_action", "action_2", "zoomout", "zoomin", "autosize", "|"}},
        {ui->view_edit->actions(),
         {"save", "undo", "redo", "brightness_set", "contrast_set", "gamma", "sharpen", "hot_pixel",
          "action_split_lr", "action_split_tb", "action_merge_lr", "action_merge_tb", "transfer_left",
          "transfer_right", "action_cut", "ripewight", "clearblackline", "correct"}},
    };
    for (const Row &row : table)
        QCOMPARE(entries(row.actions), row.expected);

    QCOMPARE(ui->toolBar->windowTitle(), QString("设置栏"));
    QCOMPARE(ui->view_edit->windowTitle(), QString("视图栏"));
    QVERIFY(!ui->toolBar->isMovable());
    QCOMPARE(ui->toolBar->iconSize(), QSize(32, 32));
    QCOMPARE(ui->dockWidget->windowTitle(), QString("预览"));
    QCOMPARE(ui->dockWidget->features(), QDockWidget::NoDockWidgetFeatures);
    QCOMPARE(m_window->dockWidgetArea(ui->dockWidget), Qt::LeftDockWidgetArea);
    QCOMPARE(ui->zoomout->text(), QString("放大"));
    QCOMPARE(ui->zoomin->text(), QString("缩小"));
    QVERIFY(!ui->scan_action->icon().pixmap(32, 32).isNull());
}

void TestMainWindow::contextMenu()
{
    QCOMPARE(entries(m_window->m_popMenu->actions()), QStringList({"|", "删除图片", "清空图片", "导出图片"}));
    QStringList tips;
    for (QAction *a : m_window->m_popMenu->actions())
        if (!a->isSeparator())
            tips << a->toolTip();
    QCOMPARE(tips, QStringList({"删除选中图片", "删除列表中的所有图片", "导出选中图片"}));
}

void TestMainWindow::preferencesOpenSettings()
{
    SetParam *settings = m_window->getsetparam();
    QVERIFY(!settings->isVisible());
    m_window->ui->menu_file->actions().at(1)->trigger();
    QVERIFY(settings->isVisible());
    auto *tabs = settings->findChild<QTabWidget *>();
    QVERIFY(tabs);
    QCOMPARE(tabs->count(), 5);
    settings->hide();
    m_window->ui->setting->trigger();
    QVERIFY(settings->isVisible());
    settings->hide();
}

void TestMainWindow::handTool()
{
    Ui::TessaroMainwindow *ui = m_window->ui;
    ui->action_2->setChecked(true);
    QCOMPARE(m_window->m_scrollArea->cursor().shape(), Qt::OpenHandCursor);
    QVERIFY(m_window->m_scrollArea->mouseMoveEnabled());
    ui->action_2->setChecked(false);
    QCOMPARE(m_window->m_scrollArea->cursor().shape(), Qt::ArrowCursor);
    QVERIFY(!m_window->m_scrollArea->mouseMoveEnabled());
}

void TestMainWindow::deviceNameCrossesThreads()
{
    // The sender's buffer is gone before the queued slot runs: the window
    // must still get the name.
    QThread *worker = QThread::create([this] {
        QByteArray name("fakescan:docscan");
        emit m_window->m_scanThread->mcurrentdeviceinfo(name, "DemoScan 100");
        name.fill('x');
    });
    worker->start();
    worker->wait();
    delete worker;
    QCOMPARE(m_window->mCurdevname, QString());
    QTRY_COMPARE(m_window->mCurdevname, QString("fakescan:docscan"));
    QCOMPARE(m_window->mCurdevice, QString("DemoScan 100"));
}

void TestMainWindow::adjustmentJoinsTheUndoList()
{
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    QImage page(40, 30, QImage::Format_RGB888);
    page.fill(QColor(100, 100, 100));
    const QString pageFile = home.filePath("00001.bmp");
    QVERIFY(page.save(pageFile));
    m_window->mCurrentfile = pageFile;
    m_window->itemname = pageFile;
    undolist.clear();
    redolist.clear();

    AdvanceImageProcessing *dialog = m_window->m_advaceImageProcessing;
    m_window->on_gamma_triggered();
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->findChild<QTabWidget *>("tabWidget")->currentIndex(), int(GAMMA));
    dialog->findChild<QScrollBar *>("gamma_slider")->setValue(200);
    dialog->findChild<QPushButton *>("saveImage")->click();
    QVERIFY(!dialog->isVisible());

    const QString copy = home.filePath(".tessaro_cache/cache_0.bmp");
    QCOMPARE(m_window->itemname, copy);
    QCOMPARE(undolist, QStringList{pageFile});
    QCOMPARE(redolist, QStringList{copy});
    QVERIFY(m_window->ui->undo->isEnabled());
    QVERIFY(m_window->ui->save->isEnabled());
    QVERIFY(!m_window->ui->redo->isEnabled());
    QVERIFY(!m_window->ui->action_split_lr->isEnabled());
    QCOMPARE(QImage(copy).pixelColor(5, 5), QColor(39, 39, 39));

    // Undo shows the page again; redo the adjusted copy.
    m_window->on_undo_triggered();
    QCOMPARE(m_window->itemname, pageFile);
    QVERIFY(m_window->ui->redo->isEnabled());
    m_window->on_redo_triggered();
    QCOMPARE(m_window->itemname, copy);

    // An unreadable page: a notice, no dialog, the lists as they were.
    m_window->itemname = home.filePath("gone.bmp");
    {
        ModalAnswerer answerer;
        answerer.press("OK");
        m_window->on_brightness_set_triggered();
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen().at(0).title, QString("提示"));
    }
    QVERIFY(!dialog->isVisible());
    QCOMPARE(undolist, QStringList{pageFile});
    QCOMPARE(redolist, QStringList{copy});
    undolist.clear();
    redolist.clear();
}

void TestMainWindow::deskewOpensOnTheShownPage()
{
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    undolist.clear();
    redolist.clear();
    QImage page(2000, 1000, QImage::Format_RGB888);
    page.fill(Qt::black);
    const QString pageFile = home.filePath("00001.png");
    QVERIFY(page.save(pageFile));
    imagemagick *window = m_window->mImgmagick;

    // No page file: nothing opens.
    m_window->itemname = home.filePath("gone.png");
    m_window->on_correct_triggered();
    QVERIFY(!window->isVisible());

    m_window->itemname = pageFile;
    m_window->ui->action_2->setChecked(true);
    window->findChild<QSlider *>("horizontalSlider")->setValue(17);
    m_window->on_correct_triggered();
    QVERIFY(window->isVisible());
    QVERIFY(!m_window->ui->action_2->isChecked());
    QCOMPARE(window->getrotate(), 0);
    QCOMPARE(window->findChild<QLabel *>("label")->geometry(), QRect(20, 140, 400, 200));
    window->findChild<QPushButton *>("cancel")->click();
    QVERIFY(!window->isVisible());
    QVERIFY(undolist.isEmpty());

    // OK turns the page by the angle into a working copy; undo restores it.
    m_window->mCurrentfile = pageFile;
    m_window->on_correct_triggered();
    window->findChild<QSlider *>("horizontalSlider")->setValue(-12);
    window->findChild<QPushButton *>("sure")->click();
    QVERIFY(!window->isVisible());
    const QString copy = home.filePath(".tessaro_cache/cache_0.bmp");
    QCOMPARE(m_window->itemname, copy);
    QCOMPARE(undolist, QStringList{pageFile});
    QVERIFY(QImage(copy).height() > 1000); // the turned page needs a taller canvas
    m_window->on_undo_triggered();
    QCOMPARE(m_window->itemname, pageFile);
    undolist.clear();
    redolist.clear();
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
