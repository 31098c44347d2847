// The main window as built: its actions, menus and toolbars, the settings
// dialog it opens, what its connections carry, and a worker signal that
// reaches it across threads.
#include "about.h"
#include "advanceimageprocessing.h"
#include "csaveimagethread.h"
#include "cscanthread.h"
#include "imagemagick.h"
#include "mainwindowaccess.h"
#include "modalanswerer.h"
#include "myscrollarea.h"
#include "picturebox.h"
#include "progressdialog.h"
#include "qmylistwidget.h"
#include "sanesandbox.h"
#include "scandelay.h"
#include "scanstate.h"
#include "selectfromatoutput.h"
#include "setparam.h"
#include "tessaroglobals.h"
#include "ui_tessaromainwindow.h"
#include "waitingdialog.h"

#include <QDockWidget>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolBar>
#include <QtTest>

#include <functional>

#include <sane/sane.h>

// Builds one real main window and checks both its make-up and what its signals bring about.
// initTestCase() sets up the sandbox and the window, and the later functions reach its private
// members through a TestAccess object. Because they share that window and the global undolist and
// redolist, a function that edits pages sets its own HOME and clears the lists. The connection
// checks are table driven: a row carries one closure that acts and one that reports the result as
// text, and a single function runs them. cleanupTestCase() closes the window and checks that its
// threads have ended.
struct PictureBox::TestAccess
{
    // Whether the view was told that the window changed size.
    static bool &maxWindows(PictureBox *box) { return box->m_Maxwindows; }
};

// One row of the connection table: what to do, and what to look at.
using Step = std::function<void()>;
using Probe = std::function<QString()>;
// QTest keeps table values by metatype; declaring both closure types lets connections_data() put
// them into rows and QFETCH take them out again.
Q_DECLARE_METATYPE(Step)
Q_DECLARE_METATYPE(Probe)

namespace {

// QIcon has no equality operator, so both icons are rendered at one size and compared as images.
// The common pixel format matters because QImage equality takes the format into account.
QImage iconImage(const QIcon &icon)
{
    return icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Gives one word per action in list order: "|" for a separator, else the object name, else the
// text. Comparing the result therefore checks the order of a menu as well as its content.
QStringList entries(const QList<QAction *> &actions)
{
    QStringList names;
    for (QAction *a : actions)
        names << (a->isSeparator() ? QString("|") : a->objectName().isEmpty() ? a->text() : a->objectName());
    return names;
}

} // namespace

// QTest runs the private slots in the order of their declaration, and some rely on it: the enabled
// states in formActions() and the empty device name in deviceNameCrossesThreads() hold only while
// nothing before them has changed the window.
class TestMainWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    // QTest calls a function with the ending _data first and then runs its partner once for each
    // row.
    void formActions_data();
    void formActions();
    void menusAndToolbars();
    void contextMenu();
    void preferencesOpenSettings();
    void handTool();
    void deviceNameCrossesThreads();
    void connections_data();
    void connections();
    void adjustmentJoinsTheUndoList();
    void deskewOpensOnTheShownPage();

private:
    // The name must be the object name of a label in the progress dialog, since the result of
    // findChild() is used without a null test.
    QString progressLabel(const char *name) const
    {
        return in->m_progressdlg->findChild<QLabel *>(QLatin1String(name))->text();
    }
    // Reports the size itself when the picture does not fill the viewport, so that a failed
    // comparison shows how far off it was.
    QString viewSize() const
    {
        const QSize box = in->picturebox->size();
        return box == in->m_scrollArea->viewport()->size() ? QString("fills the view")
                                                           : QString("%1x%2").arg(box.width()).arg(box.height());
    }
    // Shows a 400 x 200 page fitted to the view and notes its size.
    void showFittedPage()
    {
        QImage page(400, 200, QImage::Format_RGB32);
        page.fill(Qt::darkGreen);
        in->picturebox->setImage(page);
        in->picturebox->setautosize();
        // The fit scale is taken when the page is painted.
        in->picturebox->repaint();
        // repaint() paints before it returns, whereas update() would leave that to the event loop,
        // so the size noted here already has the fit applied.
        m_before = in->picturebox->size();
    }
    // Judges by width alone. "same" is what an action with no effect on the zoom would give.
    QString comparedToBefore() const
    {
        const QSize now = in->picturebox->size();
        return now.width() > m_before.width() ? "larger" : now.width() < m_before.width() ? "smaller" : "same";
    }

    // Declared first and so destroyed last, after the access object below.
    QScopedPointer<SaneSandbox> m_sandbox;
    TessaroMainwindow *m_window = nullptr;
    QScopedPointer<TessaroMainwindow::TestAccess> in;
    // Set by showFittedPage(); comparedToBefore() has a meaning only after that call.
    QSize m_before;
    // What a step saw that its probe reports.
    QString m_lastBox;
};

void TestMainWindow::initTestCase()
{
    // Registers the compiled-in pictures by hand, which Qt needs when a resource comes from a
    // static library. formActions() loads its expected icons from resource paths.
    Q_INIT_RESOURCE(picture);
    // Comes before sane_init() and the window so that both start inside the sandbox;
    // menusAndToolbars() expects m_file_path to lie under its home.
    m_sandbox.reset(new SaneSandbox({}));
    // SANE wants this call before any other of its functions. Both arguments may be null: no
    // version is asked for and no password callback is given.
    sane_init(nullptr, nullptr);
    m_window = new TessaroMainwindow;
    in.reset(new TessaroMainwindow::TestAccess(m_window));
    m_window->show();
}

void TestMainWindow::cleanupTestCase()
{
    // Closing stops the three workers.
    ModalAnswerer answerer;
    // The answer is arranged before close(), because a modal question would hold that call until a
    // button is pressed.
    answerer.press("Yes");
    m_window->close();
    // isFinished() is false for a thread that never ran, so this shows that the thread was started
    // as well as ended. Nothing waits here: the threads must be done when close() returns.
    QVERIFY(in->m_scanThread->isFinished());
    QVERIFY(in->m_saveImageThread->isFinished());
    QVERIFY(in->m_output->isFinished());
    // The window is not deleted: like the program, it owns parentless
    // dialogs and threads that live until the process ends.
}

// The row name is also the object name by which formActions() finds the action, so renaming a row
// changes what is tested.
void TestMainWindow::formActions_data()
{
    QTest::addColumn<QString>("icon"); // file in the bundle; empty: none
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("tip");
    QTest::addColumn<bool>("enabled"); // at start

    // Without a tooltip of its own an action shows its text.
    QTest::newRow("scan_action") << "tessaro_scan.png" << "扫描" << "扫描" << true;
    QTest::newRow("setting") << "tessaro-setting.png" << "设定" << "设定" << true;
    // Not the same action as zoomin further down, although both show the same text: this one has
    // no icon and starts disabled.
    QTest::newRow("zoom_in") << "" << "缩小" << "缩小" << false;
    // The rows with false are expected to be off in a window that has not been given a page yet.
    QTest::newRow("transfer_left") << "tessaro_leftrotate.png" << "左旋" << "左旋" << false;
    QTest::newRow("transfer_right") << "tessaro_rightrotate.png" << "右旋" << "右旋" << false;
    QTest::newRow("action") << "" << "红黑处理" << "红黑处理" << true;
    QTest::newRow("about") << "" << "关于" << "关于" << true;
    QTest::newRow("ripewight") << "tessaro_wipe.png" << "抹白" << "抹白" << false;
    QTest::newRow("clearblackline") << "tessaro_rewipe.png" << "去黑边" << "去黑边" << false;
    QTest::newRow("correct") << "tessaro_drag.png" << "纠偏" << "纠偏" << false;
    QTest::newRow("action_2") << "hand.png" << "拖拽" << "拖拽" << true;
    QTest::newRow("autosize") << "tessaro_autozoom.png" << "自适应" << "自适应窗口" << true;
    QTest::newRow("zoomout") << "tessaro_zoomout.png" << "放大" << "放大" << true;
    QTest::newRow("zoomin") << "tessaro_zoomin.png" << "缩小" << "缩小" << true;
    QTest::newRow("undo") << "tessaro_undo.png" << "撤销" << "撤销" << false;
    QTest::newRow("redo") << "tessaro_redo.png" << "恢复" << "恢复" << false;
    // Text and tooltip differ here, as they do for autosize, sharpen and gamma; these rows tell
    // the two properties apart.
    QTest::newRow("save") << "tessaro_save.png" << "保存(S)" << "保存" << false;
    QTest::newRow("brightness_set") << "tessaro_brightness.png" << "亮度" << "亮度" << false;
    QTest::newRow("contrast_set") << "tessaro_contrast.png" << "对比度" << "对比度" << false;
    QTest::newRow("help") << "" << "帮助" << "帮助" << true;
    QTest::newRow("action_cut") << "tessaro_cut.png" << "裁剪" << "裁剪" << false;
    QTest::newRow("sharpen") << "mohu.png" << "锐化" << "模糊锐化" << false;
    QTest::newRow("gamma") << "gamma.png" << "Gamma" << "色调调整" << false;
    QTest::newRow("hot_pixel") << "zaodian.png" << "噪点优化" << "噪点优化" << false;
    QTest::newRow("action_split_tb") << "chaifen_tb.png" << "水平拆分" << "水平拆分" << false;
    QTest::newRow("action_split_lr") << "chaifen_lr.png" << "垂直拆分" << "垂直拆分" << false;
    QTest::newRow("action_merge_lr") << "merge_lr.png" << "左右合并" << "左右合并" << false;
    QTest::newRow("action_merge_tb") << "merge_tb.png" << "上下合并" << "上下合并" << false;
}

void TestMainWindow::formActions()
{
    QFETCH(QString, icon);
    QFETCH(QString, text);
    QFETCH(QString, tip);
    QFETCH(bool, enabled);
    const QString name = QString::fromLatin1(QTest::currentDataTag());
    // The search goes through the whole tree of children, and the check below leaves the function
    // before a null action could be used.
    auto *action = m_window->findChild<QAction *>(name);
    QVERIFY(action);
    QCOMPARE(action->text(), text);
    QCOMPARE(action->toolTip(), tip);
    // Holds for the untouched window only; adjustmentJoinsTheUndoList(), for one, switches undo
    // and save on.
    QCOMPARE(action->isEnabled(), enabled);
    // Only the hand tool is checkable.
    QCOMPARE(action->isCheckable(), name == "action_2");
    if (icon.isEmpty()) {
        QVERIFY(action->icon().isNull());
    } else {
        const QIcon expected(":/tessaro/picture/tessaro/" + icon);
        // Guards against a misspelt file name: two icons that failed to load would both render
        // empty and compare equal.
        QVERIFY(!expected.isNull());
        QCOMPARE(iconImage(action->icon()), iconImage(expected));
    }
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
    // The file menu is listed by text because its actions have no object names. The two split
    // actions stand in opposite order in menu_edit and view_edit, so one list cannot serve for
    // both.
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
    // QCOMPARE leaves the function on a mismatch, so the first wrong list ends the check and later
    // rows are not looked at.
    for (const Row &row : table)
        QCOMPARE(entries(row.actions), row.expected);

    QCOMPARE(ui->toolBar->windowTitle(), QString("设置栏"));
    QCOMPARE(ui->view_edit->windowTitle(), QString("视图栏"));
    QVERIFY(!ui->toolBar->isMovable());
    QCOMPARE(ui->toolBar->iconSize(), QSize(32, 32));
    QCOMPARE(ui->dockWidget->windowTitle(), QString("预览"));
    // With no features set the user can neither close, move nor float the preview.
    QCOMPARE(ui->dockWidget->features(), QDockWidget::NoDockWidgetFeatures);
    QCOMPARE(m_window->dockWidgetArea(ui->dockWidget), Qt::LeftDockWidgetArea);
    for (QAction *a : ui->menu_file->actions())
        QVERIFY(a->isEnabled());
    QCOMPARE(ui->save->shortcut(), QKeySequence("Ctrl+S"));
    QCOMPARE(m_window->windowTitle(), QString("扫描处理软件"));
    QCOMPARE(m_file_path, m_sandbox->home() + "/scan-image/");
}

void TestMainWindow::contextMenu()
{
    QCOMPARE(entries(in->m_popMenu->actions()), QStringList({"|", "删除图片", "清空图片", "导出图片"}));
    QStringList tips;
    // Separators are left out, so the four entries above give three tips.
    for (QAction *a : in->m_popMenu->actions())
        if (!a->isSeparator())
            tips << a->toolTip();
    QCOMPARE(tips, QStringList({"删除选中图片", "删除列表中的所有图片", "导出选中图片"}));
}

void TestMainWindow::preferencesOpenSettings()
{
    SetParam *settings = m_window->getsetparam();
    QVERIFY(!settings->isVisible());
    // Taken by position, as the action has no object name: index 1 is the second entry of the file
    // menu that menusAndToolbars() lists.
    in->ui->menu_file->actions().at(1)->trigger();
    // Can be asked straight after trigger() only because the dialog opens without blocking; a
    // modal exec() would not have returned yet.
    QVERIFY(settings->isVisible());
    auto *tabs = settings->findChild<QTabWidget *>();
    QVERIFY(tabs);
    QCOMPARE(tabs->count(), 5);
    // Hidden again so that the toolbar action has to open the dialog by itself.
    settings->hide();
    in->ui->setting->trigger();
    QVERIFY(settings->isVisible());
    settings->hide();
}

void TestMainWindow::handTool()
{
    Ui::TessaroMainwindow *ui = in->ui;
    // setChecked() emits toggled() but not triggered(), so the window has to follow the checked
    // state rather than a click. That also covers code that unticks the tool, as
    // on_correct_triggered() does.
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
        // Emitted from a thread other than the window's, the signal is queued and its arguments
        // are copied. For a bare char pointer that copy would be the address alone, not the text.
        QByteArray name("fakescan:docscan");
        emit in->m_scanThread->mcurrentdeviceinfo(name, "DemoScan 100");
        // Overwrites the buffer before the slot can run: a name kept as an address would now read
        // as a row of x.
        name.fill('x');
    });
    worker->start();
    // Blocks this thread without serving its events, so the queued call is still pending and the
    // name must be empty below. QTRY_COMPARE then runs the event loop that delivers it.
    worker->wait();
    delete worker;
    QCOMPARE(in->mCurdevname, QString());
    QTRY_COMPARE(in->mCurdevname, QString("fakescan:docscan"));
    QCOMPARE(in->mCurdevice, QString("DemoScan 100"));
}

// Building the table performs no step; the closures run later in connections(), so they take the
// loop's local values by copy.
void TestMainWindow::connections_data()
{
    QTest::addColumn<Step>("step");
    QTest::addColumn<Probe>("probe");
    QTest::addColumn<QString>("expected");

    // The progress of both workers reaches the shared progress dialog.
    struct Source
    {
        const char *name;
        // The workers are of different classes; a plain QObject is enough to invoke a signal by
        // name.
        std::function<QObject *()> sender;
    };
    const Source sources[] = {{"scan", [this] { return static_cast<QObject *>(in->m_scanThread); }},
                              {"export", [this] { return static_cast<QObject *>(in->m_output); }}};
    for (const Source &source : sources) {
        const QString tag = QString::fromLatin1(source.name);
        // Emits through the meta-object by name, in this thread and at once. The sender is copied
        // into the closure because the sources array is gone when the row runs. A false return for
        // an unknown signal is not looked at: the label would keep its old text and the row would
        // fail.
        auto emitOn = [sender = source.sender](const char *signal, auto... args) {
            QMetaObject::invokeMethod(sender(), signal, Qt::DirectConnection, args...);
        };
        // Each worker gets its own number, so text left by one cannot satisfy the other: the
        // labels must read 3/0 and then 4/0.
        const int index = tag == "scan" ? 3 : 4;
        QTest::addRow("%s progress index", source.name)
            << Step([=] { emitOn("progress_convert_index", Q_ARG(int, index)); })
            << Probe([this] { return progressLabel("progressLabel"); }) << QString("%1/0").arg(index);
        QTest::addRow("%s progress title", source.name)
            << Step([=] { emitOn("progress_convert_opt", Q_ARG(QString, tag + " 标题")); })
            << Probe([this] { return progressLabel("titleName"); }) << tag + " 标题";
        QTest::addRow("%s progress file", source.name)
            << Step([=] { emitOn("progress_convert_imagename", Q_ARG(QString, tag + ".jpg")); })
            << Probe([this] { return progressLabel("filename"); }) << tag + ".jpg";
        // The signal counts in microseconds: 3 x 5000000 must be shown as 15 seconds, 4 x 5000000
        // as 20.
        QTest::addRow("%s remaining time", source.name)
            << Step([=] { emitOn("progress_convert_remaintime", Q_ARG(int, index * 5000000)); })
            << Probe([this] { return progressLabel("remain_time"); }) << QString("  大约  %1 秒").arg(index * 5);
        QTest::addRow("%s progress end", source.name) << Step([=, this] {
            // Moved off zero first, otherwise a bar that was never reset would pass. The probe
            // joins bar and label, so both have to be reset.
            in->m_progressdlg->setValue(2);
            emitOn("progress_convert_show", Q_ARG(bool, false), Q_ARG(int, 0));
        }) << Probe([this] {
            return QString::number(in->m_progressdlg->findChild<QProgressBar *>()->value()) + " " +
                   progressLabel("remain_time");
        }) << "0 正在计算...";
    }

    // Cancelling in the dialog reaches both workers; their flag is their own.
    QTest::newRow("cancel reaches the acquisition thread") << Step([this] {
        // disconnect() returns true only if this very connection existed, which proves the wiring
        // without emitting anything or reading the worker's flag.
        m_lastBox = QObject::disconnect(in->m_progressdlg, &ProgressDialog::convert_cancled, in->m_scanThread,
                                        &CScanThread::cancel_convert) ? "wired" : "missing";
        // Puts back what the test took away. If there was nothing to take away, the row has
        // already noted "missing" and fails all the same.
        connect(in->m_progressdlg, &ProgressDialog::convert_cancled, in->m_scanThread, &CScanThread::cancel_convert);
    }) << Probe([this] { return m_lastBox; }) << "wired";
    QTest::newRow("cancel reaches the export worker") << Step([this] {
        m_lastBox = QObject::disconnect(in->m_progressdlg, &ProgressDialog::convert_cancled, in->m_output,
                                        &SelectFromatOutput::cancel_convert) ? "wired" : "missing";
        connect(in->m_progressdlg, &ProgressDialog::convert_cancled, in->m_output, &SelectFromatOutput::cancel_convert);
    }) << Probe([this] { return m_lastBox; }) << "wired";

    QTest::newRow("busy note shown") << Step([this] { emit in->ui->listWidget->isbusiness(true); })
                                     << Probe([this] { return QString::number(in->m_waitingDialog->isVisible()); })
                                     << "1";
    // Proves something only after the row above has shown the note; run alone, it would find the
    // dialog hidden anyway.
    QTest::newRow("busy note hidden") << Step([this] { emit in->ui->listWidget->isbusiness(false); })
                                      << Probe([this] { return QString::number(in->m_waitingDialog->isVisible()); })
                                      << "0";

    // The end of a countdown runs the job start, which finds no scanner.
    QTest::newRow("countdown starts a job") << Step([this] {
        // Must exist before the emit, which does not return until the message box is closed. If no
        // box came, the text stays empty and the row fails.
        ModalAnswerer answerer;
        answerer.press("OK");
        emit in->m_scanDelay->start_delayScan();
        m_lastBox = answerer.seen().isEmpty() ? QString() : answerer.seen().at(0).text;
    }) << Probe([this] { return m_lastBox; }) << "没有可用的扫描仪，请连接扫描仪！！！";

    // The names run against the usual sense: zoomout enlarges and zoomin shrinks, in line with
    // their texts in formActions_data().
    QTest::newRow("enlarge action") << Step([this] {
        showFittedPage();
        in->ui->zoomout->trigger();
    }) << Probe([this] { return comparedToBefore(); }) << "larger";
    QTest::newRow("shrink action") << Step([this] {
        showFittedPage();
        in->ui->zoomin->trigger();
    }) << Probe([this] { return comparedToBefore(); }) << "smaller";
    QTest::newRow("fit action") << Step([this] {
        showFittedPage();
        // Enlarged first because a fitted page already fills the view, and the row would pass even
        // if autosize did nothing.
        in->ui->zoomout->trigger();
        in->ui->autosize->trigger();
    }) << Probe([this] { return viewSize(); }) << "fills the view";

    QTest::newRow("about box") << Step([this] { in->ui->about->trigger(); })
                               << Probe([this] { return QString::number(in->mAbout->isVisible()); }) << "1";

    // The flag is cleared first, as showing the window may have set it. The new size differs from
    // the old one because a resize to the same size would send no event.
    QTest::newRow("resize") << Step([this] {
        PictureBox::TestAccess::maxWindows(in->picturebox) = false;
        m_window->resize(m_window->size() + QSize(40, 30));
    }) << Probe([this] { return QString::number(PictureBox::TestAccess::maxWindows(in->picturebox)); }) << "1";
}

void TestMainWindow::connections()
{
    QFETCH(Step, step);
    QFETCH(Probe, probe);
    QFETCH(QString, expected);
    step();
    // Polls the probe while events are served, so results of queued connections count too. The
    // probe may run many times and must not change anything.
    QTRY_COMPARE(probe(), expected);
}

void TestMainWindow::adjustmentJoinsTheUndoList()
{
    QTemporaryDir home;
    // The working copy is expected under this folder. A fresh home also means that numbering
    // starts at cache_0; the variable is not put back, so deskewOpensOnTheShownPage() sets its
    // own.
    qputenv("HOME", QFile::encodeName(home.path()));
    QImage page(40, 30, QImage::Format_RGB888);
    page.fill(QColor(100, 100, 100));
    const QString pageFile = home.filePath("00001.bmp");
    QVERIFY(page.save(pageFile));
    // Stands in for a click in the list. itemname names the state on show and moves on to the copy
    // once the adjustment is taken over.
    in->mCurrentfile = pageFile;
    in->itemname = pageFile;
    undolist.clear();
    redolist.clear();

    AdvanceImageProcessing *dialog = in->m_advaceImageProcessing;
    in->on_gamma_triggered();
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->findChild<QTabWidget *>("tabWidget")->currentIndex(), int(GAMMA));
    dialog->findChild<QScrollBar *>("gamma_slider")->setValue(200);
    dialog->findChild<QPushButton *>("saveImage")->click();
    QVERIFY(!dialog->isVisible());

    const QString copy = home.filePath(".tessaro_cache/cache_0.bmp");
    QCOMPARE(in->itemname, copy);
    QCOMPARE(undolist, QStringList{pageFile});
    // The last entry of redolist is the state on show, so a single entry means there is nothing to
    // redo; that is why redo is disabled below.
    QCOMPARE(redolist, QStringList{copy});
    QVERIFY(in->ui->undo->isEnabled());
    QVERIFY(in->ui->save->isEnabled());
    QVERIFY(!in->ui->redo->isEnabled());
    QVERIFY(!in->ui->action_split_lr->isEnabled());
    // Grey 100 turns into 39 because 255 x (100/255)² is 39.2: the slider's 200 acts as an
    // exponent of 2.
    QCOMPARE(QImage(copy).pixelColor(5, 5), QColor(39, 39, 39));

    // Undo shows the page again; redo the adjusted copy.
    in->on_undo_triggered();
    QCOMPARE(in->itemname, pageFile);
    QVERIFY(in->ui->redo->isEnabled());
    in->on_redo_triggered();
    QCOMPARE(in->itemname, copy);

    // An unreadable page: a notice, no dialog, the lists as they were.
    in->itemname = home.filePath("gone.bmp");
    {
        ModalAnswerer answerer;
        answerer.press("OK");
        in->on_brightness_set_triggered();
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen().at(0).title, QString("提示"));
    }
    QVERIFY(!dialog->isVisible());
    QCOMPARE(undolist, QStringList{pageFile});
    QCOMPARE(redolist, QStringList{copy});
    // Both lists are global and outlive this function and its temporary folder.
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
    imagemagick *window = in->mImgmagick;

    // No page file: nothing opens.
    in->itemname = home.filePath("gone.png");
    // No answerer is set up here, as a page that is gone must not raise a box either.
    in->on_correct_triggered();
    QVERIFY(!window->isVisible());

    in->itemname = pageFile;
    // The hand tool and the slider are put out of their resting state first, so that the checks
    // below show that opening resets both.
    in->ui->action_2->setChecked(true);
    window->findChild<QSlider *>("horizontalSlider")->setValue(17);
    in->on_correct_triggered();
    QVERIFY(window->isVisible());
    QVERIFY(!in->ui->action_2->isChecked());
    QCOMPARE(window->getrotate(), 0);
    // The 2000 x 1000 page is shown at a fifth of its size, 400 x 200, with its proportions kept.
    QCOMPARE(window->findChild<QLabel *>("label")->geometry(), QRect(20, 140, 400, 200));
    window->findChild<QPushButton *>("cancel")->click();
    QVERIFY(!window->isVisible());
    QVERIFY(undolist.isEmpty());

    // OK turns the page by the angle into a working copy; undo restores it.
    in->mCurrentfile = pageFile;
    // Opens the window a second time after a cancel, now to confirm an angle.
    in->on_correct_triggered();
    window->findChild<QSlider *>("horizontalSlider")->setValue(-12);
    window->findChild<QPushButton *>("sure")->click();
    QVERIFY(!window->isVisible());
    const QString copy = home.filePath(".tessaro_cache/cache_0.bmp");
    QCOMPARE(in->itemname, copy);
    QCOMPARE(undolist, QStringList{pageFile});
    // At 12 degrees the canvas grows to about 2000 x sin 12° + 1000 x cos 12° = 1394 rows. The
    // figure is the same for either direction, so the direction is not covered here.
    QVERIFY(QImage(copy).height() > 1000); // the turned page needs a taller canvas
    in->on_undo_triggered();
    QCOMPARE(in->itemname, pageFile);
    undolist.clear();
    redolist.clear();
}

// Supplies main() with the application object that widgets need. The class with Q_OBJECT is
// defined in this source file, so the moc output is included right after it.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
