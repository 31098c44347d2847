// Page edits on working copies: every edit at every page depth, the working
// copy names, undo, redo and Save. Each function runs in its own process
// with one main window.
#include "advanceimageprocessing.h"
#include "modalanswerer.h"
#include "pageedits.h"
#include "pagecatalogue.h"
#include "pagefixtures.h"
#include "picturebox.h"
#include "sanesandbox.h"
#include "tessaroglobals.h"
#include "tessaromainwindow.h"
#include "ui_tessaromainwindow.h"
#include "mainwindowaccess.h"
#include "windowtest.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QtEndian>
#include <QtTest>

#include <atomic>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>

using namespace fixtures;

// Checks that page edits go to numbered working copies, leave the page file alone until Save, and
// can be taken back and repeated. Most functions begin with showNewPage(), which empties the list,
// writes a page, enters it in the catalogue and selects it; they then call the window's slots
// directly and compare itemname, undolist, redolist, the action states and the pixels on disk. The
// last functions bring in named pipes, timers and an oversized picture to see what happens when
// reading is slow, when another page arrives in between, or when a picture does not fit into
// memory.
struct PictureBox::TestAccess
{
    static const QImage &image(PictureBox *box) { return box->m_image; }
};

namespace {

// Feeds bytes into the named pipe fed once ready is set; a reader stuck on
// the pipe gets them after 3 s all the same.
std::thread feedPipeWhen(const QString &fed, const QByteArray &bytes, const std::atomic<bool> &ready)
{
    // Path and bytes are copied into the thread, but ready is held by reference, so the caller's
    // flag has to outlive the join().
    return std::thread([fed, bytes, &ready] {
        for (int i = 0; i < 300 && !ready; ++i)
            QThread::msleep(10);
        // Opening a pipe for writing blocks until somebody opens it for reading; the reader in
        // turn is held up until this point.
        const int fd = ::open(QFile::encodeName(fed).constData(), O_WRONLY);
        // A picture can be larger than the pipe's buffer, so write() may take only a part and the
        // loop goes on from there. A failed open skips the loop, and closing the descriptor
        // afterwards gives the reader its end of file.
        for (qsizetype done = 0; fd >= 0 && done < bytes.size();) {
            const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
            if (n <= 0)
                break;
            done += n;
        }
        ::close(fd);
    });
}

} // namespace

class TestPageEdits : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void editsAtEachDepth_data();
    void editsAtEachDepth();
    void cacheNaming();
    void undoRedoSave();
    void saveWritesPage_data();
    void saveWritesPage();
    void failedSaveKeepsEdit_data();
    void failedSaveKeepsEdit();
    void savedPageMode_data();
    void savedPageMode();
    void saveWithoutWorkingCopy();
    void freeAngleTurnsClockwise_data();
    void freeAngleTurnsClockwise();
    void removeDirLeavesLinkTargets();
    void cutMargins_data();
    void cutMargins();
    void windowPaintsDuringEdit();
    void viewReadsOffTheGuiThread_data();
    void viewReadsOffTheGuiThread();
    void pageTooLargeToHold_data();
    void pageTooLargeToHold();
    void pageArrivingMeanwhileKeepsItsOwnState_data();
    void pageArrivingMeanwhileKeepsItsOwnState();
    void editFinishingAfterAPageArrivedIsDropped();

private:
    // Clears the list and shows one new page of the given depth and size.
    QString showNewPage(const QString &name, int depth, int width, int height);
    // Reads HOME afresh on each call, so it follows cacheNaming() when that function moves the
    // home folder.
    QString outFolder() const { return qEnvironmentVariable("HOME") + "/out"; }
    QStringList actionStates() const;

    QScopedPointer<SaneSandbox> m_sandbox;
    TessaroMainwindow *m_window = nullptr;
    // Shorthand for in->ui; it belongs to the window.
    Ui::TessaroMainwindow *m_ui = nullptr;
    QScopedPointer<TessaroMainwindow::TestAccess> in;
};

void TestPageEdits::initTestCase()
{
    Q_INIT_RESOURCE(picture);
    m_sandbox.reset(new SaneSandbox({}));
    m_window = WindowTest::showWindow();
    in.reset(new TessaroMainwindow::TestAccess(m_window));
    m_ui = in->ui;
    // A failure here keeps QTest from running the test functions, so none of them works on a
    // window that never appeared.
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
}

void TestPageEdits::cleanupTestCase()
{
    // Goes through the helper shared with showWindow() rather than closing the window directly.
    WindowTest::closeWindow(m_window, m_ui->listWidget);
}

// Returns the path of the page, or a null string if it could not be written or did not become the
// one on show.
QString TestPageEdits::showNewPage(const QString &name, int depth, int width, int height)
{
    // Empties the list first, so the new page is item 0, which later checks rely on.
    m_window->ClearList();
    QDir().mkpath(outFolder());
    const QString file = outFolder() + "/" + name;
    if (!writePage(file, depth, width, height))
        return QString();
    // The page is entered in the catalogue before it joins the list, and the catalogue is closed
    // again before the window selects the page.
    PageCatalogue::ensureFolder();
    PageCatalogue catalogue;
    catalogue.open();
    catalogue.createTable();
    catalogue.insertPage(outFolder(), file, QFileInfo(file).suffix(), 300);
    catalogue.close();
    // With true the page selects itself. viewReadsOffTheGuiThread() passes false for its second
    // page and clicks it later.
    m_window->add_listweight(1, file, true);
    return in->itemname == file ? file : QString();
}

// undo, redo, save, split (all four split and merge actions agree).
QStringList TestPageEdits::actionStates() const
{
    QStringList states;
    for (QAction *a : {m_ui->undo, m_ui->redo, m_ui->save, m_ui->action_split_tb})
        states << (a->isEnabled() ? "on" : "off");
    const bool merge = m_ui->action_merge_lr->isEnabled();
    // A disagreement adds a fifth entry, so a comparison with the usual four fails and its output
    // names the reason.
    if (merge != m_ui->action_split_tb->isEnabled() || merge != m_ui->action_split_lr->isEnabled()
        || merge != m_ui->action_merge_tb->isEnabled())
        states << "split and merge disagree";
    return states;
}

// A resultDepth of 0 marks an edit that must be refused and leave everything as it was.
void TestPageEdits::editsAtEachDepth_data()
{
    QTest::addColumn<int>("depth");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QRect>("selection"); // as the view reports it
    QTest::addColumn<QRect>("area");      // the pixels it must act on
    QTest::addColumn<int>("resultDepth");

    // The far corner is not part of the selection: from (3, 2) to (8, 5) the edit covers columns 3
    // to 7 and rows 2 to 4, which is the 5 x 3 area in the rows below. QRect's own width would be
    // 6, since Qt counts both corners.
    const QRect inside(QPoint(3, 2), QPoint(8, 5));
    for (int depth : {1, 8, 24}) {
        const QByteArray d = QByteArray::number(depth) + "-bit ";
        QTest::newRow(d + "left") << depth << "left" << QRect() << QRect() << depth;
        QTest::newRow(d + "right") << depth << "right" << QRect() << QRect() << depth;
        QTest::newRow(d + "free angle") << depth << "angle" << QRect() << QRect() << depth;
        QTest::newRow(d + "wipe") << depth << "wipe" << inside << QRect(3, 2, 5, 3) << depth;
        QTest::newRow(d + "clear outside") << depth << "clear" << inside << QRect(3, 2, 5, 3) << depth;
        // Cropping is the one edit here that changes the depth: a 1-bit page comes out with 8
        // bits.
        QTest::newRow(d + "crop") << depth << "crop" << inside << QRect(3, 2, 5, 3) << (depth == 1 ? 8 : depth);
    }
    // Clamping and misses, on a 12 x 8 page.
    QTest::newRow("wipe partly outside") << 24 << "wipe" << QRect(QPoint(8, 5), QPoint(20, 20)) << QRect(8, 5, 4, 3)
                                         << 24;
    // Cut off at zero: columns 0 to 3 and rows 0 to 2 remain, since the far corner (4, 3) is left
    // out.
    QTest::newRow("crop at negative corner")
        << 8 << "crop" << QRect(QPoint(-3, -2), QPoint(4, 3)) << QRect(0, 0, 4, 3) << 8;
    // Nothing of the selection lies on the page, so there is no edit to commit.
    QTest::newRow("wipe wholly outside") << 24 << "wipe" << QRect(QPoint(20, 1), QPoint(30, 5)) << QRect() << 0;
    QTest::newRow("crop wholly outside") << 1 << "crop" << QRect(QPoint(-9, 1), QPoint(-1, 5)) << QRect() << 0;
    // With the far corner left out, a selection of one point has no width and is refused.
    QTest::newRow("crop of a point") << 24 << "crop" << QRect(QPoint(4, 4), QPoint(4, 4)) << QRect() << 0;
    // Clear-outside commits even when it misses; a point keeps nothing.
    QTest::newRow("clear wholly outside") << 8 << "clear" << QRect(QPoint(20, 1), QPoint(30, 5))
                                          << QRect(0, 0, 12, 8) << 8;
    // Unlike a crop, this is committed: no pixel is kept and the page turns wholly white.
    QTest::newRow("clear around a point") << 24 << "clear" << QRect(QPoint(4, 4), QPoint(4, 4)) << QRect() << 24;
}

void TestPageEdits::editsAtEachDepth()
{
    QFETCH(int, depth);
    QFETCH(QString, edit);
    QFETCH(QRect, selection);
    QFETCH(QRect, area);
    QFETCH(int, resultDepth);

    const QString page = showNewPage("page.bmp", depth, 12, 8);
    QVERIFY(!page.isEmpty());
    // Taken before the edit, both to show that the file stays unchanged and to build the expected
    // picture from.
    const QImage source = rgb(page);

    if (edit == "left")
        in->on_transfer_left_triggered();
    else if (edit == "right")
        in->on_transfer_right_triggered();
    else if (edit == "angle")
        in->mImagemagick(30); // the deskew window's confirmed angle
    else
        in->getselectedRect(selection, edit == "wipe" ? RIPEWHITE : edit == "clear" ? REMOVEBL : IMAGECUT);

    // A refused edit leaves the page on show, no undo entry, and the split and merge actions still
    // available.
    if (resultDepth == 0) {
        QCOMPARE(in->itemname, page);
        QVERIFY(undolist.isEmpty());
        QCOMPARE(actionStates(), QStringList({"off", "off", "off", "on"}));
        return;
    }

    const QString copy = in->itemname;
    QVERIFY2(QRegularExpression("/\\.tessaro_cache/cache_\\d+\\.bmp$").match(copy).hasMatch(), qPrintable(copy));
    QCOMPARE(undolist, QStringList{page});
    QCOMPARE(redolist, QStringList{copy});
    QCOMPARE(actionStates(), QStringList({"on", "off", "on", "off"}));
    QCOMPARE(rgb(page), source); // the page file itself is never touched

    const Facts f = facts(copy);
    QCOMPARE(f.depth, resultDepth);
    // The copy has to carry the resolution along, or the page would change its printed size.
    QCOMPARE(f.dpmX, kDpm);
    QCOMPARE(f.dpmY, kDpm);
    if (resultDepth == 1)
        QVERIFY2(f.pagePalette, "a 1-bit copy must have index 0 white");
    const QImage result = rgb(copy);

    if (edit == "angle") {
        // Only canvas and corners are checked, as a free angle blends pixels. Turned by 30
        // degrees, 12 x 8 needs about 14.4 x 12.9, and the new corners must be filled with white.
        QVERIFY(f.width > 12 && f.height > 8);
        for (QPoint corner : {QPoint(0, 0), QPoint(f.width - 1, 0), QPoint(0, f.height - 1),
                              QPoint(f.width - 1, f.height - 1)})
            QCOMPARE(result.pixel(corner), qRgb(255, 255, 255));
        return;
    }

    // The reference is drawn with Qt alone, independently of the code that made the copy.
    QImage expected;
    if (edit == "left") {
        // Qt turns clockwise for positive angles because y grows downwards, so a left turn is -90.
        expected = source.transformed(QTransform().rotate(-90));
    } else if (edit == "right") {
        expected = source.transformed(QTransform().rotate(90));
    } else if (edit == "wipe") {
        expected = source;
        // The temporary painter is gone at the end of the statement, which ends the painting
        // before the image is read.
        QPainter(&expected).fillRect(area, Qt::white);
    } else if (edit == "clear") {
        expected = QImage(source.size(), QImage::Format_RGB32);
        expected.fill(Qt::white);
        // QImage::copy() takes a null rectangle to mean the whole image; without this test the row
        // with a single point would expect the full page instead of a white one.
        if (!area.isNull())
            QPainter(&expected).drawImage(area.topLeft(), source.copy(area));
    } else {
        expected = source.copy(area);
    }
    QCOMPARE(result, expected);
}

void TestPageEdits::cacheNaming()
{
    // A "%" in the home folder is part of the name, never a format.
    const QString home = m_sandbox->root() + "/home %s%05d";
    QVERIFY(QDir().mkpath(home));
    qputenv("HOME", QFile::encodeName(home));
    const QString folder = home + "/.tessaro_cache";
    // The folder must not exist yet, so that the mode checked below is the one the edit gave it.
    QVERIFY(!QFileInfo::exists(folder));

    showNewPage("page.bmp", 8, 12, 8);
    in->on_transfer_left_triggered();
    QCOMPARE(in->itemname, folder + "/cache_0.bmp");
    // The mask can be read only by setting it, so it is set to 0 and put back at once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    struct stat st;
    QCOMPARE(::stat(QFile::encodeName(folder).constData(), &st), 0);
    // The process mask still applies: with 022, for instance, 0775 becomes 0755.
    QCOMPARE(st.st_mode & 07777, 0775 & ~mask);

    // The smallest free number, without leading zeros.
    QFile(folder + "/cache_2.bmp").open(QIODevice::WriteOnly);
    in->on_transfer_left_triggered();
    QCOMPARE(in->itemname, folder + "/cache_1.bmp");
    in->on_transfer_left_triggered();
    QCOMPARE(in->itemname, folder + "/cache_3.bmp");
    // The global path follows the home folder as well.
    QCOMPARE(tessaro_cache, folder);
}

void TestPageEdits::undoRedoSave()
{
    // One step and the state expected after it. The letters stand for paths that become known only
    // as the edits run.
    struct Step
    {
        const char *action; // "A", "B", "C" name the copy that edit writes
        const char *shown;
        const char *undo;
        const char *redo;
        QStringList states; // undo, redo, save, split and merge
    };
    // The last name under undo is where undo goes next. Under redo the last name is the state on
    // show and the one before it is where redo goes. After A, B and undo, A is shown with "P" and
    // "B A". C, made after everything was undone, drops A and B from redo; back at P, save is off
    // because there is no edit to write.
    const QList<Step> steps = {
        {"select", "P", "", "", {"off", "off", "off", "on"}},
        {"A", "A", "P", "A", {"on", "off", "on", "off"}},
        {"B", "B", "P A", "B", {"on", "off", "on", "off"}},
        {"undo", "A", "P", "B A", {"on", "on", "on", "off"}},
        {"undo", "P", "", "B A P", {"off", "on", "off", "off"}},
        {"redo", "A", "P", "B A", {"on", "on", "on", "off"}},
        {"redo", "B", "P A", "B", {"on", "off", "on", "off"}},
        {"undo", "A", "P", "B A", {"on", "on", "on", "off"}},
        {"undo", "P", "", "B A P", {"off", "on", "off", "off"}},
        {"C", "C", "P", "C", {"on", "off", "on", "off"}},
        {"save", "P", "", "", {"off", "off", "off", "on"}},
    };

    QMap<QString, QString> names;
    names["P"] = showNewPage("page.bmp", 24, 12, 8);
    // Turns a row's letters into paths. Skipping empty parts makes "" an empty list rather than a
    // list with one empty name.
    auto resolve = [&](const char *list) {
        QStringList paths;
        for (const QString &n : QString(list).split(' ', Qt::SkipEmptyParts))
            paths << names.value(n);
        return paths;
    };
    for (const Step &step : steps) {
        const QString action = step.action;
        if (action == "undo") {
            in->on_undo_triggered();
        } else if (action == "redo") {
            in->on_redo_triggered();
        } else if (action == "save") {
            in->on_save_triggered();
        } else if (action != "select") {
            in->on_transfer_left_triggered();
            // The copy's path is taken from the window, so the table does not depend on how copies
            // are numbered.
            names[action] = in->itemname;
        }
        const QByteArray where = "after " + action.toUtf8();
        QVERIFY2(in->itemname == names.value(step.shown), where);
        QVERIFY2(undolist == resolve(step.undo), where);
        QVERIFY2(redolist == resolve(step.redo), where);
        QVERIFY2(actionStates() == step.states, where + ": " + actionStates().join(' ').toUtf8());
    }
    // Save wrote C, one left turn of the page, and dropped the copies.
    QCOMPARE(facts(names["P"]).width, 8);
    // Save removes the folder itself, not only the copies in it.
    QVERIFY(!QFileInfo::exists(workingCopyFolder()));
}

void TestPageEdits::saveWritesPage_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("depth");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<int>("savedDepth");

    QTest::newRow("24-bit BMP, wipe") << "page.bmp" << 24 << "wipe" << 24;
    QTest::newRow("1-bit BMP, free angle") << "page.bmp" << 1 << "angle" << 1;
    // The crop's change to 8 bits must reach the saved page too.
    QTest::newRow("1-bit BMP, crop") << "page.bmp" << 1 << "crop" << 8;
    QTest::newRow("8-bit JPEG, left") << "page.jpg" << 8 << "left" << 8;
    QTest::newRow("24-bit JPEG, left") << "page.jpg" << 24 << "left" << 24;
    // The 255 bytes a name may have, most of them in characters of three.
    QTest::newRow("longest name, wipe") << QString(83, QChar(0x62a5)) + "ab.bmp" << 24 << "wipe" << 24;
}

void TestPageEdits::saveWritesPage()
{
    QFETCH(QString, name);
    QFETCH(int, depth);
    QFETCH(QString, edit);
    QFETCH(int, savedDepth);

    const QString page = showNewPage(name, depth, 12, 8);
    QVERIFY(!page.isEmpty());
    // Set explicitly, so that the comparison after the save does not depend on the mode a new file
    // happens to get.
    QVERIFY(QFile::setPermissions(page, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    const QFile::Permissions permissions = QFile::permissions(page);
    if (edit == "wipe")
        m_window->plx_WipeWhite(page, 2, 1, 4, 3, 255, 255, 255);
    else if (edit == "crop")
        m_window->plx_imageCut(page, 2, 1, 7, 5);
    else if (edit == "angle")
        m_window->plx_Rotate(page, 10);
    else
        m_window->plx_Rotate(page, 90);
    const QString copy = in->itemname;
    QVERIFY(copy != page);
    // Read before Save, which deletes the working copies.
    const QImage edited = rgb(copy);

    // A box of a failed save is answered, not waited for.
    ModalAnswerer answerer;
    in->on_save_triggered();
    // No button was arranged, as a successful save must not show a box.
    QCOMPARE(answerer.seen().size(), 0);

    QCOMPARE(in->itemname, page);
    QVERIFY(undolist.isEmpty() && redolist.isEmpty());
    QCOMPARE(actionStates(), QStringList({"off", "off", "off", "on"}));
    QVERIFY(!QFileInfo::exists(workingCopyFolder()));
    const Facts f = facts(page);
    QCOMPARE(f.depth, savedDepth);
    QCOMPARE(QSize(f.width, f.height), edited.size());
    // A JPEG records whole dots per inch.
    QCOMPARE(qRound(f.dpmX * 0.0254), 300);
    QCOMPARE(qRound(f.dpmY * 0.0254), 300);
    if (f.depth == 1)
        QVERIFY(f.pagePalette);
    // JPEG is lossy, so pixels are compared for BMP pages only.
    if (name.endsWith(".bmp"))
        QCOMPARE(rgb(page), edited);
    // Replaced whole: same permissions, nothing left beside it.
    QCOMPARE(QFile::permissions(page), permissions);
    // Hidden files are listed too, so a leftover temporary file would show up.
    QCOMPARE(QDir(outFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
    // The thumbnail and the status line follow the saved page.
    QCOMPARE(m_ui->listWidget->item(0)->icon().availableSizes().value(0),
             QSize(100 * edited.width() / edited.height(), 100));
    // The start and the end of the line are matched and what stands between is left open. The byte
    // count comes from the file as saved, so a line kept from before the save would not fit.
    const QString status = m_ui->statusBar->currentMessage();
    QVERIFY2(status.startsWith(QString("文件名：%1，宽：%2，高：%3，分辨率：300，").arg(name).arg(f.width).arg(f.height)),
             qPrintable(status));
    QVERIFY2(status.endsWith(QString("（%1字节）").arg(QFileInfo(page).size())), qPrintable(status));
}

void TestPageEdits::failedSaveKeepsEdit_data()
{
    QTest::addColumn<QString>("obstacle");
    QTest::newRow("full disk") << "disk";
    QTest::newRow("read-only page") << "page";
    QTest::newRow("read-only folder") << "folder";
}

void TestPageEdits::failedSaveKeepsEdit()
{
    QFETCH(QString, obstacle);

    const QString page = showNewPage("page.bmp", 24, 100, 100); // 30 054 bytes
    m_window->plx_WipeWhite(page, 10, 10, 20, 20, 255, 255, 255);
    const QString copy = in->itemname;
    const QImage edited = rgb(copy);
    const QByteArray before = fixtures::bytes(page);
    // Both modes are noted so that the obstacle can be cleared away for the second save.
    const QFile::Permissions pageMode = QFile::permissions(page);
    const QFile::Permissions folderMode = QFile::permissions(outFolder());

    ModalAnswerer answerer;
    answerer.press("OK");
    {
        // The page needs 54 + 100 x 300 = 30054 bytes, so a limit of 10000 stops the writing
        // part-way, while RLIM_INFINITY leaves the other rows unhindered.
        FileSizeLimit fullDisk(obstacle == "disk" ? 10000 : RLIM_INFINITY);
        PermissionsBind permissions;
        // Putting a new file in the page's place needs write permission on the folder only, so
        // this row shows that the page's own mode is respected too.
        if (obstacle == "page")
            QFile::setPermissions(page, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        // Without the write bit on the folder no file can be created beside the page.
        if (obstacle == "folder")
            QFile::setPermissions(outFolder(), folderMode & ~(QFile::WriteOwner | QFile::WriteUser));
        in->on_save_triggered();
        // Both modes are put back before the first check, because a failed check leaves the
        // function at once and the folder would stay read-only.
        QFile::setPermissions(outFolder(), folderMode);
        QFile::setPermissions(page, pageMode);
    }
    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(answerer.seen().at(0).title, QString("错误"));
    QCOMPARE(answerer.seen().at(0).text, QString("保存失败，图片未能写入"));

    // Nothing of the attempt is left beside the page.
    QVERIFY(fixtures::bytes(page) == before);
    QCOMPARE(QDir(outFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{"page.bmp"});
    // The edit is still pending: its copy is shown and on disk, and undo and save stay available.
    QCOMPARE(in->itemname, copy);
    QVERIFY(QFileInfo::exists(copy));
    QCOMPARE(undolist, QStringList{page});
    QCOMPARE(actionStates(), QStringList({"on", "off", "on", "off"}));

    // With the obstacle gone the same edit saves.
    in->on_save_triggered();
    // Still one box, the one from the failed attempt.
    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(rgb(page), edited);
    QVERIFY(!QFileInfo::exists(copy));
}

void TestPageEdits::savedPageMode_data()
{
    QTest::addColumn<bool>("deleted");
    QTest::newRow("page replaced") << false;
    QTest::newRow("page deleted meanwhile") << true;
}

void TestPageEdits::savedPageMode()
{
    QFETCH(bool, deleted);

    // The mask decides what a new file gets, so it is fixed for this function; it belongs to the
    // whole process and is put back further down.
    const mode_t oldMask = ::umask(002);
    const QString page = showNewPage("page.bmp", 24, 12, 8);
    // 0604 is a mode that no new file would get under this mask, so finding it after the save
    // shows that it was carried over from the old page.
    QVERIFY(::chmod(QFile::encodeName(page).constData(), 0604) == 0);
    in->on_transfer_left_triggered();
    if (deleted)
        QVERIFY(QFile::remove(page));
    in->on_save_triggered();
    ::umask(oldMask);

    // A replaced page keeps its mode; a new one gets what any new file in
    // the folder gets.
    QCOMPARE(facts(page).width, 8);
    struct stat st;
    QCOMPARE(::stat(QFile::encodeName(page).constData(), &st), 0);
    // A new file is asked for with 0666, and the mask 002 turns that into 0664.
    QCOMPARE(st.st_mode & 07777, mode_t(deleted ? 0664 : 0604));
}

void TestPageEdits::saveWithoutWorkingCopy()
{
    const QString page = showNewPage("page.bmp", 24, 12, 8);
    const QImage onDisk = rgb(page);
    in->on_transfer_left_triggered();
    // Makes sure that the turned copy is on show, or the later check that the view went back to
    // the page would prove nothing.
    QCOMPARE(PictureBox::TestAccess::image(in->picturebox).size(), QSize(8, 12));
    // Another run of the program cleared the shared cache folder.
    QVERIFY(QDir(workingCopyFolder()).removeRecursively());

    ModalAnswerer answerer;
    answerer.press("OK");
    in->on_save_triggered();
    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(answerer.seen().at(0).title, QString("错误"));
    // Differs from the text of a failed write: here the copy is gone, so a second attempt could
    // not succeed.
    QCOMPARE(answerer.seen().at(0).text, QString("保存失败，编辑后的图片已不存在"));

    // The page as it is on disk, in the view and the list.
    QCOMPARE(rgb(page), onDisk);
    QCOMPARE(in->itemname, page);
    QCOMPARE(PictureBox::TestAccess::image(in->picturebox).convertToFormat(QImage::Format_RGB32), onDisk);
    // 12 x 8 scaled to a height of 100 is 150 wide; a thumbnail of the turned copy would be only
    // 66 wide.
    QCOMPARE(m_ui->listWidget->item(0)->icon().availableSizes().value(0), QSize(150, 100));
    // The edit is given up, so no list may still name the deleted copy.
    QVERIFY(undolist.isEmpty() && redolist.isEmpty());
    QCOMPARE(actionStates(), QStringList({"off", "off", "off", "on"}));
}

void TestPageEdits::freeAngleTurnsClockwise_data()
{
    QTest::addColumn<int>("depth");
    QTest::newRow("1-bit") << 1;
    QTest::newRow("8-bit") << 8;
    QTest::newRow("24-bit") << 24;
}

void TestPageEdits::freeAngleTurnsClockwise()
{
    QFETCH(int, depth);

    // This page is drawn by hand rather than by showNewPage(), because the check needs one mark
    // away from the centre.
    m_window->ClearList();
    // A white 60 x 40 page with a black square centred at (47.5, 7.5).
    const QRect block(44, 4, 8, 8);
    FIBITMAP *dib = FreeImage_Allocate(60, 40, depth);
    RGBQUAD *pal = FreeImage_GetPalette(dib);
    // The loop fills 2 entries for 1 bit and 256 for 8; for 24 bits it does not run, as FreeImage
    // gives no palette and pal is null.
    for (int i = 0; i < (depth == 1 ? 2 : depth == 8 ? 256 : 0); ++i) {
        const BYTE grey = depth == 1 ? BYTE(255 * (1 - i)) : BYTE(i); // 1-bit: index 0 white
        pal[i] = RGBQUAD{grey, grey, grey, 0};
    }
    for (int r = 0; r < 40; ++r) {
        BYTE *line = FreeImage_GetScanLine(dib, 39 - r);
        // 1-bit pages need no filling: the memory starts zeroed and index 0 is white.
        if (depth != 1)
            std::memset(line, 0xFF, FreeImage_GetLine(dib));
        // In rows outside the square the second condition fails at once and the line stays white.
        for (int c = block.left(); c <= block.right() && block.contains(c, r); ++c) {
            // One bit per pixel, the leftmost in the highest bit: column 44 is byte 5 with mask
            // 0x08. Otherwise the pixel starts at byte c x depth / 8, which for column 44 is 44
            // with 8 bits and 132 with 24.
            if (depth == 1)
                line[c >> 3] |= BYTE(0x80 >> (c & 7));
            else
                std::memset(line + c * depth / 8, 0, size_t(depth / 8));
        }
    }
    QDir().mkpath(outFolder());
    const QString page = outFolder() + "/block.bmp";
    QVERIFY(FreeImage_Save(FIF_BMP, dib, QFile::encodeName(page).constData(), 0));
    FreeImage_Unload(dib);
    PageCatalogue::ensureFolder();
    PageCatalogue catalogue;
    QVERIFY(catalogue.open() && catalogue.createTable() && catalogue.insertPage(outFolder(), page, "bmp", 300));
    catalogue.close();
    m_window->add_listweight(1, page, true);

    in->mImagemagick(30);
    const QImage turned = rgb(in->itemname);
    // The canvas has to grow, or the turned corners would be cut off.
    QVERIFY(turned.width() > 60 && turned.height() > 40);

    // The square's centre turned 30 degrees about the page centre, on the
    // grown canvas: clockwise it lands right of the centre, a little above;
    // the other way round it would land near the top.
    const QPointF offset(17.5, -12.5);
    const double a = qDegreesToRadians(30.0);
    const QPointF centre(turned.width() / 2.0, turned.height() / 2.0);
    // With y growing downwards the usual rotation formula turns clockwise on screen. It gives
    // about (21.4, -2.1) from the centre; the opposite turn below gives about (8.9, -19.6).
    const QPointF clockwise = centre + QPointF(offset.x() * std::cos(a) - offset.y() * std::sin(a),
                                               offset.x() * std::sin(a) + offset.y() * std::cos(a));
    const QPointF counter = centre + QPointF(offset.x() * std::cos(a) + offset.y() * std::sin(a),
                                             -offset.x() * std::sin(a) + offset.y() * std::cos(a));
    // The two points lie some 21 pixels apart and the square reaches less than 6 from its centre,
    // so a turn the wrong way fails both checks.
    QCOMPARE(qGray(turned.pixel(clockwise.toPoint())), 0);
    QCOMPARE(qGray(turned.pixel(counter.toPoint())), 255);
}

void TestPageEdits::removeDirLeavesLinkTargets()
{
    QTemporaryDir outside;
    QVERIFY(QDir().mkpath(outside.filePath("dir")));
    QFile(outside.filePath("keep.txt")).open(QIODevice::WriteOnly);
    QFile(outside.filePath("dir/inner.txt")).open(QIODevice::WriteOnly);

    const QString folder = workingCopyFolder();
    QVERIFY(QDir().mkpath(folder + "/sub"));
    QFile(folder + "/cache_0.bmp").open(QIODevice::WriteOnly);
    QFile(folder + "/sub/cache_1.bmp").open(QIODevice::WriteOnly);
    QVERIFY(QFile::link(outside.filePath("keep.txt"), folder + "/file-link"));
    QVERIFY(QFile::link(outside.filePath("dir"), folder + "/sub/dir-link"));
    // A link without a target does not exist for calls that follow links. It has to be removed as
    // a link, or the folder would not be empty and could not be deleted.
    QVERIFY(QFile::link(outside.filePath("gone"), folder + "/dangling"));

    QCOMPARE(remove_dir(QFile::encodeName(folder).constData()), 0);
    // exists() follows links, so isSymLink() is asked as well to rule out a leftover link.
    QVERIFY(!QFileInfo(folder).exists() && !QFileInfo(folder).isSymLink());
    QVERIFY(QFileInfo::exists(outside.filePath("keep.txt")));
    QVERIFY(QFileInfo::exists(outside.filePath("dir/inner.txt")));

    // Gone already: nothing to do. Not examinable: -1.
    QCOMPARE(remove_dir(QFile::encodeName(folder).constData()), 0);
    // keep.txt is a plain file, so a path below it fails with a different error from a name that
    // is simply absent.
    QCOMPARE(remove_dir(QFile::encodeName(outside.filePath("keep.txt/x")).constData()), -1);
}

void TestPageEdits::cutMargins_data()
{
    QTest::addColumn<int>("depth");
    QTest::addColumn<QList<int>>("margins"); // top, bottom, left, right
    QTest::addColumn<QRect>("kept");
    QTest::addColumn<int>("resultDepth");

    // Of 12 x 8 pixels, 12 - 3 - 4 = 5 columns and 8 - 1 - 2 = 5 rows are left, starting at (3,
    // 1).
    QTest::newRow("1-bit") << 1 << QList<int>{1, 2, 3, 4} << QRect(3, 1, 5, 5) << 1;
    // An 8-bit page comes out of this function with 24 bits, while a 1-bit page keeps its depth.
    QTest::newRow("8-bit") << 8 << QList<int>{0, 3, 2, 0} << QRect(2, 0, 10, 5) << 24;
    QTest::newRow("24-bit") << 24 << QList<int>{2, 2, 5, 1} << QRect(5, 2, 6, 4) << 24;
    // 4 + 4 rows take up the whole height of 8, so the cut is refused.
    QTest::newRow("nothing left") << 24 << QList<int>{4, 4, 0, 0} << QRect() << 0;
    QTest::newRow("negative margin") << 24 << QList<int>{-1, 0, 0, 0} << QRect() << 0;
}

void TestPageEdits::cutMargins()
{
    QFETCH(int, depth);
    QFETCH(QList<int>, margins);
    QFETCH(QRect, kept);
    QFETCH(int, resultDepth);

    const QString page = showNewPage("page.bmp", depth, 12, 8);
    const QImage source = rgb(page);
    const QString cache = QDir(outFolder()).filePath("cut.bmp");
    // The rows share one folder, and a file from the row before would spoil the check that a
    // refused cut writes nothing.
    QFile::remove(cache);
    // The bitmap stays the caller's: it is passed to plx_Cut() and unloaded here afterwards.
    FIBITMAP *dib = FreeImage_Load(FIF_BMP, QFile::encodeName(page).constData(), 0);
    // Writes to the path given in cache instead of a numbered working copy, and returns 1 for a
    // cut made and 0 for one refused.
    const int written = m_window->plx_Cut(FIF_BMP, page, cache, dib, margins[0], margins[1], margins[2],
                                          margins[3], depth);
    FreeImage_Unload(dib);

    if (resultDepth == 0) {
        QCOMPARE(written, 0);
        QVERIFY(!QFileInfo::exists(cache));
        QCOMPARE(in->itemname, page);
        QVERIFY(undolist.isEmpty() && redolist.isEmpty());
        return;
    }
    QCOMPARE(written, 1);
    QCOMPARE(rgb(cache), source.copy(kept));
    const Facts f = facts(cache);
    QCOMPARE(f.depth, resultDepth);
    if (f.depth == 1)
        QVERIFY(f.pagePalette);
    // The lists and the state shown move as for any edit; the view and the
    // actions stay as they were.
    QCOMPARE(in->itemname, cache);
    QCOMPARE(undolist, QStringList{page});
    QCOMPARE(redolist, QStringList{cache});
    QCOMPARE(PictureBox::TestAccess::image(in->picturebox).convertToFormat(QImage::Format_RGB32), source);
    QCOMPARE(actionStates(), QStringList({"off", "off", "off", "on"}));
}

void TestPageEdits::windowPaintsDuringEdit()
{
    // The window's event loop runs while the page is being turned, so it
    // repaints instead of freezing.
    showNewPage("page.bmp", 24, 1240, 1754); // 150 dpi A4
    bool served = false;
    // A timer of 0 ms fires only when an event loop runs. None runs in this function itself, so
    // served can become true only inside the slot below.
    QTimer::singleShot(0, this, [&] { served = true; });
    in->on_transfer_right_triggered();
    QVERIFY(served);
    // The slot returns after the turn is finished: the copy is already on disk, as wide as the
    // page was high.
    QCOMPARE(facts(in->itemname).width, 1754);
}

// Select, undo and redo read the state they show while the window serves its
// event loop: the file is a pipe that gives the picture only once the window
// has served an event meanwhile, and until then the view shows what it had.
void TestPageEdits::viewReadsOffTheGuiThread_data()
{
    QTest::addColumn<QString>("step");
    QTest::newRow("select") << "select";
    QTest::newRow("undo") << "undo";
    QTest::newRow("redo") << "redo";
}

void TestPageEdits::viewReadsOffTheGuiThread()
{
    QFETCH(QString, step);
    const QString page = showNewPage("page.png", 24, 120, 80);
    QString fed = page;
    if (step == "select") {
        fed = outFolder() + "/second.png";
        QVERIFY(writePage(fed, 24, 60, 90));
        PageCatalogue catalogue;
        QVERIFY(catalogue.open() && catalogue.insertPage(outFolder(), fed, "png", 300));
        catalogue.close();
        // Listed but not selected, so that the click further down starts the read.
        m_window->add_listweight(2, fed, false);
    } else {
        in->on_transfer_left_triggered();
        // Redo reads the copy, so the edit is undone first; for undo it is the page file itself
        // that becomes the pipe.
        if (step == "redo") {
            fed = in->itemname;
            in->on_undo_triggered();
        }
    }
    // Content and size are read now, because the file is about to be replaced by a pipe.
    const QByteArray bytes = fixtures::bytes(fed);
    const QSize expected = QImage(fed).size();
    const QSize before = in->picturebox->image().size();
    // The pictures are told apart by size alone, so the two sizes have to differ.
    QVERIFY(expected != before);
    QVERIFY(QFile::remove(fed));
    // A reader of the pipe blocks until the writer thread opens it. If the window's own thread did
    // the reading, the timer could not fire, and served would still be false when the call
    // returns.
    QCOMPARE(::mkfifo(QFile::encodeName(fed).constData(), 0600), 0);

    std::atomic<bool> served{false};
    QSize seenMeanwhile;
    QTimer tick;
    connect(&tick, &QTimer::timeout, this, [&] {
        // Only the first tick counts: the bytes are not released before served is set, so at that
        // moment the read cannot have finished.
        if (!served) {
            seenMeanwhile = in->picturebox->image().size();
            served = true;
        }
    });
    // Started before the step, as the ticks have to arrive while its call is still running.
    tick.start(10);
    std::thread writer = feedPipeWhen(fed, bytes, served);
    if (step == "select")
        in->clickPage(m_ui->listWidget->item(1));
    else if (step == "undo")
        in->on_undo_triggered();
    else
        in->on_redo_triggered();
    // Joined before the function ends, since the thread refers to served.
    writer.join();
    tick.stop();

    QVERIFY(served);
    QCOMPARE(seenMeanwhile, before);
    QCOMPARE(in->picturebox->image().size(), expected);
    QCOMPARE(in->itemname, fed);
    QFile::remove(fed);
}

// A job's first page selects itself while the state of the page shown before
// is being read for the view (an undo, an adjustment taken over): the view,
// itemname and the lists then belong to the new page, never a mix, and Save
// cannot write the other page's state over it.
void TestPageEdits::pageArrivingMeanwhileKeepsItsOwnState_data()
{
    QTest::addColumn<QString>("step");
    QTest::newRow("undo") << "undo";
    QTest::newRow("adjustment taken over") << "adjust";
}

void TestPageEdits::pageArrivingMeanwhileKeepsItsOwnState()
{
    QFETCH(QString, step);
    const QString page = showNewPage("page.png", 24, 120, 80);
    const QString second = outFolder() + "/second.png";
    QVERIFY(writePage(second, 24, 60, 90));
    {
        PageCatalogue catalogue;
        QVERIFY(catalogue.open() && catalogue.insertPage(outFolder(), second, "png", 300));
    }
    // Kept to show after the save that the second page was not overwritten.
    const QByteArray secondBytes = fixtures::bytes(second);
    QByteArray bytes = fixtures::bytes(page);
    QString fed = page;
    // For undo the page itself is read again, so its file becomes the pipe while the turned copy
    // is on show.
    if (step == "undo") {
        in->on_transfer_left_triggered();
    } else {
        // Working copies are bitmaps.
        fed = outFolder() + "/adjusted.bmp";
        // The same picture encoded as a bitmap straight into bytes, which the pipe delivers later.
        QBuffer buffer(&bytes);
        bytes.clear();
        QVERIFY(buffer.open(QIODevice::WriteOnly) && QImage(page).save(&buffer, "BMP"));
    }
    QFile::remove(fed);
    QCOMPARE(::mkfifo(QFile::encodeName(fed).constData(), 0600), 0);

    std::atomic<bool> arrived{false};
    // Fires on the first pass of the event loop, which comes while the read of the pipe is
    // waiting. arrived is set only after the new page has been added, so the older state always
    // finishes reading after the page has changed.
    QTimer::singleShot(0, this, [&] {
        m_window->add_listweight(2, second, true);
        arrived = true;
    });
    std::thread writer = feedPipeWhen(fed, bytes, arrived);
    if (step == "undo")
        in->on_undo_triggered();
    else
        emit in->m_advaceImageProcessing->sign_advanceimage_processing(fed);
    writer.join();
    QVERIFY(arrived);
    // The state read stays on disk as a plain file, as it does in use.
    QFile::remove(fed);
    {
        QFile file(fed);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    }

    QCOMPARE(in->mCurrentfile, second);
    QCOMPARE(in->itemname, second);
    // 60 x 90 is the second page; the state that was being read is 120 x 80.
    QCOMPARE(in->picturebox->image().size(), QSize(60, 90));
    // The case that could lose data: the adjustment belongs to the first page, and Save must not
    // put it into the second.
    if (step == "adjust") {
        in->on_save_triggered();
        QCOMPARE(fixtures::bytes(second), secondBytes);
    }
    QFile::remove(fed);
    QFile::remove(second);
}

// An edit that ends after a job's first page took the view is not committed
// onto that page: its copy goes, and both pages stay as they are.
void TestPageEdits::editFinishingAfterAPageArrivedIsDropped()
{
    const QString page = showNewPage("page.png", 24, 120, 80);
    const QString second = outFolder() + "/second.png";
    QVERIFY(writePage(second, 24, 60, 90));
    {
        PageCatalogue catalogue;
        QVERIFY(catalogue.open() && catalogue.insertPage(outFolder(), second, "png", 300));
    }
    // Both files are noted first, because neither may change although an edit was made and Save
    // was called.
    const QByteArray pageBytes = fixtures::bytes(page);
    const QByteArray secondBytes = fixtures::bytes(second);
    // Delivered while the rotation waits for its worker.
    QTimer::singleShot(0, this, [&] { m_window->add_listweight(2, second, true); });
    // The page arrives while this call serves events, so the page on show is no longer the one
    // being turned when the edit ends.
    in->on_transfer_left_triggered();

    QCOMPARE(in->mCurrentfile, second);
    QCOMPARE(in->itemname, second);
    QVERIFY(undolist.isEmpty());
    QCOMPARE(in->picturebox->image().size(), QSize(60, 90));
    // With no edit pending on the new page, Save has nothing to write.
    in->on_save_triggered();
    QCOMPARE(fixtures::bytes(second), secondBytes);
    QCOMPARE(fixtures::bytes(page), pageBytes);
    QFile::remove(second);
}

namespace {

// The CRC-32 that PNG prescribes, worked out bit by bit. It has to be right, or a decoder may
// reject the file as damaged before its size matters.
quint32 pngCrc(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (char c : bytes) {
        // The cast keeps a byte above 0x7F from being sign-extended into the upper bits where char
        // is signed.
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = crc & 1 ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    return ~crc;
}

// A PNG whose header asks for a picture no memory holds (10^6 x 10^6).
QByteArray unholdablePng()
{
    // Appends one chunk: length, type, data, checksum, with the numbers in big-endian order. The
    // length covers the data alone, the checksum type and data together.
    auto chunk = [](QByteArray &out, const char *type, const QByteArray &data) {
        char word[4];
        qToBigEndian<quint32>(quint32(data.size()), word);
        out.append(word, 4);
        const QByteArray typed = QByteArray(type) + data;
        out.append(typed);
        qToBigEndian<quint32>(pngCrc(typed), word);
        out.append(word, 4);
    };
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    // The bytes not set below stay 0, the values for standard compression and filtering without
    // interlacing.
    QByteArray header(13, 0);
    qToBigEndian<quint32>(1000000, header.data());
    qToBigEndian<quint32>(1000000, header.data() + 4);
    header[8] = 8; // bits per sample
    header[9] = 2; // RGB
    chunk(png, "IHDR", header);
    // The length is passed explicitly because the bytes include zeros, at which a plain C string
    // would end.
    chunk(png, "IDAT", QByteArray("\x78\x9c\x03\x00\x00\x00\x00\x01", 8));
    chunk(png, "IEND", QByteArray());
    return png;
}

} // namespace

// A picture that cannot be held is told; the page, the lists and the window
// go on as they were.
void TestPageEdits::pageTooLargeToHold_data()
{
    QTest::addColumn<QString>("step");
    QTest::newRow("select") << "select";
    QTest::newRow("undo") << "undo";
}

void TestPageEdits::pageTooLargeToHold()
{
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("AddressSanitizer ends the process on an allocation it cannot serve");
#endif
    QFETCH(QString, step);
    // Qt's image reader turns down large pictures by a limit of its own. With 0 that limit is off,
    // and the failure comes from the memory request itself.
    QImageReader::setAllocationLimit(0); // as the program runs
    const QString page = showNewPage("page.png", 24, 120, 80);
    QString copy;
    QString huge = page;
    // For "select" the picture becomes a second page that is clicked later; for "undo" it replaces
    // the page file after the turn, so that undo has to read it.
    if (step == "select") {
        huge = outFolder() + "/second.png";
        PageCatalogue catalogue;
        QVERIFY(catalogue.open() && catalogue.insertPage(outFolder(), huge, "png", 300));
        catalogue.close();
    } else {
        in->on_transfer_left_triggered();
        copy = in->itemname;
    }
    QFile out(huge);
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(unholdablePng());
    // Closed before the window reads it, so that all bytes have reached the file.
    out.close();
    if (step == "select")
        m_window->add_listweight(2, huge, false);
    const QSize before = in->picturebox->image().size();

    ModalAnswerer answerer;
    answerer.press("OK");
    if (step == "select")
        in->clickPage(m_ui->listWidget->item(1));
    else
        in->on_undo_triggered();
    // Exactly one message, so the failure is not reported twice.
    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(answerer.seen().at(0).title, QString("错误"));
    QCOMPARE(answerer.seen().at(0).text, QString("内存不足，图片无法显示"));

    if (step == "select") {
        // Nothing of the page before stays in view, and nothing can be edited.
        QCOMPARE(in->itemname, huge);
        QVERIFY(in->picturebox->image().isNull());
        QVERIFY(!m_ui->transfer_left->isEnabled());
        // Going back to the first page shows it again and brings the edit actions back, so the
        // failure does not stick.
        in->clickPage(m_ui->listWidget->item(0));
        QCOMPARE(in->picturebox->image().size(), QSize(120, 80));
        QVERIFY(m_ui->transfer_left->isEnabled());
    } else {
        // The edit stays shown and pending, its copy where it was.
        QCOMPARE(in->itemname, copy);
        // Undo has not moved the lists, so it can be tried again.
        QCOMPARE(undolist, QStringList{page});
        QCOMPARE(redolist, QStringList{copy});
        QCOMPARE(in->picturebox->image().size(), before);
        QCOMPARE(actionStates(), QStringList({"on", "off", "on", "off"}));
        QVERIFY(QFileInfo::exists(copy));
    }
}

// The generated main() accepts names of test functions on the command line, so that one can be run
// by itself.
QTEST_MAIN(TestPageEdits)
#include "tst_pageedits.moc"
