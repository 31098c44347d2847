// The page writer without a scanner: each test hands pages over through the
// same globals and semaphores as the acquisition thread, then checks the
// file, the catalogue row, the log line and the signals.
#include "csaveimagethread.h"
#include "killedchild.h"
#include "pagecatalogue.h"
#include "sanesandbox.h"
#include "scanstate.h"
#include "stagingrecord.h"

#include <FreeImage.h>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

#include <sqlite3.h>

#include <atomic>
#include <ctime>
#include <memory>
#include <vector>

namespace {

using Page = std::vector<unsigned char>;

// Owns one decoded image for the length of a scope. dib stays null when the file is missing or
// unreadable, and the other members pass it straight to FreeImage, so a test checks dib before it
// asks for sizes or pixels. Keep it a local: a copy would hold the same pointer and unload it
// twice.
struct Loaded
{
    FIBITMAP *dib = nullptr;
    explicit Loaded(const QString &file)
    {
        const QByteArray name = QFile::encodeName(file);
        // The format is taken from the file's own signature, not from its suffix, so a file with
        // the right name but other contents ends with dib null.
        dib = FreeImage_Load(FreeImage_GetFileType(name.constData()), name.constData(), 0);
    }
    ~Loaded()
    {
        if (dib)
            FreeImage_Unload(dib);
    }
    int width() const { return int(FreeImage_GetWidth(dib)); }
    int height() const { return int(FreeImage_GetHeight(dib)); }
    int bpp() const { return int(FreeImage_GetBPP(dib)); }
    unsigned dpm() const { return FreeImage_GetDotsPerMeterX(dib); }
    unsigned dpmY() const { return FreeImage_GetDotsPerMeterY(dib); }
    // Top-left origin, as scanned.
    QList<int> rgb(int x, int y) const
    {
        // FreeImage counts rows from the bottom, hence the flip of y: in an image 8 rows high, y =
        // 0 reads row 7. Up to 8 bits a pixel is an index, and its colour has to come from the
        // palette; deeper images give the colour directly.
        RGBQUAD c{};
        if (bpp() <= 8) {
            BYTE index = 0;
            FreeImage_GetPixelIndex(dib, x, height() - 1 - y, &index);
            c = FreeImage_GetPalette(dib)[index];
        } else {
            FreeImage_GetPixelColor(dib, x, height() - 1 - y, &c);
        }
        return {c.rgbRed, c.rgbGreen, c.rgbBlue};
    }
};

// Reads a little-endian header field; at + 3 must lie inside b. Each byte goes through uchar
// first, because a negative char would spread its sign over the higher bits. The bytes 8c b8 00 00
// give 0x8c + (0xb8 << 8) = 47244.
quint32 le32(const QByteArray &b, int at)
{
    return quint32(uchar(b[at])) | quint32(uchar(b[at + 1])) << 8 | quint32(uchar(b[at + 2])) << 16
        | quint32(uchar(b[at + 3])) << 24;
}

// One byte per sample with no gap between rows. The width can also be taken as bytes per row:
// grayPage(16, 4) holds 64 bytes, enough for 8 pixels of 16 bits in each of 4 rows.
Page grayPage(int w, int h, unsigned char value)
{
    return Page(size_t(w) * h, value);
}

// Interleaved red, green, blue without row padding, so the matching bytesPerLine is 3 * w. Pixel
// (x, y) starts at byte (y * w + x) * 3.
Page colourPage(int w, int h, unsigned char r, unsigned char g, unsigned char b)
{
    Page p(size_t(w) * h * 3);
    for (size_t i = 0; i < p.size(); i += 3) {
        p[i] = r;
        p[i + 1] = g;
        p[i + 2] = b;
    }
    return p;
}

} // namespace

// Qt Test runs init and cleanup around each test function and around each row of its data table,
// so no page, catalogue row or setting carries over from one row to the next.
class TestSaveImageThread : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void naming_data();
    void naming();
    void randomNamesWithinOneSecondDiffer();
    void oneBitBmpIsWrittenDirectly();
    void pageFiles_data();
    void pageFiles();
    void shortPageIsPaddedWhite();
    void toneTableAndBleedThroughPrevention();
    void backgroundRemoval_data();
    void backgroundRemoval();
    void failedWriteLeavesNoTrace_data();
    void failedWriteLeavesNoTrace();
    void busyCatalogueKeepsThePage();
    void killedJobLeavesNoHiddenPage();
    void stopWhileIdle();
    void step1200Jpeg();
    void step1200Bmp();

private:
    // Hands one page over and waits until the writer releases it.
    bool handOver(SANE_Frame format, int depth, int width, int height, int bytesPerLine, Page &page,
                  int total = -1);
    // The defaults describe an upright page with no prevention, no background processing and gamma
    // 1.0, so a call names just what its test varies.
    void configure(int filetype, int dpi, int rotate = 0, bool prevention = false, int bg = 0, int sens = 0,
                   int setting = 0, float gamma = 1.0f);
    // A new writer with the encoder hook, which the encoders read when they
    // start.
    void restartWithHook(std::function<bool(int)> hook);
    QString outDir() const { return m_sandbox->root() + QStringLiteral("/out"); }
    QList<CatalogueRow> rows();

    // Members are destroyed in reverse order: the spies, then the writer they watch, then the
    // sandbox that holds its files. cleanup() follows the same order by hand.
    std::unique_ptr<SaneSandbox> m_sandbox;
    std::unique_ptr<CSaveImageThread> m_writer;
    std::unique_ptr<QSignalSpy> m_pages;
    std::unique_ptr<QSignalSpy> m_progress;
    std::unique_ptr<QSignalSpy> m_failures;
};

// Everything the writer reads has to be in place before start(): the folder inside the sandbox,
// both semaphores, the clock and the settings. Both semaphores begin at zero, so the writer waits
// for a page and handOver() waits for the writer.
void TestSaveImageThread::init()
{
    m_sandbox.reset(new SaneSandbox({}));
    QDir().mkpath(outDir());
    sem_init(&mutex_save, 0, 0);
    sem_init(&mutex_scan, 0, 0);
    firstImage = true;
    m_writer.reset(new CSaveImageThread);
    // A fixed clock makes date and time in the names predictable: 2024-05-06 and 134507.
    m_writer->setClock([] { return QDateTime(QDate(2024, 5, 6), QTime(13, 45, 7)); });
    // The tests read the spies right after handOver() without running an event loop, so the writer
    // has to emit its signals before it posts mutex_scan.
    m_pages.reset(new QSignalSpy(m_writer.get(), &CSaveImageThread::scanAPage));
    m_progress.reset(new QSignalSpy(m_writer.get(), &CSaveImageThread::sign_scanProgress));
    m_failures.reset(new QSignalSpy(m_writer.get(), &CSaveImageThread::sign_saveFailed));
    configure(PLX_IMAGE_FORMAT_JPG, 300);
    m_writer->SetFilenameFormat(QStringLiteral("IMAGE"), QStringLiteral("yyyyMMdd"), false, false, 4, false);
    m_writer->start();
}

// The order matters: the spies go while their sender still exists, and mutex_scan and the sandbox
// go after the thread that posts the one and writes into the other.
void TestSaveImageThread::cleanup()
{
    m_pages.reset();
    m_progress.reset();
    m_failures.reset();
    m_writer.reset(); // stops the thread, which destroys mutex_save
    sem_destroy(&mutex_scan);
    m_sandbox.reset();
}

// Plays the scanner's part for one page. The globals are filled before mutex_save is posted, since
// the writer may read them at once, and the page must stay alive until mutex_scan comes back. True
// means only that the writer let go of the page; a page it failed to save is released as well.
bool TestSaveImageThread::handOver(SANE_Frame format, int depth, int width, int height, int bytesPerLine,
                                   Page &page, int total)
{
    params.format = format;
    params.depth = depth;
    params.pixels_per_line = width;
    params.lines = height;
    params.bytes_per_line = bytesPerLine;
    params.last_frame = SANE_TRUE;
    data = page.data();
    // A page that ended early is passed as a vector smaller than bytesPerLine * height: 16 bytes
    // for a frame of 8 x 4 grey pixels stand for two rows out of four.
    totalsize = total < 0 ? int(page.size()) : total;
    sem_post(&mutex_save);
    timespec until{};
    // sem_timedwait takes an absolute time on the realtime clock, not a duration. With the limit,
    // a writer that never answers makes the test fail instead of hanging the run.
    clock_gettime(CLOCK_REALTIME, &until);
    until.tv_sec += 40;
    const bool released = sem_timedwait(&mutex_scan, &until) == 0;
    data = nullptr;
    return released;
}

// Leaves the new writer without an image configuration and with its default clock: the caller has
// to call SetImageConfig before the first page, and names must not depend on date or time.
void TestSaveImageThread::restartWithHook(std::function<bool(int)> hook)
{
    m_writer.reset();
    // Destroying the old writer also destroyed mutex_save, so it has to be set up again before
    // another thread waits on it. mutex_scan is still valid and back at zero.
    sem_init(&mutex_save, 0, 0);
    m_writer.reset(new CSaveImageThread);
    m_writer->setEncoderHook(std::move(hook));
    // The old spies watched the writer that is gone; new ones are needed or the counts would stay
    // at zero.
    m_pages.reset(new QSignalSpy(m_writer.get(), &CSaveImageThread::scanAPage));
    m_progress.reset(new QSignalSpy(m_writer.get(), &CSaveImageThread::sign_scanProgress));
    m_failures.reset(new QSignalSpy(m_writer.get(), &CSaveImageThread::sign_saveFailed));
    m_writer->SetFilenameFormat(QStringLiteral("IMAGE"), QStringLiteral("yyyyMMdd"), false, false, 4, false);
    m_writer->start();
}

// Call it between pages, while the writer waits on mutex_save; the post in handOver() then makes
// the new settings visible to it. A repeated call also begins the growing contrast of the
// prevention anew, which the tone test relies on.
void TestSaveImageThread::configure(int filetype, int dpi, int rotate, bool prevention, int bg, int sens,
                                    int setting, float gamma)
{
    m_writer->SetImageConfig(true, gamma, filetype, outDir(), 3, dpi, rotate, prevention, bg, sens, setting);
}

// Reads through a connection of its own, so it sees what the writer has committed. A catalogue
// that cannot be opened gives an empty list, the same as one without rows.
QList<CatalogueRow> TestSaveImageThread::rows()
{
    PageCatalogue catalogue;
    QList<CatalogueRow> list;
    if (catalogue.open())
        catalogue.allRows(&list);
    return list;
}

// Each row gives the arguments of SetFilenameFormat, the state found beforehand and the name to
// expect. As a file type, 0 leads to .jpg and 1 to .bmp. Dots in the patterns are escaped, as they
// are regular expressions.
void TestSaveImageThread::naming_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("dateFormat");
    QTest::addColumn<bool>("date");
    QTest::addColumn<bool>("time");
    QTest::addColumn<int>("serial");
    QTest::addColumn<bool>("cover");
    QTest::addColumn<int>("filetype");
    QTest::addColumn<int>("rowsBefore");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("expected"); // a pattern for the file name

    const QStringList none;
    QTest::newRow("prefix, date, time, width 4")
        << "IMAGE" << "yyyy-MM-dd" << true << true << 4 << false << 0 << 0 << none
        << "IMAGE-2024-05-06-134507-0001\\.jpg";
    QTest::newRow("date yyyyMMdd") << "IMAGE" << "yyyyMMdd" << true << false << 4 << false << 0 << 0 << none
                                   << "IMAGE-20240506-0001\\.jpg";
    QTest::newRow("no prefix, MM-dd-yyyy") << "" << "MM-dd-yyyy" << true << false << 2 << false << 0 << 0 << none
                                           << "05-06-2024-01\\.jpg";
    QTest::newRow("MMddyyyy, time") << "scan" << "MMddyyyy" << true << true << 1 << false << 1 << 0 << none
                                    << "scan-05062024-134507-1\\.bmp";
    // The width is a minimum: after 122 rows the next number is 123, and its third digit must not
    // be cut off to fit a width of 2.
    QTest::newRow("number wider than width") << "IMAGE" << "yyyyMMdd" << false << false << 2 << false << 0 << 122
                                             << none << "IMAGE-123\\.jpg";
    QTest::newRow("width 10") << "IMAGE" << "yyyyMMdd" << false << false << 10 << false << 0 << 0 << none
                              << "IMAGE-0000000001\\.jpg";
    // The counter starts at 001 and goes on to the first free name: with the plain name and -001
    // both taken, the page becomes -002.
    QTest::newRow("taken names get a counter")
        << "IMAGE" << "yyyyMMdd" << false << false << 4 << false << 0 << 0
        << QStringList{"IMAGE-0001.jpg", "IMAGE-0001-001.jpg"} << "IMAGE-0001-002\\.jpg";
    // With cover set, the taken name is used again and no counter is added.
    QTest::newRow("cover replaces") << "IMAGE" << "yyyyMMdd" << false << false << 4 << true << 0 << 0
                                    << QStringList{"IMAGE-0001.jpg"} << "IMAGE-0001\\.jpg";
    QTest::newRow("pdf pages are jpg") << "IMAGE" << "yyyyMMdd" << false << false << 4 << false
                                       << int(PLX_IMAGE_FORMAT_PDF) << 0 << none << "IMAGE-0001\\.jpg";
    // The prefix must never be used as a format string: %s, %d and QString's own %1 have to come
    // out unchanged.
    QTest::newRow("percent is literal") << "A%s%d%1" << "yyyyMMdd" << false << false << 4 << false << 0 << 0
                                        << none << "A%s%d%1-0001\\.jpg";
    // A prefix with a path in it would put the page outside the chosen folder. The whole prefix is
    // dropped together with its dash, leaving just the number.
    QTest::newRow("prefix naming another folder is not used")
        << "../x" << "yyyyMMdd" << false << false << 4 << false << 0 << 0 << none << "0001\\.jpg";
    // Width 0 asks for eight random digits instead of the serial number. Their leading dash stays
    // even when nothing stands before it.
    QTest::newRow("random, no stem") << "" << "yyyyMMdd" << false << false << 0 << false << 0 << 0 << none
                                     << "-[0-9]{8}\\.jpg";
    // The stem ends in a dash of its own, so the random part with its dash yields two in a row.
    QTest::newRow("random with stem") << "IMAGE" << "yyyyMMdd" << false << true << 0 << false << 0 << 0 << none
                                      << "IMAGE-134507--[0-9]{8}\\.jpg";
}

void TestSaveImageThread::naming()
{
    QFETCH(QString, prefix);
    QFETCH(QString, dateFormat);
    QFETCH(bool, date);
    QFETCH(bool, time);
    QFETCH(int, serial);
    QFETCH(bool, cover);
    QFETCH(int, filetype);
    QFETCH(int, rowsBefore);
    QFETCH(QStringList, existing);
    QFETCH(QString, expected);

    // The table is filled before the page is handed over because the serial number follows the
    // catalogue, not the folder: the /old files do not exist on disk, yet they count.
    PageCatalogue::ensureFolder();
    {
        PageCatalogue catalogue;
        QVERIFY(catalogue.open() && catalogue.createTable());
        for (int i = 0; i < rowsBefore; ++i)
            QVERIFY(catalogue.insertPage(outDir(), QStringLiteral("/old/%1.jpg").arg(i), "jpg", 300));
    }
    // These files hold plain text, so a later load as an image shows whether a replaced file was
    // really rewritten.
    for (const QString &name : existing) {
        QFile f(outDir() + u'/' + name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    configure(filetype, 300);
    m_writer->SetFilenameFormat(prefix, dateFormat, date, time, serial, cover);

    Page page = grayPage(8, 4, 128);
    QVERIFY(handOver(SANE_FRAME_GRAY, 8, 8, 4, 8, page));

    QCOMPARE(m_pages->count(), 1);
    const QList<QVariant> args = m_pages->at(0);
    const QString path = args.at(1).toString();
    const QString name = QFileInfo(path).fileName();
    // The anchored pattern has to match the whole name; otherwise IMAGE-0001-001.jpg might slip
    // through on a partial match.
    QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(expected)).match(name).hasMatch(),
             qPrintable(name));
    QCOMPARE(QFileInfo(path).absolutePath(), outDir());
    // The signal carries the id of the new catalogue row: 123 after 122 earlier rows.
    QCOMPARE(args.at(0).toInt(), rowsBefore + 1);
    QCOMPARE(args.at(2).toBool(), true);
    QVERIFY(Loaded(path).dib); // a real image, also where an old file was replaced

    const QList<CatalogueRow> list = rows();
    QCOMPARE(list.size(), rowsBefore + 1);
    QCOMPARE(list.last().id, rowsBefore + 1);
    QCOMPARE(list.last().filename, path);
    QCOMPARE(list.last().path, outDir());
    QCOMPARE(list.last().type, QFileInfo(path).suffix());
    QCOMPARE(list.last().resolution, 300);

    const QStringList log = m_sandbox->userLogLines();
    QCOMPARE(log.size(), 1);
    // Only the end of the line is compared, so whatever the log puts in front of the message does
    // not matter here.
    QVERIFY2(log.last().endsWith(QStringLiteral("扫描件：") + path + QStringLiteral("      状态：已保存")),
             qPrintable(log.last()));
}

// The clock stands still, so the two names can differ only through their random digits, never
// through the time.
void TestSaveImageThread::randomNamesWithinOneSecondDiffer()
{
    m_writer->SetFilenameFormat(QStringLiteral("IMAGE"), QStringLiteral("yyyyMMdd"), false, false, 0, false);
    Page page = grayPage(8, 4, 128);
    QVERIFY(handOver(SANE_FRAME_GRAY, 8, 8, 4, 8, page));
    QVERIFY(handOver(SANE_FRAME_GRAY, 8, 8, 4, 8, page));
    QCOMPARE(m_pages->count(), 2);
    QVERIFY(m_pages->at(0).at(1).toString() != m_pages->at(1).at(1).toString());
    // Ids follow the list; only the first page of the job says so.
    QCOMPARE(m_pages->at(0).at(0).toInt(), 1);
    QCOMPARE(m_pages->at(1).at(0).toInt(), 2);
    QCOMPARE(m_pages->at(0).at(2).toBool(), true);
    QCOMPARE(m_pages->at(1).at(2).toBool(), false);
    QCOMPARE(rows().size(), 2);
    QCOMPARE(m_sandbox->userLogLines().size(), 2);
}

void TestSaveImageThread::oneBitBmpIsWrittenDirectly()
{
    configure(PLX_IMAGE_FORMAT_BMP, 300);
    // 10 x 3, 2 bytes a row: row 0 has its leftmost pixel black, row 2 all black.
    Page page = {0x80, 0x00, 0x00, 0x00, 0xff, 0xc0};
    // Ten pixels take ten bits, and the last six bits of each row are filling: ff c0 is ten ones.
    // In a 1-bit frame a set bit is black.
    QVERIFY(handOver(SANE_FRAME_GRAY, 1, 10, 3, 2, page));
    QCOMPARE(m_pages->count(), 1);
    QFile f(m_pages->at(0).at(1).toString());
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray b = f.readAll();
    // 54 bytes of headers, a palette of two 4-byte colours and three rows padded from 2 to 4
    // bytes: 54 + 8 + 12 = 74. The pixels therefore start at 54 + 8 = 62, the value checked at
    // offset 10.
    QCOMPARE(b.size(), 54 + 8 + 4 * 3);
    QCOMPARE(b.left(2), QByteArray("BM"));
    QCOMPARE(le32(b, 2), 74u);
    QCOMPARE(le32(b, 10), 62u);
    QCOMPARE(le32(b, 18), 10u);
    QCOMPARE(le32(b, 22), 3u);
    QCOMPARE(uchar(b[28]), uchar(1));
    QCOMPARE(le32(b, 34), 12u);
    QCOMPARE(le32(b, 38), 0u); // no resolution on the direct path
    QCOMPARE(le32(b, 42), 0u);
    // White is entry 0 and black entry 1, so the scanned bits can go into the file without being
    // inverted. The explicit lengths here and below are needed because the data contains zero
    // bytes, at which a plain string would end.
    QCOMPARE(b.mid(54, 8), QByteArray("\xff\xff\xff\x00\x00\x00\x00\x00", 8));
    // The last scanned row comes first, each padded to 4 bytes with zeros.
    QCOMPARE(b.mid(62, 12), QByteArray("\xff\xc0\x00\x00\x00\x00\x00\x00\x80\x00\x00\x00", 12));
    // This path reports no progress, unlike pages that go through an encoder.
    QCOMPARE(m_progress->count(), 0);
}

// rotate counts clockwise quarter turns, so 1 and 3 swap width and height. A 1-bit page keeps its
// depth as BMP, even when turned, but becomes 24 bits as JPEG; an 8-bit page stays at 8 bits in
// both formats.
void TestSaveImageThread::pageFiles_data()
{
    QTest::addColumn<int>("filetype");
    QTest::addColumn<int>("depth"); // 1, 8 or 24 (colour frame)
    QTest::addColumn<int>("rotate");
    QTest::addColumn<int>("bpp");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("progress");

    // The page is 16 x 8 with a black top-left pixel on white.
    QTest::newRow("1 bit as jpeg") << int(PLX_IMAGE_FORMAT_JPG) << 1 << 0 << 24 << QSize(16, 8) << 1;
    QTest::newRow("1 bit as bmp, turned") << int(PLX_IMAGE_FORMAT_BMP) << 1 << 1 << 1 << QSize(8, 16) << 0;
    QTest::newRow("1 bit as jpeg, turned") << int(PLX_IMAGE_FORMAT_JPG) << 1 << 1 << 24 << QSize(8, 16) << 1;
    QTest::newRow("8 bit as bmp") << int(PLX_IMAGE_FORMAT_BMP) << 8 << 0 << 8 << QSize(16, 8) << 1;
    QTest::newRow("8 bit as jpeg") << int(PLX_IMAGE_FORMAT_JPG) << 8 << 0 << 8 << QSize(16, 8) << 1;
    QTest::newRow("8 bit as jpeg, 180") << int(PLX_IMAGE_FORMAT_JPG) << 8 << 2 << 8 << QSize(16, 8) << 1;
    QTest::newRow("24 bit as bmp") << int(PLX_IMAGE_FORMAT_BMP) << 24 << 0 << 24 << QSize(16, 8) << 1;
    QTest::newRow("24 bit as jpeg, turned") << int(PLX_IMAGE_FORMAT_JPG) << 24 << 1 << 24 << QSize(8, 16) << 1;
    QTest::newRow("24 bit as bmp, 270") << int(PLX_IMAGE_FORMAT_BMP) << 24 << 3 << 24 << QSize(8, 16) << 1;
}

void TestSaveImageThread::pageFiles()
{
    QFETCH(int, filetype);
    QFETCH(int, depth);
    QFETCH(int, rotate);
    QFETCH(int, bpp);
    QFETCH(QSize, size);
    QFETCH(int, progress);

    configure(filetype, 300, rotate);
    const int w = 16, h = 8;
    Page page;
    bool ok;
    if (depth == 1) {
        // White is all zeros in a 1-bit frame but 255 in the deeper ones, so each branch builds
        // the same picture with its own values. 0x80 sets just the leftmost pixel.
        page = Page(2 * h, 0x00);
        page[0] = 0x80;
        ok = handOver(SANE_FRAME_GRAY, 1, w, h, 2, page);
    } else if (depth == 8) {
        page = grayPage(w, h, 255);
        page[0] = 0;
        ok = handOver(SANE_FRAME_GRAY, 8, w, h, w, page);
    } else {
        page = colourPage(w, h, 255, 255, 255);
        page[0] = page[1] = page[2] = 0;
        ok = handOver(SANE_FRAME_RGB, 8, w, h, 3 * w, page);
    }
    QVERIFY(ok);
    QCOMPARE(m_pages->count(), 1);
    Loaded file(m_pages->at(0).at(1).toString());
    QVERIFY(file.dib);
    QCOMPARE(file.bpp(), bpp);
    QCOMPARE(QSize(file.width(), file.height()), size);
    // 300 dots per inch / 0.0254 = 11811.02 dots per metre, stored as a whole number.
    QCOMPARE(file.dpm(), 11811u); // 300 dpi
    QCOMPARE(file.dpmY(), 11811u);
    QCOMPARE(m_progress->count(), progress);

    // Where the black corner went: clockwise turns move top-left to top-right.
    const QPoint corners[4] = {{0, 0}, {size.width() - 1, 0}, {size.width() - 1, size.height() - 1},
                               {0, size.height() - 1}};
    // size is already that of the turned page. With rotate 1 it is 8 x 16 and the black pixel is
    // expected at (7, 0); the corner two steps on, (0, 15), is the opposite one and must still be
    // white.
    const QPoint black = corners[rotate];
    const QPoint white = corners[(rotate + 2) % 4];
    // JPEG is lossy and blurs a single black pixel into its surroundings, so limits are checked
    // here rather than exact values.
    QVERIFY2(file.rgb(black.x(), black.y()).at(0) < 60, "corner not black");
    QVERIFY2(file.rgb(white.x(), white.y()).at(0) > 200, "page not white");
}

// The grey page has 16 of its 32 bytes and the colour page 48 of 96. Row 1 is the last one
// delivered and must stay black; row 3 lies wholly in the missing part.
void TestSaveImageThread::shortPageIsPaddedWhite()
{
    configure(PLX_IMAGE_FORMAT_BMP, 300);
    // The page ended after two of four rows: the rest is white, not memory.
    Page page = grayPage(8, 2, 0);
    QVERIFY(handOver(SANE_FRAME_GRAY, 8, 8, 4, 8, page));
    Page colour = colourPage(8, 2, 0, 0, 0);
    QVERIFY(handOver(SANE_FRAME_RGB, 8, 8, 4, 24, colour));
    QCOMPARE(m_pages->count(), 2);
    for (int i = 0; i < 2; ++i) {
        Loaded file(m_pages->at(i).at(1).toString());
        QVERIFY(file.dib);
        QCOMPARE(file.height(), 4);
        QCOMPARE(file.rgb(3, 1).at(0), 0);
        QCOMPARE(file.rgb(3, 3).at(0), 255);
    }
}

void TestSaveImageThread::toneTableAndBleedThroughPrevention()
{
    // Colour pages always pass the tone table.
    configure(PLX_IMAGE_FORMAT_BMP, 300);
    // The three channels differ so that one pixel checks three points of the table: at gamma 1.0,
    // 10 becomes 3, 200 becomes 203 and 250 is already at 255.
    Page colour = colourPage(4, 2, 10, 200, 250);
    QVERIFY(handOver(SANE_FRAME_RGB, 8, 4, 2, 12, colour));
    QCOMPARE(Loaded(m_pages->at(0).at(1).toString()).rgb(1, 1), (QList<int>{3, 203, 255}));

    configure(PLX_IMAGE_FORMAT_BMP, 300, 0, false, 0, 0, 0, 1.3f);
    // A gamma of 1.3 pushes values away from the middle: 50 falls to 20, 200 rises to 225 and 128
    // stays where it is.
    Page contrast = colourPage(4, 2, 50, 200, 128);
    QVERIFY(handOver(SANE_FRAME_RGB, 8, 4, 2, 12, contrast));
    QCOMPARE(Loaded(m_pages->at(1).at(1).toString()).rgb(1, 1), (QList<int>{20, 225, 128}));

    // Grey pages only with prevention, whose contrast grows page by page
    // within a job: 1.3 on the first page, 2.5 on the fifth.
    configure(PLX_IMAGE_FORMAT_BMP, 300, 0, true);
    Page grey = grayPage(4, 2, 135);
    for (int i = 0; i < 5; ++i)
        QVERIFY(handOver(SANE_FRAME_GRAY, 8, 4, 2, 4, grey));
    // Two colour pages came first, so the grey ones start at index 2 and the fifth is at index 6.
    // The expected values fit a stretch around 128 with the fraction cut off: 128 + 7 * 1.3 =
    // 137.1 and 128 + 7 * 2.5 = 145.5.
    QCOMPARE(Loaded(m_pages->at(2).at(1).toString()).rgb(0, 0).at(0), 137);
    QCOMPARE(Loaded(m_pages->at(6).at(1).toString()).rgb(0, 0).at(0), 145);
    // Configuring again starts a new count, so the sixth grey page has the first page's value,
    // 137, and not a still higher contrast.
    configure(PLX_IMAGE_FORMAT_BMP, 300, 0, true);
    QVERIFY(handOver(SANE_FRAME_GRAY, 8, 4, 2, 4, grey));
    QCOMPARE(Loaded(m_pages->at(7).at(1).toString()).rgb(0, 0).at(0), 137);
    // Without prevention a grey page bypasses the table altogether and 135 comes out as 135.
    configure(PLX_IMAGE_FORMAT_BMP, 300, 0, false);
    QVERIFY(handOver(SANE_FRAME_GRAY, 8, 4, 2, 4, grey));
    QCOMPARE(Loaded(m_pages->at(8).at(1).toString()).rgb(0, 0).at(0), 135);
}

// The test page has one pixel 29 above the paper in all channels and one 30 above in red alone,
// one on each side of the limit. The expected colours include the tone table, which turns 229 into
// 234 and 230 into 235.
void TestSaveImageThread::backgroundRemoval_data()
{
    QTest::addColumn<int>("processing");
    QTest::addColumn<int>("setting");
    QTest::addColumn<QList<int>>("near"); // the pixel within 29 of the paper
    QTest::addColumn<int>("paper");
    // The paper (200, 200, 200) maps to 203; the pixel 30 off in red stays
    // (235, 203, 203) in every case.
    QTest::newRow("off") << 0 << 0 << QList<int>{234, 234, 234} << 203;
    QTest::newRow("to white") << 1 << 0 << QList<int>{255, 255, 255} << 255;
    QTest::newRow("to paper colour") << 1 << 1 << QList<int>{203, 203, 203} << 203;
}

void TestSaveImageThread::backgroundRemoval()
{
    QFETCH(int, processing);
    QFETCH(int, setting);
    QFETCH(QList<int>, near);
    QFETCH(int, paper);
    configure(PLX_IMAGE_FORMAT_BMP, 300, 0, false, processing, 0, setting);
    // Wide enough for many samples a row; the two odd pixels cannot move
    // the integer average off 200.
    const int w = 1600, h = 16;
    Page page = colourPage(w, h, 200, 200, 200);
    // Byte offsets of the red samples of pixel (5, 3) and pixel (7, 9). Just the red of the first
    // is changed, while the second gets all three channels. Even counted in full, they add 59 to a
    // red sum over 25600 pixels, far less than one step of the average.
    const int far = (3 * w + 5) * 3, close = (9 * w + 7) * 3;
    page[far] = 230;
    page[close] = page[close + 1] = page[close + 2] = 229;
    QVERIFY(handOver(SANE_FRAME_RGB, 8, w, h, 3 * w, page));
    Loaded file(m_pages->at(0).at(1).toString());
    QCOMPARE(file.rgb(5, 3), (QList<int>{235, 203, 203}));
    QCOMPARE(file.rgb(7, 9), near);
    QCOMPARE(file.rgb(0, 0), (QList<int>{paper, paper, paper}));
}

// The three cases fail at different points: the file cannot be created, the frame is of a depth
// the writer refuses, or the write breaks off once data is there. All must end in the same state.
void TestSaveImageThread::failedWriteLeavesNoTrace_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<int>("depth");
    QTest::addColumn<bool>("writeFails"); // the file was written, then the write failed
    QTest::newRow("missing folder") << "/out/missing/folder" << 8 << false;
    QTest::newRow("16-bit frame") << "" << 16 << false;
    QTest::newRow("write fails at the end") << "" << 8 << true;
}

void TestSaveImageThread::failedWriteLeavesNoTrace()
{
    QFETCH(QString, folder);
    QFETCH(int, depth);
    QFETCH(bool, writeFails);
    if (writeFails)
        restartWithHook([calls = std::make_shared<std::atomic<int>>(0)](int) { return ++*calls > 1; });
    const QString dir = folder.isEmpty() ? outDir() : m_sandbox->root() + folder;
    // This replaces the configuration from init() and is the first one a restarted writer gets, so
    // it is needed in every case.
    m_writer->SetImageConfig(false, 1.0f, PLX_IMAGE_FORMAT_JPG, dir, 3, 300, 0, false, 0, 0, 0);

    Page page = grayPage(16, 4, 128);
    // A failed page has to be released too, or the acquisition side would wait for ever. The rows
    // are 16 bytes long: 8 pixels of 16 bits, or 8 pixels of 8 bits followed by 8 unused bytes.
    QVERIFY(handOver(SANE_FRAME_GRAY, depth, 8, 4, 16, page));
    QCOMPARE(m_pages->count(), 0);
    QCOMPARE(m_progress->count(), 0);
    QCOMPARE(rows().size(), 0);
    QCOMPARE(m_sandbox->userLogLines().size(), 0);
    QCOMPARE(m_failures->count(), 1);
    const QString message = m_failures->at(0).at(0).toString();
    QVERIFY2(message.startsWith(QStringLiteral("扫描件保存失败：") + dir + u'/'), qPrintable(message));
    // No broken file under the page's name nor a temporary one beside it.
    QCOMPARE(QDir(outDir()).entryList(QDir::Files | QDir::Hidden), QStringList());

    // The next good page takes the number of the lost one.
    configure(PLX_IMAGE_FORMAT_JPG, 300);
    QVERIFY(handOver(SANE_FRAME_GRAY, 8, 16, 4, 16, page));
    QCOMPARE(m_pages->count(), 1);
    // The lost page left no row, so the id is 1 and the name IMAGE-0001, without a gap.
    QCOMPARE(m_pages->at(0).at(0).toInt(), 1);
    QCOMPARE(rows().size(), 1);
    QCOMPARE(rows().first().id, 1);
    QCOMPARE(QDir(outDir()).entryList(QDir::Files | QDir::Hidden), QStringList{"IMAGE-0001.jpg"});
}

void TestSaveImageThread::busyCatalogueKeepsThePage()
{
    PageCatalogue::ensureFolder();
    {
        PageCatalogue catalogue;
        QVERIFY(catalogue.open() && catalogue.createTable());
        QVERIFY(catalogue.insertPage(outDir(), QStringLiteral("/old/1.jpg"), "jpg", 300));
    }
    // A reader in the middle of its statement holds the file's read lock.
    sqlite3 *db = nullptr;
    // A plain SQLite connection, separate from PageCatalogue, because the test has to stop in the
    // middle of a statement.
    QCOMPARE(sqlite3_open(QFile::encodeName(PageCatalogue::filePath()).constData(), &db), SQLITE_OK);
    sqlite3_stmt *stmt = nullptr;
    QCOMPARE(sqlite3_prepare_v2(db, "SELECT * FROM scanimage;", -1, &stmt, nullptr), SQLITE_OK);
    // The statement has returned a row and is not finished, so its shared lock stays until
    // sqlite3_finalize, and the writer cannot commit its insert meanwhile.
    QCOMPARE(sqlite3_step(stmt), SQLITE_ROW);

    Page page = grayPage(8, 4, 128);
    // handOver() cannot be used here: it would block until the page is released, while the lock
    // that holds the writer up has to be removed by this same thread.
    params.format = SANE_FRAME_GRAY;
    params.depth = 8;
    params.pixels_per_line = 8;
    params.lines = 4;
    params.bytes_per_line = 8;
    data = page.data();
    totalsize = int(page.size());
    sem_post(&mutex_save);
    // Longer than any other connection of the program waits.
    QTest::qWait(6000);
    sqlite3_finalize(stmt);
    timespec until{};
    clock_gettime(CLOCK_REALTIME, &until);
    until.tv_sec += 30;
    // With the reader gone the insert goes through. The page gets id 2 behind the row added above,
    // and the delay is not reported as a failure.
    QCOMPARE(sem_timedwait(&mutex_scan, &until), 0);

    QCOMPARE(m_pages->count(), 1);
    QCOMPARE(m_pages->at(0).at(0).toInt(), 2);
    QCOMPARE(rows().size(), 2);
    QCOMPARE(m_failures->count(), 0);

    // A row that cannot be added at all: the page stays on disk and the user
    // is told which file the list lacks.
    QCOMPARE(sqlite3_exec(db, "CREATE TRIGGER refuse BEFORE INSERT ON scanimage BEGIN SELECT RAISE(ABORT, 'no'); END;",
                          nullptr, nullptr, nullptr),
             SQLITE_OK);
    sqlite3_close(db);
    // The trigger aborts each insert at once, so waiting cannot help. The page gets no scanAPage
    // signal, as there is no row whose id it could carry, but its file and its log line remain.
    QVERIFY(handOver(SANE_FRAME_GRAY, 8, 8, 4, 8, page));
    QCOMPARE(m_pages->count(), 1);
    QCOMPARE(rows().size(), 2);
    QCOMPARE(m_failures->count(), 1);
    // Two rows exist, so the page was named with number 3 before its insert was refused.
    const QString kept = outDir() + QStringLiteral("/IMAGE-0003.jpg");
    QCOMPARE(m_failures->at(0).at(0).toString(), QStringLiteral("扫描件已保存，但未能加入图片列表：") + kept);
    QVERIFY(Loaded(kept).dib);
    QVERIFY(m_sandbox->userLogLines().last().endsWith(kept + QStringLiteral("      状态：已保存")));
}

// Killed while a page waits in its hidden file beside the pages: the next
// run removes that file.
void TestSaveImageThread::killedJobLeavesNoHiddenPage()
{
    // This function runs in two processes. The child takes this branch, stops inside the hook and
    // is killed there; the parent skips it and looks at what the child left behind.
    if (KilledChild::inChild()) {
        // The parent's home, where it looks for the records.
        qputenv("HOME", qgetenv("PARENT_HOME"));
        restartWithHook([](int) -> bool { KilledChild::readyToBeKilled(); });
        // restartWithHook() configured nothing, and the folder must be the parent's, since the
        // child's own init() made a sandbox of its own.
        m_writer->SetImageConfig(false, 1.0f, PLX_IMAGE_FORMAT_JPG, qEnvironmentVariable("PAGE_FOLDER"), 3, 300, 0,
                                 false, 0, 0, 0);
        Page page = grayPage(16, 4, 128);
        handOver(SANE_FRAME_GRAY, 8, 16, 4, 16, page);
        return;
    }
    // This process's writer is not needed: without its threads the child
    // starts from a process of one thread, as the thread sanitizer wants.
    m_writer.reset();
    KilledChild child;
    QVERIFY(child.start(m_sandbox->root(), {"PARENT_HOME=" + m_sandbox->home(), "PAGE_FOLDER=" + outDir()}));
    // Hidden files have to be asked for, as the name starts with a dot. One entry in all means
    // that the page has not yet appeared under its final name.
    const QStringList left = QDir(outDir()).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(left.size(), 1);
    QVERIFY(left.first().startsWith(".vxscan-"));
    child.kill();
    // The leftovers are removed after the child is dead, as the next run of the program would do
    // it. The count of 1 shows that the file was found through its record in the shared home.
    QCOMPARE(StagingRecord::removeLeftovers(), 1);
    QCOMPARE(QDir(outDir()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// A writer that never got a page must still wake from its wait on mutex_save and end, and it must
// not have created a catalogue on the way.
void TestSaveImageThread::stopWhileIdle()
{
    m_writer->stop();
    QVERIFY(m_writer->wait(10000));
    m_writer->stop(); // a second stop must not touch the destroyed semaphore
    QCOMPARE(m_pages->count(), 0);
    QVERIFY(QDir(outDir()).isEmpty());
    QVERIFY(!QFile::exists(PageCatalogue::filePath()));
}

// At 1200 dpi the output has a fixed size of 9920 x 14030, whatever the size of the page: here 16
// x 6 pixels of 1 bit.
void TestSaveImageThread::step1200Jpeg()
{
    configure(PLX_IMAGE_FORMAT_JPG, 1200);
    Page page = Page(2 * 6, 0x00);
    page[0] = 0x80;
    QVERIFY(handOver(SANE_FRAME_GRAY, 1, 16, 6, 2, page));
    QCOMPARE(m_pages->count(), 1);
    QCOMPARE(m_progress->count(), 1);
    const QString path = m_pages->at(0).at(1).toString();
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray head = f.read(18);
    QCOMPARE(head.mid(6, 5), QByteArray("JFIF\0", 5));
    // Unit 1 means dots per inch, followed by the two densities with the high byte first: 0x04b0 =
    // 1200.
    QCOMPARE(head.mid(13, 5), QByteArray("\x01\x04\xb0\x04\xb0", 5));
    // Only the header is read. The pixels would take 9920 * 14030 * 3 bytes, about 417 million.
    FIBITMAP *dib = FreeImage_Load(FIF_JPEG, QFile::encodeName(path).constData(), FIF_LOAD_NOPIXELS);
    QVERIFY(dib);
    QCOMPARE(FreeImage_GetWidth(dib), 9920u);
    QCOMPARE(FreeImage_GetHeight(dib), 14030u);
    QCOMPARE(FreeImage_GetBPP(dib), 24u);
    FreeImage_Unload(dib);
}

// Unlike at 300 dpi, an 8-bit grey page is written with 24 bits here. Reading the 54 header bytes
// is enough to check that without loading the large file.
void TestSaveImageThread::step1200Bmp()
{
    configure(PLX_IMAGE_FORMAT_BMP, 1200);
    Page page = grayPage(8, 4, 90);
    QVERIFY(handOver(SANE_FRAME_GRAY, 8, 8, 4, 8, page));
    QCOMPARE(m_pages->count(), 1);
    QFile f(m_pages->at(0).at(1).toString());
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray head = f.read(54);
    QCOMPARE(le32(head, 18), 9920u);
    QCOMPARE(le32(head, 22), 14030u);
    QCOMPARE(uchar(head[28]), uchar(24));
    // 1200 / 0.0254 = 47244.09 dots per metre, cut to a whole number, for both directions.
    QCOMPARE(le32(head, 38), 47244u);
    QCOMPARE(le32(head, 42), 47244u);
}

// Runs the tests with a core application and no display, which is enough as nothing here opens a
// window.
QTEST_GUILESS_MAIN(TestSaveImageThread)
#include "tst_saveimagethread.moc"
