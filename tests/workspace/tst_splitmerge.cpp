// Split and merge of pages: the pieces and the merged page pixel by pixel,
// the new names, the renumbered list and catalogue, and what a refusal or a
// failed write or a busy catalogue leaves behind. One main window per process.
#include "cataloguelock.h"
#include "modalanswerer.h"
#include "pageedits.h"
#include "pagecatalogue.h"
#include "pagefixtures.h"
#include "picturebox.h"
#include "sanesandbox.h"
#include "tessaromainwindow.h"
#include "ui_tessaromainwindow.h"
#include "mainwindowaccess.h"
#include "waitingdialog.h"
#include "windowtest.h"

#include <QPainter>
#include <QtTest>

using namespace fixtures;

// Splits and merges pages in one main window that all tests share, and compares the list, the
// catalogue and the files on disk. scanPages gives each test that uses the window a fresh folder,
// catalogue and list, so it has to come before selections and snapshots. Refusals and failures are
// checked by taking snapshots of contents, modes and rows and expecting them unchanged. Locks on
// the catalogue stand in for another program, and answerers press the buttons of the message
// boxes.
class TestSplitMerge : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void splitThirdOfFive_data();
    void splitThirdOfFive();
    void splitRefused_data();
    void splitRefused();
    void splitWaitsForPendingEdit();
    void splitFileName_data();
    void splitFileName();
    void mergeTwoPages_data();
    void mergeTwoPages();
    void mergeNeedsTwoPages();
    void failureChangesNothing_data();
    void failureChangesNothing();
    void busyCatalogueWaitsUnderNote_data();
    void busyCatalogueWaitsUnderNote();
    void mergeStagedUntilListed_data();
    void mergeStagedUntilListed();

private:
    // depth is in bits per pixel. type serves both as the file suffix and as the type stored in
    // the catalogue.
    struct PageSpec
    {
        int depth;
        QSize size;
        QString type = "bmp";
    };
    // Replaces the list with these pages (page-1.bmp ...), page 1 shown.
    QStringList scanPages(const QList<PageSpec> &pages);
    QString outFolder() const { return m_sandbox->home() + "/out"; }
    QStringList labels() const { return WindowTest::labels(m_ui->listWidget); }
    QStringList tooltips() const { return WindowTest::tipNames(m_ui->listWidget); }
    QStringList catalogueRows() const;
    QMap<QString, QByteArray> folderContents() const;
    QMap<QString, QFile::Permissions> folderModes() const;
    QListWidgetItem *item(int row) const { return m_ui->listWidget->item(row); }

    QScopedPointer<SaneSandbox> m_sandbox;
    TessaroMainwindow *m_window = nullptr;
    Ui::TessaroMainwindow *m_ui = nullptr;
    // Gives the tests the window's private members; it refers to m_window and is therefore made
    // after it.
    QScopedPointer<TessaroMainwindow::TestAccess> in;
};

void TestSplitMerge::initTestCase()
{
    Q_INIT_RESOURCE(picture);
    // The sandbox comes first because the window and outFolder() work below its home.
    m_sandbox.reset(new SaneSandbox({}));
    m_window = WindowTest::showWindow();
    in.reset(new TessaroMainwindow::TestAccess(m_window));
    m_ui = in->ui;
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
}

void TestSplitMerge::cleanupTestCase()
{
    WindowTest::closeWindow(m_window, m_ui->listWidget);
}

// The window's list is emptied before the old files go. The files and their rows are then written
// and the catalogue closed before the list is filled, so the three agree when the window gets its
// first page.
QStringList TestSplitMerge::scanPages(const QList<PageSpec> &pages)
{
    m_window->ClearList();
    QDir(outFolder()).removeRecursively();
    QDir().mkpath(outFolder());
    PageCatalogue::ensureFolder();
    PageCatalogue catalogue;
    catalogue.open();
    catalogue.createTable();
    QStringList files;
    for (int i = 0; i < pages.size(); ++i) {
        const QString file = QString("%1/page-%2.%3").arg(outFolder()).arg(i + 1).arg(pages.at(i).type);
        writePage(file, pages.at(i).depth, pages.at(i).size.width(), pages.at(i).size.height(), 7 * i);
        catalogue.insertPage(outFolder(), file, pages.at(i).type, 300);
        files << file;
    }
    catalogue.close();
    // Page numbers start at 1, so list row 0 is page 1; the flag is true for that page alone.
    for (int i = 0; i < files.size(); ++i)
        m_window->add_listweight(i + 1, files.at(i), i == 0);
    return files;
}

// Opens a connection of its own on each call, so it reports what is stored and not what the window
// believes. A row reads like "4 page-3-001.bmp"; a catalogue that cannot be read gives an empty
// list.
QStringList TestSplitMerge::catalogueRows() const
{
    PageCatalogue catalogue;
    QList<CatalogueRow> rows;
    QStringList texts;
    if (catalogue.open() && catalogue.allRows(&rows))
        for (const CatalogueRow &row : rows)
            texts << QString("%1 %2").arg(row.id).arg(QFileInfo(row.filename).fileName());
    return texts;
}

// Hidden files are included, so a temporary picture left behind makes two snapshots differ.
QMap<QString, QByteArray> TestSplitMerge::folderContents() const
{
    QMap<QString, QByteArray> contents;
    for (const QString &name : QDir(outFolder()).entryList(QDir::Files | QDir::Hidden))
        contents[name] = fixtures::bytes(outFolder() + "/" + name);
    return contents;
}

// Kept apart from the contents because a file can be restored byte for byte and still come back
// with other permissions.
QMap<QString, QFile::Permissions> TestSplitMerge::folderModes() const
{
    QMap<QString, QFile::Permissions> modes;
    for (const QString &name : QDir(outFolder()).entryList(QDir::Files | QDir::Hidden))
        modes[name] = QFile::permissions(outFolder() + "/" + name);
    return modes;
}

void TestSplitMerge::splitThirdOfFive_data()
{
    QTest::addColumn<int>("option");
    QTest::addColumn<int>("depth");
    QTest::addColumn<int>("pos");
    // The two parts tile the 12 x 8 page. A split at row 5 keeps rows 0 to 4 and moves rows 5 to
    // 7, three in number, to the new page.
    QTest::addColumn<QRect>("keptPart");
    QTest::addColumn<QRect>("newPart");

    QTest::newRow("rows, 24-bit") << 1 << 24 << 5 << QRect(0, 0, 12, 5) << QRect(0, 5, 12, 3);
    // 1 is the smallest position allowed: it leaves a single row in the kept page.
    QTest::newRow("rows, 8-bit, first row kept") << 1 << 8 << 1 << QRect(0, 0, 12, 1) << QRect(0, 1, 12, 7);
    // Column 7 is not on a byte boundary at one bit per pixel, so the new piece's bits have to be
    // shifted.
    QTest::newRow("columns, 1-bit") << 2 << 1 << 7 << QRect(0, 0, 7, 8) << QRect(7, 0, 5, 8);
    // 11 is the largest position allowed across 12 columns; one column remains for the new page.
    QTest::newRow("columns, 24-bit") << 2 << 24 << 11 << QRect(0, 0, 11, 8) << QRect(11, 0, 1, 8);
}

void TestSplitMerge::splitThirdOfFive()
{
    QFETCH(int, option);
    QFETCH(int, depth);
    QFETCH(int, pos);
    QFETCH(QRect, keptPart);
    QFETCH(QRect, newPart);

    const QStringList files = scanPages(QList<PageSpec>(5, PageSpec{depth, QSize(12, 8)}));
    m_window->setListWidgetCurrentIndex(item(2));
    // Read before the split, which overwrites this file with the kept part.
    const QImage original = rgb(files.at(2));

    // Option 1 uses y and option 2 uses x. The other coordinate lies outside the page on purpose
    // and must have no effect.
    m_window->getselectedSplitPoint(option == 1 ? QPoint(-40, pos) : QPoint(pos, 99), option);

    const QString newFile = outFolder() + "/page-3-001.bmp";
    QCOMPARE(labels(), QStringList({"00001", "00002", "00003", "00004", "00005", "00006"}));
    QCOMPARE(tooltips(), QStringList({"page-1.bmp", "page-2.bmp", "page-3.bmp", "page-3-001.bmp", "page-4.bmp",
                                      "page-5.bmp"}));
    QCOMPARE(catalogueRows(), QStringList({"1 page-1.bmp", "2 page-2.bmp", "3 page-3.bmp", "4 page-3-001.bmp",
                                           "5 page-4.bmp", "6 page-5.bmp"}));
    // mCurrentItem counts from 1, so 3 and list row 2 mean the same page: the kept part stays the
    // shown one.
    QCOMPARE(in->mCurrentItem, 3);
    QCOMPARE(m_ui->listWidget->currentItem(), item(2));
    QCOMPARE(in->itemname, files.at(2));

    QCOMPARE(rgb(files.at(2)), original.copy(keptPart));
    QCOMPARE(rgb(newFile), original.copy(newPart));
    // Both pieces must keep the colour depth and resolution of the page, and at one bit its
    // palette too.
    for (const QString &piece : {files.at(2), newFile}) {
        const Facts f = facts(piece);
        QCOMPARE(f.depth, depth);
        QCOMPARE(f.dpmX, kDpm);
        if (depth == 1)
            QVERIFY(f.pagePalette);
    }
    // The other pages are untouched.
    QCOMPARE(rgb(files.at(3)).size(), QSize(12, 8));
}

void TestSplitMerge::splitRefused_data()
{
    QTest::addColumn<int>("option");
    QTest::addColumn<int>("pos");
    QTest::addColumn<bool>("rowMissing");
    QTest::addColumn<QString>("text");

    // A split needs 0 < position < size, with size 8 for rows and 12 for columns, or one piece
    // would be empty.
    const QString edge = "拆分线不能画到图像的边界";
    QTest::newRow("top edge") << 1 << 0 << false << edge;
    QTest::newRow("bottom edge") << 1 << 8 << false << edge;
    QTest::newRow("above the page") << 1 << -3 << false << edge;
    QTest::newRow("right edge") << 2 << 12 << false << edge;
    // Position 4 is a valid split, so the missing row is the sole reason for this refusal.
    QTest::newRow("no catalogue row") << 1 << 4 << true << "找不到该图片的记录，不能拆分";
}

void TestSplitMerge::splitRefused()
{
    QFETCH(int, option);
    QFETCH(int, pos);
    QFETCH(bool, rowMissing);
    QFETCH(QString, text);

    scanPages(QList<PageSpec>(3, PageSpec{24, QSize(12, 8)}));
    m_window->setListWidgetCurrentIndex(item(2));
    // Row 3 is removed behind the window's back; the list still shows the page.
    if (rowMissing) {
        PageCatalogue catalogue;
        QVERIFY(catalogue.open() && catalogue.deleteRow(3));
    }
    // Taken after the row was removed, so the missing row belongs to the state that must stay.
    const QStringList rows = catalogueRows();
    const auto files = folderContents();

    ModalAnswerer answerer;
    answerer.press("OK");
    // SplitImage returns 0 when it refuses and 1 when the split was made.
    QCOMPARE(m_window->SplitImage(in->itemname, pos, option), 0);
    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(answerer.seen().at(0).title, QString("提示"));
    QCOMPARE(answerer.seen().at(0).text, text);

    QVERIFY(folderContents() == files);
    QCOMPARE(catalogueRows(), rows);
    QCOMPARE(labels(), QStringList({"00001", "00002", "00003"}));
}

// A split line armed before an edit must not cut the working copy: its new
// piece would land in the cache folder with a catalogue row of its own.
void TestSplitMerge::splitWaitsForPendingEdit()
{
    const QStringList files = scanPages(QList<PageSpec>(3, PageSpec{24, QSize(12, 8)}));
    m_window->setListWidgetCurrentIndex(item(1));
    const auto pages = folderContents();
    const QStringList rows = catalogueRows();
    // Compares with the snapshots taken before the edit. The last check looks for a new piece in
    // the folder of working copies, where a split of the wrong file would put it.
    auto unchanged = [&] {
        QVERIFY(folderContents() == pages);
        QCOMPARE(catalogueRows(), rows);
        QCOMPARE(labels(), QStringList({"00001", "00002", "00003"}));
        QCOMPARE(QDir(workingCopyFolder()).entryList({"*-001*"}, QDir::Files), QStringList());
    };

    // Arms the split line, then rotates the page. The rotation makes itemname point to a working
    // copy instead of the page's file.
    in->on_action_split_tb_triggered();
    in->on_transfer_left_triggered();
    QVERIFY(in->itemname != files.at(1));

    // The armed line is gone: a gesture over the page splits nothing.
    QSignalSpy splitPoints(in->picturebox, &PictureBox::selected_split_point);
    PictureBox *view = in->picturebox;
    const QPoint centre = view->rect().center();
    QTest::mousePress(view, Qt::LeftButton, {}, centre);
    QTest::mouseMove(view, centre + QPoint(3, 2));
    QTest::mouseRelease(view, Qt::LeftButton, {}, centre + QPoint(3, 2));
    QCOMPARE(splitPoints.size(), 0);

    // A split point reaching the window anyway is ignored, also after undo
    // back to the page while the working copy can still be redone.
    m_window->getselectedSplitPoint(QPoint(0, 4), 1);
    unchanged();
    // itemname is the page's own file again after undo, so that name alone does not tell that an
    // edit is still pending.
    in->on_undo_triggered();
    QCOMPARE(in->itemname, files.at(1));
    m_window->getselectedSplitPoint(QPoint(0, 4), 1);
    unchanged();

    // Once the edit is settled the page splits again.
    in->on_save_triggered();
    m_window->getselectedSplitPoint(QPoint(0, 4), 1);
    QCOMPARE(labels(), QStringList({"00001", "00002", "00003", "00004"}));
    // The piece is named after the page and listed directly behind it, in row 2.
    QCOMPARE(tooltips().at(2), QString("page-2-001.bmp"));
}

void TestSplitMerge::splitFileName_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("expected");

    // a-001.jpg is taken, so counting goes on to 002.
    QTest::newRow("first free number") << "a.jpg" << "jpg" << QStringList{"a-001.jpg"} << "a-002.jpg";
    // The type is matched with case: jpg is not found in A.JPG, so the whole name is kept and the
    // number and type are appended.
    QTest::newRow("type not in the name") << "A.JPG" << "jpg" << QStringList() << "A.JPG-001.jpg";
    // The search is limited to the file name; a match in the folder part would cut the path apart.
    QTest::newRow("type in the folder name") << "x.jpg.d/a.jpg" << "jpg" << QStringList() << "x.jpg.d/a-001.jpg";
    // The name is cut at the first .bmp and the rest dropped, which gives b-001.bmp and not
    // b.bmp-001.bmp.
    QTest::newRow("first occurrence in the name") << "b.bmp.bmp" << "bmp" << QStringList() << "b-001.bmp";
}

void TestSplitMerge::splitFileName()
{
    QFETCH(QString, page);
    QFETCH(QString, type);
    QFETCH(QStringList, existing);
    QFETCH(QString, expected);

    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("x.jpg.d"));
    // Opening for writing creates an empty file, and the temporary QFile closes it at once. The
    // name is all that counts here.
    for (const QString &name : existing)
        QFile(dir.filePath(name)).open(QIODevice::WriteOnly);
    QCOMPARE(PageEdits::splitFileName(dir.filePath(page), type), dir.filePath(expected));
}

void TestSplitMerge::mergeTwoPages_data()
{
    QTest::addColumn<int>("option");
    QTest::addColumn<int>("depth3");
    QTest::addColumn<QSize>("size3");
    QTest::addColumn<int>("depth5");
    QTest::addColumn<QSize>("size5");
    QTest::addColumn<QSize>("mergedSize");
    // at3 and at5 are the top left corners of pages 3 and 5 in the merged page. Side by side, 61 -
    // 50 = 11 rows are spare: 5 go below and 6 above, so page 3 starts at y = 6. Stacked, 100 - 81
    // = 19 columns are spare: 9 go left and 10 right, so page 5 starts at x = 9.
    QTest::addColumn<QPoint>("at3");
    QTest::addColumn<QPoint>("at5");

    // The shorter page: half the difference below, the odd row above.
    QTest::newRow("side by side") << 1 << 24 << QSize(100, 50) << 24 << QSize(80, 61) << QSize(180, 61)
                                  << QPoint(0, 6) << QPoint(100, 0);
    // The narrower page: half the difference left, the odd column right.
    QTest::newRow("stacked") << 2 << 24 << QSize(100, 20) << 24 << QSize(81, 15) << QSize(100, 35) << QPoint(0, 0)
                             << QPoint(9, 20);
    QTest::newRow("1-bit with 24-bit") << 1 << 1 << QSize(20, 10) << 24 << QSize(20, 10) << QSize(40, 10)
                                       << QPoint(0, 0) << QPoint(20, 0);
    QTest::newRow("8-bit over 1-bit") << 2 << 8 << QSize(16, 9) << 1 << QSize(16, 9) << QSize(16, 18)
                                      << QPoint(0, 0) << QPoint(0, 9);
}

void TestSplitMerge::mergeTwoPages()
{
    QFETCH(int, option);
    QFETCH(int, depth3);
    QFETCH(QSize, size3);
    QFETCH(int, depth5);
    QFETCH(QSize, size5);
    QFETCH(QSize, mergedSize);
    QFETCH(QPoint, at3);
    QFETCH(QPoint, at5);

    const PageSpec plain{24, QSize(12, 8)};
    const QStringList files = scanPages({plain, plain, {depth3, size3}, plain, {depth5, size5}});
    // The expected page is painted here independently of the merge. Starting from white fixes the
    // colour of the area that neither page covers.
    QImage expected(mergedSize, QImage::Format_RGB32);
    expected.fill(Qt::white);
    {
        // The block ends the painter before the image is compared.
        QPainter painter(&expected);
        painter.drawImage(at3, rgb(files.at(2)));
        painter.drawImage(at5, rgb(files.at(4)));
    }
    // Selected in the opposite order of their numbers.
    m_ui->listWidget->setCurrentItem(item(4), QItemSelectionModel::ClearAndSelect);
    // Page 3 must still come first and take the result, and page 5 must be the one removed: page
    // number decides, not the order of selection.
    item(2)->setSelected(true);

    if (option == 1)
        in->on_action_merge_lr_triggered();
    else
        in->on_action_merge_tb_triggered();

    QCOMPARE(rgb(files.at(2)), expected);
    const Facts f = facts(files.at(2));
    // The result has 24 bits even when one or both pages had fewer.
    QCOMPARE(f.depth, 24);
    QCOMPARE(f.dpmX, kDpm);
    QVERIFY(!QFileInfo::exists(files.at(4)));
    QCOMPARE(labels(), QStringList({"00001", "00002", "00003", "00004"}));
    QCOMPARE(catalogueRows(), QStringList({"1 page-1.bmp", "2 page-2.bmp", "3 page-3.bmp", "4 page-4.bmp"}));
    // The page that stood before the removed one is shown.
    QCOMPARE(in->mCurrentItem, 4);
    QCOMPARE(in->itemname, files.at(3));
    // The thumbnail is 100 high and keeps the aspect ratio in whole pixels: 180 x 61 gives a width
    // of 18000 / 61 = 295. value(0) turns a missing icon into a failed comparison.
    QCOMPARE(item(2)->icon().availableSizes().value(0),
             QSize(100 * mergedSize.width() / mergedSize.height(), 100));
}

void TestSplitMerge::mergeNeedsTwoPages()
{
    scanPages(QList<PageSpec>(3, PageSpec{24, QSize(12, 8)}));
    const auto files = folderContents();
    // Three selected pages are too many, so the refusal covers more than a selection that is too
    // small.
    m_ui->listWidget->selectAll();
    ModalAnswerer answerer;
    answerer.press("OK");
    in->on_action_merge_lr_triggered();
    // value(0) gives an empty entry if no box appeared, so the comparison fails instead of reading
    // past the end of the list.
    QCOMPARE(answerer.seen().value(0).title, QString("提示"));
    QCOMPARE(answerer.seen().value(0).text, QString("请选择两张需要合并的图片"));
    QVERIFY(folderContents() == files);
    QCOMPARE(labels().size(), 3);
}

void TestSplitMerge::failureChangesNothing_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("obstacle");
    // Largest file size in bytes for the disk rows; 0 means no limit. Split at row 90, the new
    // piece takes 54 + 10 * 300 = 3054 bytes and fits into 20000, while the kept piece takes 54 +
    // 90 * 300 = 27054 and does not.
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");

    // 100 x 100 colour BMPs of 30 054 bytes. The split's new piece (10 rows)
    // fits, the kept piece does not; the merged page does not fit.
    QTest::newRow("split, second piece") << "split" << "disk" << 20000 << "错误" << "拆分失败，图片未能写入";
    // Stacked, the pages need 54 + 200 * 300 = 60054 bytes. The limit lies above one source page
    // and below the result.
    QTest::newRow("merge") << "merge" << "disk" << 40000 << "错误" << "合并失败，图片未能写入";
    // The page that would be replaced is read-only.
    QTest::newRow("split, read-only page") << "split" << "read-only" << 0 << "错误" << "拆分失败，图片未能写入";
    QTest::newRow("merge, read-only page") << "merge" << "read-only" << 0 << "错误" << "合并失败，图片未能写入";
    // No temporary file can be made beside the page; the page itself could
    // be written, but not whole or not at all.
    QTest::newRow("merge, read-only folder") << "merge" << "folder" << 0 << "错误" << "合并失败，图片未能写入";
    // The second page of the merge is no picture.
    QTest::newRow("merge, unreadable page") << "merge" << "unreadable" << 0 << "错误" << "合并失败，图片未能读取";
    // Another program holds the catalogue for longer than the busy timeout.
    QTest::newRow("split, catalogue busy") << "split" << "busy" << 0 << "提示"
                                           << "图片列表正被占用，不能拆分，请稍后重试";
    QTest::newRow("merge, catalogue busy") << "merge" << "busy" << 0 << "提示"
                                           << "图片列表正被占用，未能合并，请稍后重试";
    // It lets reads through: the lookup finds the row, the rewrite is refused.
    QTest::newRow("split, catalogue busy for writes") << "split" << "writes busy" << 0 << "提示"
                                                      << "图片列表正被占用，不能拆分，请稍后重试";
    QTest::newRow("merge, catalogue busy for writes") << "merge" << "writes busy" << 0 << "提示"
                                                      << "图片列表正被占用，未能合并，请稍后重试";
    // The catalogue file is read-only: not busy, and no retry helps.
    QTest::newRow("split, catalogue read-only") << "split" << "catalogue" << 0 << "错误"
                                                << "拆分失败，图片列表未能更新";
    QTest::newRow("merge, catalogue read-only") << "merge" << "catalogue" << 0 << "错误"
                                                << "合并失败，图片列表未能更新";
}

void TestSplitMerge::failureChangesNothing()
{
    QFETCH(QString, operation);
    QFETCH(QString, obstacle);
    QFETCH(int, limit);
    QFETCH(QString, title);
    QFETCH(QString, text);

    // A short timeout makes the rows with a held catalogue fail soon; the lock below outlasts it.
    PageCatalogue::setDefaultBusyTimeout(200);
    const QStringList pages = scanPages(QList<PageSpec>(3, PageSpec{24, QSize(100, 100)}));
    // A mode of its own, which a page put back must keep.
    QVERIFY(QFile::setPermissions(pages.at(0), QFile::ReadOwner | QFile::WriteOwner));
    // Prepares both operations whatever the row asks for: the split works on page 2, the shown
    // one, and the merge on the selected pages 1 and 3.
    m_window->setListWidgetCurrentIndex(item(1));
    m_ui->listWidget->setCurrentItem(item(0), QItemSelectionModel::ClearAndSelect);
    item(2)->setSelected(true);
    // The file the operation would overwrite: page 2 for the split, page 1 for the merge.
    const QString written = pages.at(operation == "split" ? 1 : 0);
    if (obstacle == "read-only")
        QVERIFY(QFile::setPermissions(written, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    if (obstacle == "unreadable") {
        QFile damaged(pages.at(2));
        QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The data begins with the BMP signature, but no valid header or pixels follow.
        damaged.write("BM no picture");
    }
    // The snapshots come after the damage and the mode change, so these count as part of the state
    // to be kept.
    const auto files = folderContents();
    const auto modes = folderModes();
    const QStringList rows = catalogueRows();
    const QStringList shownTooltips = tooltips();
    // A failed comparison in here leaves the lambda and not the test, so the modes changed below
    // are still restored.
    auto run = [&] {
        if (operation == "split")
            QCOMPARE(m_window->SplitImage(in->itemname, 90, 1), 0);
        else
            in->on_action_merge_tb_triggered();
    };

    ModalAnswerer answerer;
    answerer.press("OK");
    // Matches "busy" as well as "writes busy". The lock lasts until the end of this branch, so it
    // is gone before the second try.
    if (obstacle.endsWith("busy")) {
        CatalogueLock lock(obstacle == "busy" ? CatalogueLock::Everything : CatalogueLock::Writes);
        QVERIFY(lock.held());
        run();
    } else {
        // Remembered so that the obstacle can be taken away again; later reads and the next
        // scanPages need the usual access.
        const QFile::Permissions catalogueMode = QFile::permissions(PageCatalogue::filePath());
        const QFile::Permissions folderMode = QFile::permissions(outFolder());
        if (obstacle == "catalogue")
            QVERIFY(QFile::setPermissions(PageCatalogue::filePath(), QFile::ReadOwner | QFile::ReadGroup));
        if (obstacle == "folder")
            QVERIFY(QFile::setPermissions(outFolder(), QFile::ReadOwner | QFile::ExeOwner));
        // Bound to this block, since the second try further down has to write files beyond the
        // limit.
        FileSizeLimit fullDisk{limit > 0 ? rlim_t(limit) : RLIM_INFINITY};
        PermissionsBind permissions;
        run();
        QFile::setPermissions(PageCatalogue::filePath(), catalogueMode);
        QFile::setPermissions(outFolder(), folderMode);
    }
    // One failure may bring up one box, even when several steps have to be undone.
    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(answerer.seen().at(0).title, title);
    QCOMPARE(answerer.seen().at(0).text, text);

    // Names first: a failed QCOMPARE prints what differs, whereas the comparison of contents below
    // just reports false.
    QCOMPARE(folderContents().keys(), files.keys());
    QVERIFY(folderContents() == files);
    // Page 1 was given a mode of its own, so a merge that puts back a fresh copy with default
    // permissions fails here.
    QVERIFY(folderModes() == modes);
    QCOMPARE(catalogueRows(), rows);
    QCOMPARE(tooltips(), shownTooltips);
    QCOMPARE(labels(), QStringList({"00001", "00002", "00003"}));
    QVERIFY(!in->m_waitingDialog->isVisible());

    // The disk and busy rows alone go on to a second try. A read-only or unreadable page is still
    // in that state at this point.
    if (obstacle != "disk" && !obstacle.endsWith("busy"))
        return;
    // Tried again, the work is done once, from the pages as they were.
    if (operation == "split")
        QCOMPARE(m_window->SplitImage(in->itemname, 90, 1), 1);
    else
        in->on_action_merge_tb_triggered();
    // The count is still that of the first try, so the second one asked and reported nothing.
    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(labels().size(), operation == "split" ? 4 : 2);
    const QString changed = operation == "split" ? pages.at(1) : pages.at(0);
    // The split keeps 90 of 100 rows; the merge stacks 100 + 100 = 200.
    QCOMPARE(facts(changed).height, operation == "split" ? 90 : 200);
}

void TestSplitMerge::busyCatalogueWaitsUnderNote_data()
{
    QTest::addColumn<QString>("operation");
    QTest::newRow("split") << "split";
    QTest::newRow("merge") << "merge";
}

// While another program holds the catalogue, the window keeps serving its
// event loop under the busy note.
void TestSplitMerge::busyCatalogueWaitsUnderNote()
{
    QFETCH(QString, operation);
    // Long enough for the lock to be released within the wait, so the operation succeeds instead
    // of giving up.
    PageCatalogue::setDefaultBusyTimeout(5000);
    scanPages(QList<PageSpec>(3, PageSpec{24, QSize(12, 8)}));
    m_window->setListWidgetCurrentIndex(item(1));
    m_ui->listWidget->setCurrentItem(item(0), QItemSelectionModel::ClearAndSelect);
    item(2)->setSelected(true);

    CatalogueLock lock;
    QVERIFY(lock.held());
    // Must be set up before the operation, which does not return while it waits. The release hangs
    // on the note becoming visible.
    lock.releaseOnceShown(in->m_waitingDialog);
    ModalAnswerer answerer;
    if (operation == "split")
        QCOMPARE(m_window->SplitImage(in->itemname, 4, 1), 1);
    else
        in->on_action_merge_tb_triggered();
    // A released lock proves that the note was shown during the wait. No answer was queued,
    // because no box is expected.
    QVERIFY(!lock.held());
    QCOMPARE(answerer.seen().size(), 0);
    QCOMPARE(labels().size(), operation == "split" ? 4 : 2);
    QVERIFY(!in->m_waitingDialog->isVisible());
}

void TestSplitMerge::mergeStagedUntilListed_data()
{
    QTest::addColumn<bool>("stagedLost");
    QTest::newRow("put in place") << false;
    // The staged picture is gone once the catalogue lets go: the rows that
    // were rewritten go back, and the pages stay as they were.
    QTest::newRow("staged picture lost") << true;
}

// While another program holds the catalogue, the merge waits with its
// picture beside the first page: a kill then leaves the pages as they were.
void TestSplitMerge::mergeStagedUntilListed()
{
    QFETCH(bool, stagedLost);
    PageCatalogue::setDefaultBusyTimeout(5000);
    const QStringList pages = scanPages(QList<PageSpec>(3, PageSpec{24, QSize(12, 8)}));
    m_ui->listWidget->setCurrentItem(item(0), QItemSelectionModel::ClearAndSelect);
    item(2)->setSelected(true);
    const auto before = folderContents();
    const QStringList rows = catalogueRows();

    CatalogueLock lock;
    QVERIFY(lock.held());
    QMap<QString, QByteArray> waiting;
    QStringList staged;
    // Declared after the locals its handler captures, so it is destroyed before them.
    QTimer poll;
    // The ticks arrive while the merge is waiting, which works because the wait keeps serving the
    // event loop.
    connect(&poll, &QTimer::timeout, [&] {
        const QStringList hidden = QDir(outFolder()).entryList({".*"}, QDir::Files | QDir::Hidden);
        // Acts when the lock is held, the note is visible and a hidden file exists together. Once
        // the lock is released, later ticks return here, so the snapshot is taken once.
        if (!lock.held() || !in->m_waitingDialog->isVisible() || hidden.isEmpty())
            return;
        // The snapshot has to come before the removal and the release, as both change the folder.
        waiting = folderContents();
        staged = hidden;
        if (stagedLost)
            QFile::remove(outFolder() + "/" + hidden.at(0));
        // Lets the merge go on: it can now rewrite the rows and then move the staged picture over
        // page 1, if that is still there.
        lock.release();
    });
    poll.start(20);
    ModalAnswerer answerer;
    // Needed when the staged picture is lost; in the other row no box may appear.
    answerer.press("OK");
    in->on_action_merge_tb_triggered();
    poll.stop();

    QVERIFY2(!lock.held(), "the merge never waited with its picture staged");
    QCOMPARE(staged.size(), 1);
    // Apart from the one staged picture, the folder during the wait must equal the folder before
    // the merge.
    waiting.remove(staged.at(0));
    QVERIFY(waiting == before);
    if (stagedLost) {
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen().at(0).title, QString("错误"));
        QCOMPARE(answerer.seen().at(0).text, QString("合并失败，图片未能写入"));
        QVERIFY(folderContents() == before);
        // The rows must be back as they were although the catalogue was already free to be
        // rewritten.
        QCOMPARE(catalogueRows(), rows);
        QCOMPARE(labels().size(), 3);
        return;
    }
    QCOMPARE(answerer.seen().size(), 0);
    // Two pages of 8 rows stacked give 16.
    QCOMPARE(facts(pages.at(0)).height, 16);
    // Hidden files are listed too: the staged picture has become page 1 and left no file of its
    // own, and page 3 is gone.
    QCOMPARE(QDir(outFolder()).entryList(QDir::Files | QDir::Hidden), QStringList({"page-1.bmp", "page-2.bmp"}));
    QCOMPARE(catalogueRows(), QStringList({"1 page-1.bmp", "2 page-2.bmp"}));
    QCOMPARE(labels(), QStringList({"00001", "00002"}));
}

QTEST_MAIN(TestSplitMerge)
#include "tst_splitmerge.moc"
