// The main window as built: its menus and toolbars, which actions start
// enabled, the settings dialog it opens, and a worker signal that reaches it
// across threads.
#include "csaveimagethread.h"
#include "cscanthread.h"
#include "modalanswerer.h"
#include "myscrollarea.h"
#include "sanesandbox.h"
#include "selectfromatoutput.h"
#include "setparam.h"
#include "tessaroglobals.h"
#include "ui_tessaromainwindow.h"
#include "mainwindowaccess.h"

#include <QDockWidget>
#include <QMenuBar>
#include <QTabWidget>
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

private:
    QScopedPointer<SaneSandbox> m_sandbox;
    TessaroMainwindow *m_window = nullptr;
    QScopedPointer<TessaroMainwindow::TestAccess> in;
};

void TestMainWindow::initTestCase()
{
    Q_INIT_RESOURCE(picture);
    m_sandbox.reset(new SaneSandbox({}));
    m_window = new TessaroMainwindow;
    in.reset(new TessaroMainwindow::TestAccess(m_window));
    m_window->show();
}

void TestMainWindow::cleanupTestCase()
{
    // Closing stops the three workers.
    ModalAnswerer answerer;
    answerer.press("Yes");
    m_window->close();
    QVERIFY(in->m_scanThread->isFinished());
    QVERIFY(in->m_saveImageThread->isFinished());
    QVERIFY(in->m_output->isFinished());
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
    Ui::TessaroMainwindow *ui = in->ui;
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
    Ui::TessaroMainwindow *ui = in->ui;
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
    QCOMPARE(entries(in->m_popMenu->actions()), QStringList({"|", "删除图片", "清空图片", "导出图片"}));
    QStringList tips;
    for (QAction *a : in->m_popMenu->actions())
        if (!a->isSeparator())
            tips << a->toolTip();
    QCOMPARE(tips, QStringList({"删除选中图片", "删除列表中的所有图片", "导出选中图片"}));
}

void TestMainWindow::preferencesOpenSettings()
{
    SetParam *settings = m_window->getsetparam();
    QVERIFY(!settings->isVisible());
    in->ui->menu_file->actions().at(1)->trigger();
    QVERIFY(settings->isVisible());
    auto *tabs = settings->findChild<QTabWidget *>();
    QVERIFY(tabs);
    QCOMPARE(tabs->count(), 5);
    settings->hide();
    in->ui->setting->trigger();
    QVERIFY(settings->isVisible());
    settings->hide();
}

void TestMainWindow::handTool()
{
    Ui::TessaroMainwindow *ui = in->ui;
    ui->action_2->setChecked(true);
    QCOMPARE(in->m_scrollArea->cursor().shape(), Qt::OpenHandCursor);
    QVERIFY(in->m_scrollArea->mouseMoveEnabled());
    ui->action_2->setChecked(false);
    QCOMPARE(in->m_scrollArea->cursor().shape(), Qt::ArrowCursor);
    QVERIFY(!in->m_scrollArea->mouseMoveEnabled());
}

void TestMainWindow::deviceNameCrossesThreads()
{
    // The sender's buffer is gone before the queued slot runs: the window
    // must still get the name.
    QThread *worker = QThread::create([this] {
        QByteArray name("fakescan:docscan");
        emit in->m_scanThread->mcurrentdeviceinfo(name, "DemoScan 100");
        name.fill('x');
    });
    worker->start();
    worker->wait();
    delete worker;
    QCOMPARE(in->mCurdevname, QString());
    QTRY_COMPARE(in->mCurdevname, QString("fakescan:docscan"));
    QCOMPARE(in->mCurdevice, QString("DemoScan 100"));
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
