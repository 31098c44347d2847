// The page list against the catalogue: adding, selecting, deleting, clearing
// and reordering pages keeps labels, tooltips, files and ids in step. Each
// function runs in its own process (one main window per process).
#include "cataloguelock.h"
#include "csaveimagethread.h"
#include "cscanthread.h"
#include "diskwaits.h"
#include "mainwindowaccess.h"
#include "windowtest.h"
#include "modalanswerer.h"
#include "pagelabel.h"
#include "pagecatalogue.h"
#include "qmylistwidget.h"
#include "sanesandbox.h"
#include "selectfromatoutput.h"
#include "tessaroglobals.h"
#include "waitingdialog.h"
#include "tessaromainwindow.h"
#include "ui_tessaromainwindow.h"

#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QMenu>
#include <QStatusBar>
#include <QtTest>

#include <optional>

#include <sqlite3.h>

// Qt Test drives this class: init() builds a new sandbox and window, scanPages() fills catalogue
// and list together, and a test then acts on the window as a user would. The outcome is read back
// from independent places: labels and tooltips from the list, rows through catalogueFiles(), and
// the files on disk. A change to one of these that misses another shows up as a failed comparison.
class TestPageList : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls init() and cleanup() around every test function, and around every row of a
    // function that has a _data partner. Rows therefore start with their own window and an empty
    // list.
    void init();
    void cleanup();

    void threePagesAdded();
    // A slot ending in _data is not run as a test. Qt Test calls it to fill the table for the
    // function of the same name, which then runs once for each row and reads its columns with
    // QFETCH.
    void statusLineFormats_data();
    void statusLineFormats();
    void deleteSecondAndFourth();
    void reorderByDrag();
    void dragThreshold();
    void dropOutsideKeepsOrder_data();
    void dropOutsideKeepsOrder();
    void clearList();
    void lockedCatalogueLosesNothing();
    void closeCancelThenKeep();
    void closeDeletingPages();
    void closeEmptyListAnswerNo();
    void contextMenuRule_data();
    void contextMenuRule();
    void deleteWithoutSelection();
    void twoPagesDragged();
    void insertInTheMiddleRelabels();
    void foreignDropRefused();
    void failedReorderKeepsCatalogueOrder();
    void fitWindow_data();
    void fitWindow();
    void fileNameParts_data();
    void fileNameParts();
    void busyCatalogueWaitsUnderNote_data();
    void busyCatalogueWaitsUnderNote();
    void clearWithHeldCatalogue_data();
    void clearWithHeldCatalogue();
    void clearKeepsPageThatStays();
    void unreadablePageShowsNothing_data();
    void unreadablePageShowsNothing();

private:
    // Writes n pages (distinct colours, the given size) and records them.
    QStringList scanPages(int n, QSize size = QSize(60, 80));
    QStringList labels() const { return WindowTest::labels(m_ui->listWidget); }
    QStringList tipNames() const { return WindowTest::tipNames(m_ui->listWidget); }
    // Drags the item at `from` onto the item at `onto` through the list's
    // own drag, with the platform loop replaced by a drop at the target.
    void dragRow(int from, int onto);
    // Gives "id filename" for each row, so one comparison checks both the numbering and which file
    // stands behind each number. The result is also empty when the catalogue cannot be opened or
    // read, so a lock must be released before calling this.
    QStringList catalogueFiles() const;
    QListWidgetItem *item(int row) const { return m_ui->listWidget->item(row); }
    void waitUntilIdle() { QTest::qWait(20); }

    QScopedPointer<SaneSandbox> m_sandbox;
    // Set again by init() and not deleted by this class.
    TessaroMainwindow *m_window = nullptr;
    Ui::TessaroMainwindow *m_ui = nullptr;
    QScopedPointer<TessaroMainwindow::TestAccess> in;
};

void TestPageList::init()
{
    // Registers the compiled-in resources explicitly, since a linker may drop their automatic
    // registration when they come from a static library.
    Q_INIT_RESOURCE(picture);
    m_sandbox.reset(new SaneSandbox({}));
    // scanPages() saves its images here, and QImage::save() creates no missing folders.
    QVERIFY(QDir().mkpath(m_sandbox->home() + "/out"));
    m_window = WindowTest::showWindow();
    in.reset(new TessaroMainwindow::TestAccess(m_window));
    m_ui = in->ui;
    // The tests aim mouse events at item rectangles, which are only dependable once the window is
    // on screen and laid out.
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
}

void TestPageList::cleanup()
{
    // Stops the workers; the window itself lives on, as in the program.
    if (!m_window->isVisible())
        return;
    // Reached only with the window still open. Tests that end with a successful close, such as
    // closeDeletingPages(), have already ended the workers and leave through the return above.
    WindowTest::closeWindow(m_window, m_ui->listWidget);
}

// Can be called repeatedly: numbering goes on from the catalogue's last id, so a call for one page
// after three pages makes id 4. The returned list covers only the pages of this call. With n = 0
// the catalogue is prepared but no page is added.
QStringList TestPageList::scanPages(int n, QSize size)
{
    QStringList files;
    // The order matters: SQLite creates a missing database file but not its folder, and the table
    // has to exist before the last id is asked for or a row is inserted. Going through all of it
    // each time also lets a test add pages after the catalogue file was deleted.
    PageCatalogue::ensureFolder();
    PageCatalogue catalogue;
    catalogue.open();
    catalogue.createTable();
    int last = 0;
    catalogue.lastId(&last);
    for (int i = 0; i < n; ++i) {
        // The id is worked out here, not read back from insertPage(), so it relies on the
        // catalogue giving the new row the number after the last one. File name, colour and list
        // entry all depend on it.
        const int id = last + i + 1;
        const QString file = QString("%1/out/page-%2.jpg").arg(m_sandbox->home()).arg(id);
        QImage image(size, QImage::Format_RGB32);
        // Hues step by 40 degrees: id 1 gets 40, id 8 gets 320, id 9 gets 0 and id 10 is back at
        // 40. Up to nine consecutive pages thus differ in colour.
        image.fill(QColor::fromHsv((id * 40) % 360, 200, 200));
        // 11811 dots per metre times 0.0254 is 300 dots per inch, the same resolution that is
        // recorded in the catalogue below.
        image.setDotsPerMeterX(11811);
        image.setDotsPerMeterY(11811);
        image.save(file);
        catalogue.insertPage(m_sandbox->home() + "/out", file, "jpg", 300);
        files << file;
        // The list entry follows the catalogue row, so the page can already be looked up when the
        // list reacts to it. The last argument is true for the first page of the call only;
        // threePagesAdded() expects that page to end up current and selected.
        m_window->add_listweight(id, file, i == 0);
    }
    return files;
}

void TestPageList::dragRow(int from, int onto)
{
    QMyListWidget *list = m_ui->listWidget;
    QWidget *viewport = list->viewport();
    // Taken before the drag starts, so the drop point stays fixed even if the list lays out its
    // items anew meanwhile.
    const QPoint target = list->visualItemRect(item(onto)).center();
    // The runner captures local variables by reference and is valid only while this function is on
    // the stack. A later drag needs a runner of its own, which each call here installs.
    list->setDragRunner([&](QDrag *drag) {
        QDragEnterEvent enter(target, Qt::MoveAction, drag->mimeData(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &enter);
        QDropEvent drop(target, Qt::MoveAction, drag->mimeData(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &drop);
        // This stands for the result of a real drag. An event that nobody accepted still carries
        // its proposed action, so without the check a refused drop would be reported as a move.
        return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
    });
    const QPoint start = list->visualItemRect(item(from)).center();
    QTest::mousePress(viewport, Qt::LeftButton, QApplication::keyboardModifiers(), start);
    // In a move event Qt leaves the changed button at NoButton and reports the held one among the
    // pressed buttons, hence the two different button arguments. The 51 pixels are enough to start
    // a drag; see dragThreshold().
    QMouseEvent move(QEvent::MouseMove, start + QPoint(0, 51), viewport->mapToGlobal(start + QPoint(0, 51)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    // sendEvent() delivers synchronously, so the drag, the drop and the list's handling of it run
    // inside this call and callers can compare right after it.
    QApplication::sendEvent(viewport, &move);
}

QStringList TestPageList::catalogueFiles() const
{
    // Opens its own connection, so the rows come from the stored catalogue and not from anything
    // the window keeps in memory.
    PageCatalogue catalogue;
    QList<CatalogueRow> rows;
    QStringList files;
    if (catalogue.open() && catalogue.allRows(&rows))
        for (int i = 0; i < rows.size(); ++i)
            files << QString("%1 %2").arg(rows.at(i).id).arg(QFileInfo(rows.at(i).filename).fileName());
    return files;
}

void TestPageList::threePagesAdded()
{
    const QStringList files = scanPages(3);
    QCOMPARE(labels(), QStringList({"00001", "00002", "00003"}));
    for (int r = 0; r < 3; ++r) {
        QCOMPARE(item(r)->toolTip(), files.at(r));
        // A 60 x 80 page has the proportions 3:4, and its thumbnail keeps them at 75 x 100.
        QCOMPARE(item(r)->icon().availableSizes().value(0), QSize(75, 100));
    }
    QCOMPARE(m_ui->listWidget->currentItem(), item(0));
    QCOMPARE(m_ui->listWidget->selectedItems(), QList<QListWidgetItem *>{item(0)});
    // mCurrentItem counts from 1 while list rows count from 0, so row 0 is page 1 here and row 2
    // is page 3 in reorderByDrag().
    QCOMPARE(in->mCurrentItem, 1);
    QCOMPARE(in->itemname, files.at(0));
    QVERIFY(m_ui->transfer_left->isEnabled());
    QVERIFY(m_ui->gamma->isEnabled());
    QVERIFY(!m_ui->save->isEnabled());

    // Selecting page 2 shows it; selecting it again only repeats the line.
    in->clickPage(item(1));
    QCOMPARE(in->mCurrentItem, 2);
    QCOMPARE(in->itemname, files.at(1));
    // Only the start is compared because the line goes on with the file size, which depends on the
    // JPEG encoder. statusLineFormats() checks the end.
    QVERIFY(m_ui->statusBar->currentMessage().startsWith("文件名：page-2.jpg，宽：60，高：80，分辨率：300，"));
    // With the file gone, a second read would turn the line into the "cannot be read" text. Width
    // and height still being there shows that clicking the current page again does not load it.
    QFile::remove(files.at(1));
    in->clickPage(item(1));
    QVERIFY(m_ui->statusBar->currentMessage().startsWith("文件名：page-2.jpg，宽：60，高：80，"));

    // A page whose row the catalogue cannot give shows its own file, never
    // the previous page's.
    // Its resolution too comes from the file, not from the page before.
    QImage page3(files.at(2));
    // 5906 dots per metre are 150 dots per inch, while the catalogue recorded 300. The two values
    // differ so that the status line reveals where its resolution came from.
    page3.setDotsPerMeterX(5906);
    page3.setDotsPerMeterY(5906);
    QVERIFY(page3.save(files.at(2)));
    PageCatalogue catalogue;
    QVERIFY(catalogue.open());
    // Removes the row behind the window's back: the list item and its tooltip stay, and the
    // tooltip's file is all that is left to show.
    QVERIFY(catalogue.deleteRow(3));
    in->clickPage(item(2));
    QCOMPARE(in->itemname, files.at(2));
    QVERIFY2(m_ui->statusBar->currentMessage().startsWith("文件名：page-3.jpg，宽：60，高：80，分辨率：150，"),
             qPrintable(m_ui->statusBar->currentMessage()));
}

void TestPageList::statusLineFormats_data()
{
    QTest::addColumn<int>("bytes");
    QTest::addColumn<QString>("tail");
    // Units are decimal: 1500000 / 1000000 gives 1.5, whereas binary megabytes would give 1.4.
    QTest::newRow("1.5 MB") << 1500000 << "文件大小：1.5 MB（1500000字节）";
    // 999999 / 1000 is 999.999, which one decimal rounds up to 1000.0, still in KB.
    QTest::newRow("just below") << 999999 << "文件大小：1000.0 KB（999999字节）";
    // The switch to MB comes strictly above one million bytes, so the limit itself still reads
    // 1000.0 KB.
    QTest::newRow("exactly 1 MB") << 1000000 << "文件大小：1000.0 KB（1000000字节）";
    // A page that cannot be read is said to be so, with no size made up.
    QTest::newRow("missing file") << -1 << "文件名：page-2.jpg，图片无法读取";
}

void TestPageList::statusLineFormats()
{
    QFETCH(int, bytes);
    QFETCH(QString, tail);
    const QStringList files = scanPages(2);
    QFile f(files.at(1));
    if (bytes < 0) {
        QVERIFY(f.remove());
    } else {
        QVERIFY(f.open(QIODevice::Append));
        // Pads the JPEG with zero bytes up to the wanted size. Decoders stop at the end of the
        // image data, so the page stays readable. The target has to exceed the size of the encoded
        // image, as the count would otherwise be negative.
        f.write(QByteArray(bytes - f.size(), '\0'));
        f.close();
    }
    // Page 2 is used because scanPages() leaves page 1 shown; clicking another page makes the
    // window read the altered file.
    in->clickPage(item(1));
    QVERIFY2(m_ui->statusBar->currentMessage().endsWith(tail), qPrintable(m_ui->statusBar->currentMessage()));
}

void TestPageList::deleteSecondAndFourth()
{
    const QStringList files = scanPages(5);
    item(0)->setSelected(false);
    // This clears the old selection, and setSelected() below adds to it without clearing, which
    // leaves exactly rows 1 and 3 selected.
    m_ui->listWidget->setCurrentItem(item(1), QItemSelectionModel::ClearAndSelect);
    item(3)->setSelected(true);

    ModalAnswerer answerer;
    // Answers are queued beforehand, because the dialog runs its own event loop inside
    // deleteImage() and the test gets control back only after it has closed.
    answerer.press("Yes");
    // The catalogue of one run is rewritten without waiting for the disk,
    // which the window would wait for.
    DiskWaits::reset();
    m_window->deleteImage();
    QCOMPARE(DiskWaits::count(), 0);
    // value(0) gives a default entry when no dialog came up, so the comparison fails cleanly where
    // at(0) would assert.
    QCOMPARE(answerer.seen().value(0).title, QString("删除提示"));
    QCOMPARE(answerer.seen().value(0).text, QString("是否删除选中的图片"));

    QCOMPARE(labels(), QStringList({"00001", "00002", "00003"}));
    // The remaining rows close up: ids 1, 3 and 5 become 1, 2 and 3, while the files keep the
    // names they were written with. From here on the number in a file name no longer has to match
    // the page number.
    QCOMPARE(catalogueFiles(), QStringList({"1 page-1.jpg", "2 page-3.jpg", "3 page-5.jpg"}));
    QVERIFY(!QFile::exists(files.at(1)));
    QVERIFY(!QFile::exists(files.at(3)));
    QVERIFY(QFile::exists(files.at(4)));
    QCOMPARE(item(1)->toolTip(), files.at(2));
    QCOMPARE(in->itemname, files.at(0));

    // The next page gets the next id.
    scanPages(1);
    QCOMPARE(catalogueFiles().last(), QString("4 page-4.jpg"));
}

void TestPageList::reorderByDrag()
{
    const QStringList files = scanPages(4);
    QMyListWidget *list = m_ui->listWidget;
    QWidget *viewport = list->viewport();
    const QPoint target = list->visualItemRect(item(3)).center();
    // Stands in for the platform drag loop: enter, move, drop at the target.
    list->setDragRunner([&](QDrag *drag) {
        QDragEnterEvent enter(target, Qt::MoveAction, drag->mimeData(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &enter);
        QDragMoveEvent over(target, Qt::MoveAction, drag->mimeData(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &over);
        QDropEvent drop(target, Qt::MoveAction, drag->mimeData(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &drop);
        return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
    });

    // Page 1 dropped on page 4: order 2, 3, 1, 4.
    const QPoint start = list->visualItemRect(item(0)).center();
    QTest::mousePress(viewport, Qt::LeftButton, {}, start);
    QMouseEvent move(QEvent::MouseMove, start + QPoint(0, 51), viewport->mapToGlobal(start + QPoint(0, 51)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);

    QCOMPARE(labels(), QStringList({"00001", "00002", "00003", "00004"}));
    QStringList tips;
    for (int r = 0; r < 4; ++r)
        tips << QFileInfo(item(r)->toolTip()).fileName();
    // A dropped page goes in front of the one it lands on: without page 1 the list is 2, 3, 4, and
    // page 1 enters before 4. The tooltips move with the pages while the labels checked above stay
    // in plain ascending order.
    QCOMPARE(tips, QStringList({"page-2.jpg", "page-3.jpg", "page-1.jpg", "page-4.jpg"}));
    QCOMPARE(catalogueFiles(), QStringList({"1 page-2.jpg", "2 page-3.jpg", "3 page-1.jpg", "4 page-4.jpg"}));
    // The moved page is selected and shown again.
    QCOMPARE(list->currentItem(), item(2));
    QCOMPARE(in->mCurrentItem, 3);
    QCOMPARE(in->itemname, files.at(0));
}

void TestPageList::dragThreshold()
{
    scanPages(3);
    QMyListWidget *list = m_ui->listWidget;
    QWidget *viewport = list->viewport();
    int drags = 0;
    // Counts the drags that start and reports each as dropped nowhere, so the list keeps its order
    // between the two attempts.
    list->setDragRunner([&drags](QDrag *) {
        ++drags;
        return Qt::IgnoreAction;
    });
    const QPoint start = list->visualItemRect(item(0)).center();
    // The steps lie on either side of the limit: the horizontal and vertical distances add up to
    // 25 + 25 = 50 and 30 + 21 = 51. Exactly one of them may start a drag.
    for (const QPoint &step : {QPoint(25, 25), QPoint(-30, 21)}) {
        QTest::mousePress(viewport, Qt::LeftButton, {}, start);
        QMouseEvent move(QEvent::MouseMove, start + step, viewport->mapToGlobal(start + step), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        // Ends the press, so that the second step is measured from a fresh one.
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, start + step);
    }
    QCOMPARE(drags, 1);
}

void TestPageList::dropOutsideKeepsOrder_data()
{
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("busy");
    QTest::newRow("dropped nowhere") << int(Qt::IgnoreAction) << false;
    // Another program took the page: it has a copy, the list keeps the page.
    QTest::newRow("moved to another program") << int(Qt::MoveAction) << false;
    QTest::newRow("copied to another program") << int(Qt::CopyAction) << false;
    QTest::newRow("moved out, catalogue busy") << int(Qt::MoveAction) << true;
}

void TestPageList::dropOutsideKeepsOrder()
{
    QFETCH(int, result);
    QFETCH(bool, busy);
    // Keeps the busy row quick: an access that runs into the held catalogue gives up soon.
    PageCatalogue::setDefaultBusyTimeout(200);
    const QStringList files = scanPages(3);
    QMyListWidget *list = m_ui->listWidget;
    QWidget *viewport = list->viewport();
    // No drop event is sent to the list here; the returned action is all it learns about the
    // outcome. Even MoveAction must not make it remove the page.
    list->setDragRunner([result](QDrag *) { return Qt::DropAction(result); });
    // Filled only for the busy row, and after scanPages(), which has to write to the catalogue
    // itself.
    std::optional<CatalogueLock> lock;
    if (busy)
        QVERIFY(lock.emplace().held());
    // No answer is queued, as no dialog is expected. The answerer is there to record one if it
    // appears, which the size check below would catch.
    ModalAnswerer answerer;
    const QPoint start = list->visualItemRect(item(1)).center();
    QTest::mousePress(viewport, Qt::LeftButton, {}, start);
    QMouseEvent move(QEvent::MouseMove, start + QPoint(60, 0), viewport->mapToGlobal(start + QPoint(60, 0)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    // Released before the checks, since catalogueFiles() reads the catalogue and would come back
    // empty if it were still held.
    lock.reset();

    QCOMPARE(answerer.seen().size(), 0);
    QCOMPARE(labels(), QStringList({"00001", "00002", "00003"}));
    QCOMPARE(tipNames(), QStringList({"page-1.jpg", "page-2.jpg", "page-3.jpg"}));
    QCOMPARE(catalogueFiles(), QStringList({"1 page-1.jpg", "2 page-2.jpg", "3 page-3.jpg"}));
    for (const QString &file : files)
        QVERIFY(QFile::exists(file));
    QVERIFY(!in->m_waitingDialog->isVisible());
}

void TestPageList::clearList()
{
    // The first part runs on an empty list: the user gets a notice and is not asked for
    // confirmation.
    ModalAnswerer answerer;
    answerer.press("OK");
    m_window->clearImageList();
    QCOMPARE(answerer.seen().value(0).title, QString("提示"));
    QCOMPARE(answerer.seen().value(0).text, QString("列表已为空"));

    const QStringList files = scanPages(3);
    // One file is already missing before the clearing. That must not stop the rest, and the log
    // checked below gets lines only for the two files that were really removed.
    QFile::remove(files.at(2));
    answerer.press("Yes");
    m_window->clearImageList();
    // Entry 0 is still the notice from the empty list, so the confirmation is entry 1.
    QCOMPARE(answerer.seen().value(1).text, QString("是否清空列表"));
    QCOMPARE(m_ui->listWidget->count(), 0);
    QVERIFY(!QFile::exists(files.at(0)));
    QVERIFY(!QFile::exists(files.at(1)));
    // The catalogue file itself goes, not just its rows, which is why numbering starts again at 1
    // below.
    QVERIFY(!QFile::exists(PageCatalogue::filePath()));
    const QStringList log = m_sandbox->userLogLines();
    QCOMPARE(log.size(), 2);
    QVERIFY(log.at(0).endsWith("删除扫描件：" + files.at(0)));
    QVERIFY(log.at(1).endsWith("删除扫描件：" + files.at(1)));
    for (QAction *a : {m_ui->transfer_left, m_ui->gamma, m_ui->save, m_ui->undo, m_ui->redo})
        QVERIFY(!a->isEnabled());
    QVERIFY(in->itemname.isEmpty());

    // The next page starts again at 1.
    scanPages(1);
    QCOMPARE(labels(), QStringList({"00001"}));
}

void TestPageList::lockedCatalogueLosesNothing()
{
    PageCatalogue::setDefaultBusyTimeout(200);
    const QStringList files = scanPages(3);
    // Another connection holds the catalogue longer than the busy timeout.
    sqlite3 *db = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(PageCatalogue::filePath()).constData(), &db), SQLITE_OK);
    // An open exclusive transaction keeps the window's own connection from writing until the
    // ROLLBACK below. The file name is encoded the way Qt encodes it, so both connections open the
    // same file.
    QCOMPARE(sqlite3_exec(db, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr), SQLITE_OK);

    ModalAnswerer answerer;
    answerer.press("OK");
    m_ui->listWidget->setCurrentItem(item(1), QItemSelectionModel::ClearAndSelect);
    m_window->DeleteImage(nullptr);
    // The lock has to go before the checks, or catalogueFiles() could not read the rows it
    // compares.
    sqlite3_exec(db, "ROLLBACK;", nullptr, nullptr, nullptr);
    sqlite3_close(db);

    QCOMPARE(answerer.seen().value(0).title, QString("提示"));
    QCOMPARE(labels(), QStringList({"00001", "00002", "00003"}));
    QCOMPARE(catalogueFiles(), QStringList({"1 page-1.jpg", "2 page-2.jpg", "3 page-3.jpg"}));
    for (const QString &file : files)
        QVERIFY(QFile::exists(file));
}

void TestPageList::closeCancelThenKeep()
{
    const QStringList files = scanPages(2);
    ModalAnswerer answerer;
    answerer.press("取消");
    // close() returns false when the window refuses the close event. After a cancel the window
    // must stay usable, so its scan thread has to be running still.
    QVERIFY(!m_window->close());
    QCOMPARE(answerer.seen().value(0).title, QString("关闭提示"));
    QCOMPARE(answerer.seen().value(0).text, QString("是否删除图片并退出"));
    QCOMPARE(answerer.seen().value(0).buttons, QStringList({"删除", "不删除", "取消"}));
    QVERIFY(m_window->isVisible());
    QVERIFY(in->m_scanThread->isRunning());

    answerer.press("不删除");
    QVERIFY(m_window->close());
    // A window that closes has to have ended its three workers by the time close() returns,
    // whether the pages are kept or deleted.
    QVERIFY(in->m_scanThread->isFinished());
    QVERIFY(in->m_saveImageThread->isFinished());
    QVERIFY(in->m_output->isFinished());
    for (const QString &file : files)
        QVERIFY(QFile::exists(file));
    QCOMPARE(catalogueFiles().size(), 2);
    // Keeping the pages deletes nothing, so nothing is logged.
    QVERIFY(m_sandbox->userLogLines().isEmpty());
}

void TestPageList::closeDeletingPages()
{
    const QStringList files = scanPages(2);
    ModalAnswerer answerer;
    answerer.press("删除");
    QVERIFY(m_window->close());
    for (const QString &file : files)
        QVERIFY(!QFile::exists(file));
    QVERIFY(!QFile::exists(PageCatalogue::filePath()));
    const QStringList log = m_sandbox->userLogLines();
    // One line for each of the two deleted files, then a closing line saying that the cache was
    // cleared.
    QCOMPARE(log.size(), 3);
    // The login name is padded with spaces to ten characters, so a four-letter name is followed by
    // six. Longer names are not cut.
    QVERIFY(log.at(2).endsWith("用户名:" + QString(qgetenv("LOGNAME")).leftJustified(10) + "缓存已清除"));
}

void TestPageList::closeEmptyListAnswerNo()
{
    ModalAnswerer answerer;
    // Without pages there is nothing to keep or delete, so closing asks a plain yes or no question
    // in place of the three-way one.
    answerer.press("No");
    QVERIFY(!m_window->close());
    QCOMPARE(answerer.seen().value(0).text, QString("是否确认关闭"));
    QVERIFY(in->m_scanThread->isRunning());
}

void TestPageList::contextMenuRule_data()
{
    // The entries depend on whether the list has pages, not on what lies under the pointer: the
    // last row points at empty space and still expects them enabled.
    QTest::addColumn<int>("pages");
    QTest::addColumn<bool>("overItem");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("empty list") << 0 << false << false;
    QTest::newRow("over a page") << 2 << true << true;
    QTest::newRow("empty part, page shown") << 2 << false << true;
}

void TestPageList::contextMenuRule()
{
    QFETCH(int, pages);
    QFETCH(bool, overItem);
    QFETCH(bool, enabled);
    scanPages(pages);
    QMyListWidget *list = m_ui->listWidget;
    // The bottom right corner lies beyond two thumbnails. The check that follows makes sure the
    // point really hits an item, or really misses all of them, as the row demands.
    const QPoint at = overItem ? list->visualItemRect(item(0)).center() : QPoint(list->viewport()->width() - 5,
                                                                                  list->viewport()->height() - 5);
    QVERIFY(!list->itemAt(at) == !overItem);

    // The menu runs modally; look at its entries while it is open.
    QList<bool> states;
    // The timer must be set before the click, since the release below does not return while the
    // menu is open. It fires inside the menu's event loop.
    QTimer::singleShot(50, this, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        for (QAction *a : menu->actions())
            if (!a->isSeparator())
                states << a->isEnabled();
        // Closing the menu lets the release return. Had no menu been found, the states would stay
        // empty and the comparison below would fail.
        menu->close();
    });
    QTest::mouseRelease(list->viewport(), Qt::RightButton, {}, at);
    // Three values are expected because separators are skipped.
    QCOMPARE(states, QList<bool>({enabled, enabled, enabled}));
}

void TestPageList::deleteWithoutSelection()
{
    scanPages(2);
    // clearSelection() leaves the current item in place, so this also shows that deleting goes by
    // the selection and not by the current page.
    m_ui->listWidget->clearSelection();
    ModalAnswerer answerer;
    answerer.press("OK");
    m_window->deleteImage();
    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(answerer.seen().at(0).title, QString("提示"));
    QCOMPARE(answerer.seen().at(0).text, QString("请选择需要删除的图片"));
    QCOMPARE(m_ui->listWidget->count(), 2);
    QCOMPARE(catalogueFiles().size(), 2);
}

void TestPageList::twoPagesDragged()
{
    const QStringList files = scanPages(5);
    // Pages 4 and 2 selected (in that order) and dropped on page 1: both go
    // before it in ascending number.
    m_ui->listWidget->setCurrentItem(item(3), QItemSelectionModel::ClearAndSelect);
    item(1)->setSelected(true);
    // Row 3 is pressed while both rows are selected, so the whole selection travels: pages 1, 3
    // and 5 stay behind and 2 and 4 enter before 1.
    dragRow(3, 0);
    QCOMPARE(tipNames(), QStringList({"page-2.jpg", "page-4.jpg", "page-1.jpg", "page-3.jpg", "page-5.jpg"}));
    QCOMPARE(labels(), QStringList({"00001", "00002", "00003", "00004", "00005"}));
    QCOMPARE(catalogueFiles(), QStringList({"1 page-2.jpg", "2 page-4.jpg", "3 page-1.jpg", "4 page-3.jpg",
                                            "5 page-5.jpg"}));
    // The pressed page is shown again at its new place.
    QCOMPARE(in->mCurrentItem, 2);
    QCOMPARE(in->itemname, files.at(3));
}

void TestPageList::insertInTheMiddleRelabels()
{
    // A page inserted at row 1 while the list is renumbered (as a split does).
    scanPages(3);
    const QString extra = m_sandbox->home() + "/out/extra.jpg";
    QVERIFY(QImage(60, 80, QImage::Format_RGB32).save(extra));
    in->mSplitImage = true;
    // Only the list is told about this page and no catalogue row is written, so the test compares
    // labels and tooltips alone. The flag is set just around this call.
    m_window->add_listweight(1, extra, false);
    in->mSplitImage = false;
    QCOMPARE(labels(), QStringList({"00001", "00002", "00003", "00004"}));
    QCOMPARE(tipNames(), QStringList({"page-1.jpg", "extra.jpg", "page-2.jpg", "page-3.jpg"}));
}

void TestPageList::foreignDropRefused()
{
    scanPages(3);
    QMyListWidget *list = m_ui->listWidget;
    QWidget *viewport = list->viewport();
    // Imitates a file dragged in from another program: a file URL with copy and move both on
    // offer. The mime data lives on the stack and outlasts both events, which only point to it.
    auto dropFromOutside = [&] {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile("/tmp/other.png")});
        const QPoint at = list->visualItemRect(item(0)).center();
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &enter);
        QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &drop);
        // Accepting either event counts as a failure, because the refusal should already show when
        // the drag enters.
        return enter.isAccepted() || drop.isAccepted();
    };

    // A click on page 2, then something from another program.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, list->visualItemRect(item(1)).center());
    QVERIFY(!dropFromOutside());
    QCOMPARE(tipNames(), QStringList({"page-1.jpg", "page-2.jpg", "page-3.jpg"}));
    QVERIFY(!in->m_waitingDialog->isVisible());

    // The clicked page deleted first: nothing may read it afterwards.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, list->visualItemRect(item(1)).center());
    // This call asks for no confirmation, unlike deleteImage(), so no answer has to be queued.
    m_window->DeleteImage(item(1));
    QVERIFY(!dropFromOutside());
    QCOMPARE(tipNames(), QStringList({"page-1.jpg", "page-3.jpg"}));
    QCOMPARE(labels(), QStringList({"00001", "00002"}));
    QVERIFY(!in->m_waitingDialog->isVisible());
}

void TestPageList::failedReorderKeepsCatalogueOrder()
{
    PageCatalogue::setDefaultBusyTimeout(200);
    const QStringList files = scanPages(4);
    sqlite3 *db = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(PageCatalogue::filePath()).constData(), &db), SQLITE_OK);
    QCOMPARE(sqlite3_exec(db, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr), SQLITE_OK);
    ModalAnswerer answerer;
    answerer.press("OK");
    // Had it succeeded, the order would be 2, 3, 1, 4 as in reorderByDrag(). With the catalogue
    // held the list has to go back to its old order and tell the user once.
    dragRow(0, 3);
    sqlite3_exec(db, "ROLLBACK;", nullptr, nullptr, nullptr);
    sqlite3_close(db);

    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(answerer.seen().at(0).title, QString("提示"));
    QCOMPARE(answerer.seen().at(0).text, QString("调整顺序失败，请稍后重试"));
    QCOMPARE(tipNames(), QStringList({"page-1.jpg", "page-2.jpg", "page-3.jpg", "page-4.jpg"}));
    QCOMPARE(labels(), QStringList({"00001", "00002", "00003", "00004"}));
    QCOMPARE(catalogueFiles(), QStringList({"1 page-1.jpg", "2 page-2.jpg", "3 page-3.jpg", "4 page-4.jpg"}));
    QVERIFY(!in->m_waitingDialog->isVisible());
    // Each thumbnail shows its own page again.
    for (int r : {3, 0}) {
        in->clickPage(item(r));
        QCOMPARE(in->itemname, files.at(r));
    }
}

void TestPageList::fitWindow_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QSize>("window");
    QTest::addColumn<QSize>("fitted");

    QTest::newRow("fits already") << QSize(300, 200) << QSize(400, 300) << QSize(300, 200);
    QTest::newRow("exactly the window") << QSize(400, 300) << QSize(400, 300) << QSize(400, 300);
    // Pages are only ever shrunk, and both sides by the same factor: 400 / 800 is 0.5, so the
    // height of 300 becomes 150 although it would have fitted.
    QTest::newRow("too wide") << QSize(800, 300) << QSize(400, 300) << QSize(400, 150);
    // 300 / 900 times 100 is 33.3, cut to 33.
    QTest::newRow("too tall") << QSize(100, 900) << QSize(400, 300) << QSize(33, 300);
    // When both sides are too large the smaller factor wins: 500 / 1400 is below 500 / 1000, and
    // 1000 * 500 / 1400 gives 357.
    QTest::newRow("both, height rules") << QSize(1000, 1400) << QSize(500, 500) << QSize(357, 500);
    // Here the width sets the factor: 500 / 2550 is about 0.196 against 400 / 1000 = 0.4, so the
    // height of 1000 becomes 196.
    QTest::newRow("both, width rules") << QSize(2550, 1000) << QSize(500, 400) << QSize(500, 196);
    // Nothing to fit into or nothing to fit: a side of at least 1, no crash.
    QTest::newRow("empty window") << QSize(100, 50) << QSize(0, 0) << QSize(1, 1);
    QTest::newRow("window without width") << QSize(100, 50) << QSize(0, 30) << QSize(1, 1);
    QTest::newRow("page without width") << QSize(0, 900) << QSize(0, 300) << QSize(1, 300);
    // A negative window side is handled like an empty one: the width still shrinks to 400 and the
    // height ends at 1.
    QTest::newRow("page without height") << QSize(800, 0) << QSize(400, -5) << QSize(400, 1);
    QTest::newRow("empty page") << QSize(0, 0) << QSize(400, 300) << QSize(1, 1);
}

void TestPageList::fitWindow()
{
    QFETCH(QSize, size);
    QFETCH(QSize, window);
    QFETCH(QSize, fitted);

    int width = size.width(), height = size.height();
    // fitwindow() changes both values in place through the pointers, so they serve as input and
    // result.
    fitwindow(&width, &height, window.width(), window.height());
    QCOMPARE(QSize(width, height), fitted);
}

void TestPageList::fileNameParts_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("stem");

    QTest::newRow("page") << "/home/u/out/IMAGE-0001.jpg" << "IMAGE-0001.jpg" << "IMAGE-0001";
    // The stem ends at the first dot of the file name, not the last, and dots in folder names do
    // not count.
    QTest::newRow("dots in the folder") << "/a.b/c.d/page.tar.gz" << "page.tar.gz" << "page";
    QTest::newRow("no folder") << "page.bmp" << "page.bmp" << "page";
    QTest::newRow("no dot") << "/out/README" << "README" << "README";
    // The first dot is also the first character here, so nothing is left for the stem.
    QTest::newRow("hidden file") << "/out/.page.bmp" << ".page.bmp" << "";
    QTest::newRow("trailing slash") << "/out/" << "" << "";
}

void TestPageList::fileNameParts()
{
    QFETCH(QString, path);
    QFETCH(QString, name);
    QFETCH(QString, stem);

    QCOMPARE(Getfilename(path), name);
    QCOMPARE(GetfileN(path), stem);
}

void TestPageList::busyCatalogueWaitsUnderNote_data()
{
    QTest::addColumn<QString>("operation");
    QTest::newRow("delete") << "delete";
    QTest::newRow("reorder") << "reorder";
    QTest::newRow("clear") << "clear";
    QTest::newRow("select") << "select";
    // What the list asks for after a reorder, failed or not.
    QTest::newRow("reselect") << "reselect";
}

// While another program holds the catalogue, the window keeps serving its
// event loop under the busy note.
void TestPageList::busyCatalogueWaitsUnderNote()
{
    QFETCH(QString, operation);
    // Long enough that the lock is given up well before the wait runs out, so each operation
    // should succeed late and not fail.
    PageCatalogue::setDefaultBusyTimeout(5000);
    const QStringList files = scanPages(4);
    CatalogueLock lock;
    QVERIFY(lock.held());
    // Has to be arranged before the operation starts. The lock goes only once the waiting note is
    // shown, so a window that blocked without showing it would keep the lock until the timeout.
    lock.releaseOnceShown(in->m_waitingDialog);
    ModalAnswerer answerer;
    if (operation == "delete")
        m_window->DeleteImage(item(1));
    else if (operation == "reorder")
        dragRow(0, 3);
    else if (operation == "clear")
        QVERIFY(m_window->ClearList());
    else if (operation == "select")
        in->clickPage(item(2));
    else
        m_window->setListWidgetCurrentIndex(item(2));
    // The lock being gone proves that the note was shown during the operation. Together with the
    // empty dialog list it means the wait ended in success.
    QVERIFY(!lock.held());
    QCOMPARE(answerer.seen().size(), 0);
    const QStringList unchanged = {"1 page-1.jpg", "2 page-2.jpg", "3 page-3.jpg", "4 page-4.jpg"};
    if (operation == "clear") {
        QCOMPARE(m_ui->listWidget->count(), 0);
        QVERIFY(!QFile::exists(PageCatalogue::filePath()));
        // One log line for each of the four deleted pages.
        QCOMPARE(m_sandbox->userLogLines().size(), 4);
    } else {
        QCOMPARE(catalogueFiles(), operation == "delete"    ? QStringList({"1 page-1.jpg", "2 page-3.jpg", "3 page-4.jpg"})
                                   : operation == "reorder" ? QStringList({"1 page-2.jpg", "2 page-3.jpg", "3 page-1.jpg",
                                                                           "4 page-4.jpg"})
                                                            : unchanged);
    }
    QVERIFY(!in->m_waitingDialog->isVisible());
    if (operation == "select" || operation == "reselect") {
        // The row was found once the catalogue was free: its resolution is
        // the catalogue's, not the file's.
        QCOMPARE(in->itemname, files.at(2));
        QCOMPARE(in->m_resolution_img, QString("300"));
        QCOMPARE(in->picturebox->image().size(), QSize(60, 80));
    }
}

void TestPageList::unreadablePageShowsNothing_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<bool>("byMerge");
    QTest::newRow("emptied") << "empty" << false;
    QTest::newRow("replaced") << "text" << false;
    // Pages 2 and 4 merged: page 3, the one before the removed page, shows.
    QTest::newRow("shown after a merge") << "empty" << true;
}

// An unreadable page shows no picture, says so and offers no edit.
void TestPageList::unreadablePageShowsNothing()
{
    QFETCH(QString, damage);
    QFETCH(bool, byMerge);
    const QStringList files = scanPages(4);
    // Row index of the damaged page: page 3 for the merge, since that one is shown afterwards,
    // otherwise page 2, which is clicked.
    const int bad = byMerge ? 2 : 1;
    QFile file(files.at(bad));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    if (damage == "text")
        file.write("not a picture\n");
    file.close();
    // Page 1 is still shown at this point, so an empty picture later on can only come from moving
    // to the damaged page.
    QVERIFY(!in->picturebox->image().isNull());

    if (byMerge) {
        m_ui->listWidget->setCurrentItem(item(1), QItemSelectionModel::ClearAndSelect);
        item(3)->setSelected(true);
        in->on_action_merge_lr_triggered();
        QCOMPARE(labels(), QStringList({"00001", "00002", "00003"}));
    } else {
        in->clickPage(item(1));
    }
    // The same actions are checked twice, disabled for the damaged page and enabled again for a
    // readable one, so an action that simply stays disabled would fail too.
    const QList<QAction *> edits = {m_ui->transfer_left, m_ui->transfer_right, m_ui->ripewight, m_ui->action_cut,
                                    m_ui->correct, m_ui->clearblackline, m_ui->brightness_set, m_ui->contrast_set,
                                    m_ui->gamma, m_ui->sharpen, m_ui->hot_pixel, m_ui->action_split_lr,
                                    m_ui->action_split_tb};
    QCOMPARE(in->itemname, files.at(bad));
    QVERIFY(in->picturebox->image().isNull());
    QCOMPARE(m_ui->statusBar->currentMessage(), "文件名：" + QFileInfo(files.at(bad)).fileName() + "，图片无法读取");
    for (QAction *a : edits)
        QVERIFY2(!a->isEnabled(), qPrintable(a->objectName()));

    // A readable page brings the picture and the edits back.
    in->clickPage(item(0));
    QCOMPARE(in->picturebox->image().size(), QSize(60, 80));
    for (QAction *a : edits)
        QVERIFY2(a->isEnabled(), qPrintable(a->objectName()));
}

void TestPageList::clearWithHeldCatalogue_data()
{
    QTest::addColumn<bool>("closing");
    // The enum travels through the table as an int and is cast back when the lock is built.
    QTest::addColumn<int>("hold");
    QTest::newRow("context menu, all held") << false << int(CatalogueLock::Everything);
    QTest::newRow("context menu, writes held") << false << int(CatalogueLock::Writes);
    QTest::newRow("closing, all held") << true << int(CatalogueLock::Everything);
}

// Another program holds the catalogue past the wait: nothing is deleted, the
// user is told, and list, catalogue and log still match the disk.
void TestPageList::clearWithHeldCatalogue()
{
    QFETCH(bool, closing);
    QFETCH(int, hold);
    PageCatalogue::setDefaultBusyTimeout(1000);
    const QStringList files = scanPages(3);
    bool noteSeen = false;
    QTimer watch;
    // The timer only fires while an event loop runs, so seeing the note here also shows that the
    // window kept handling events during the wait. The flag stays set once true, as the note is
    // gone again by the time it is checked.
    connect(&watch, &QTimer::timeout, [&] { noteSeen = noteSeen || in->m_waitingDialog->isVisible(); });
    watch.start(20);

    std::optional<CatalogueLock> lock(std::in_place, CatalogueLock::Hold(hold));
    QVERIFY(lock->held());
    ModalAnswerer answerer;
    if (closing) {
        // Two answers in the order the dialogs come: the question about deleting first, then the
        // notice that the catalogue is in use.
        answerer.press("删除");
        answerer.press("OK");
        // Closing has to be refused when the deletion was asked for but could not be done, or the
        // user would lose sight of pages that still exist.
        QVERIFY(!m_window->close());
        QVERIFY(m_window->isVisible());
        QVERIFY(in->m_scanThread->isRunning());
    } else {
        answerer.press("Yes");
        answerer.press("OK");
        m_window->clearImageList();
    }
    lock.reset();

    QVERIFY(noteSeen);
    QCOMPARE(answerer.seen().size(), 2);
    QCOMPARE(answerer.seen().at(1).title, QString("提示"));
    QCOMPARE(answerer.seen().at(1).text, QString("图片列表正被占用，不能删除图片，请稍后重试"));
    QCOMPARE(labels(), QStringList({"00001", "00002", "00003"}));
    QCOMPARE(catalogueFiles(), QStringList({"1 page-1.jpg", "2 page-2.jpg", "3 page-3.jpg"}));
    for (const QString &file : files)
        QVERIFY(QFile::exists(file));
    // The log records deletions that took place, so a clearing that was given up leaves it empty.
    QVERIFY(m_sandbox->userLogLines().isEmpty());
    QVERIFY(m_ui->transfer_left->isEnabled());
}

// A page that will not go stays listed and catalogued; the rest go.
void TestPageList::clearKeepsPageThatStays()
{
    const QStringList files = scanPages(3);
    // A folder where the file was: no removal takes it, whoever runs this.
    QVERIFY(QFile::remove(files.at(1)));
    // The subfolder matters: an empty folder could still be taken away by a directory removal, one
    // with content cannot.
    QVERIFY(QDir().mkpath(files.at(1) + "/inside"));
    ModalAnswerer answerer;
    answerer.press("删除");
    answerer.press("OK");
    QVERIFY(!m_window->close());
    QVERIFY(m_window->isVisible());

    QCOMPARE(answerer.seen().value(1).title, QString("提示"));
    QCOMPARE(answerer.seen().value(1).text, QString("部分图片未能删除，已留在列表中"));
    // The page that stays is renumbered from 2 to 1 in list and catalogue alike, while its file
    // name remains page-2.jpg.
    QCOMPARE(labels(), QStringList({"00001"}));
    QCOMPARE(tipNames(), QStringList({"page-2.jpg"}));
    QCOMPARE(catalogueFiles(), QStringList({"1 page-2.jpg"}));
    QVERIFY(!QFile::exists(files.at(0)));
    QVERIFY(!QFile::exists(files.at(2)));
    const QStringList log = m_sandbox->userLogLines();
    QCOMPARE(log.size(), 2);
    QVERIFY(log.at(0).endsWith("删除扫描件：" + files.at(0)));
    QVERIFY(log.at(1).endsWith("删除扫描件：" + files.at(2)));
    // The closing line seen in closeDeletingPages() must be absent, since a page is left and the
    // window stayed open.
    QVERIFY(!log.join("\n").contains("缓存已清除"));
    QVERIFY(QDir(files.at(1)).removeRecursively());
}

// Supplies main() with a QApplication, which widgets need. The moc output is included after it
// because a class with Q_OBJECT defined in a .cpp file needs its generated code in the same
// translation unit.
QTEST_MAIN(TestPageList)
#include "tst_pagelist.moc"
