// Whole jobs through the acquisition thread and the page writer, on the fake
// scanner, whose pages all differ. Several encoders run at once; the tests
// look at what a user would: the page files' pixels, the catalogue, the log,
// the announcements and the progress reports. Each function runs in its own
// process (see CMakeLists.txt).
#include "csaveimagethread.h"
#include "cscanthread.h"
#include "filesizelimit.h"
#include "pagecatalogue.h"
#include "pagehandoff.h"
#include "sanesandbox.h"
#include "scanstate.h"
#include "testpages.h"

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QImageReader>
#include <QMutex>
#include <QTimer>
#include <QtTest>

#include <sane/sane.h>
#include <semaphore.h>
#include <sqlite3.h>

#include <atomic>
#include <memory>
#include <thread>

namespace {

bool setOption(SANE_Handle h, const char *name, const QVariant &value)
{
    SANE_Int count = 0;
    sane_control_option(h, 0, SANE_ACTION_GET_VALUE, &count, nullptr);
    for (SANE_Int o = 1; o < count; ++o) {
        const SANE_Option_Descriptor *d = sane_get_option_descriptor(h, o);
        if (!d || !d->name || qstrcmp(d->name, name) != 0)
            continue;
        QByteArray buffer(d->size, '\0');
        if (d->type == SANE_TYPE_STRING) {
            qstrncpy(buffer.data(), value.toByteArray().constData(), size_t(d->size));
        } else {
            const SANE_Word w = d->type == SANE_TYPE_FIXED ? SANE_FIX(value.toDouble()) : value.toInt();
            memcpy(buffer.data(), &w, sizeof w);
        }
        sane_control_option(h, o, SANE_ACTION_SET_VALUE, buffer.data(), nullptr);
        return true;
    }
    return false;
}

struct Frame
{
    QByteArray mode = "Gray";
    int dpi = 75;
    double heightMm = 297;
    // The job's tone, for the writer.
    float gamma = 1.0f;
};

void configure(SANE_Handle h, const Frame &f)
{
    setOption(h, "mode", f.mode);
    setOption(h, "source", "ADF");
    setOption(h, "resolution", f.dpi);
    setOption(h, "br-y", f.heightMm);
}

struct Announced
{
    int id;
    QString file;
    bool first;
};

// A job's two worker threads on the fake scanner, wired as the main window
// wires them, with the writer's announcements and the progress reports
// recorded in the order the GUI thread receives them.
class Rig : public QObject
{
public:
    // Without startNow the threads start at start(): what is connected to
    // them before is seen by the thread sanitizer as made before they run.
    Rig(const QString &scenario, const Frame &frame, int filetype, int encoders,
        std::function<bool(int)> hook = nullptr, bool startNow = true)
        : sandbox({"fakescan"}, scenario)
        , m_frame(frame)
    {
        sane_init(nullptr, nullptr);
        sane_open("fakescan:docscan", &device);
        configure(device, frame);
        m_file_path = outDir();
        QDir().mkpath(outDir());
        writer.SetImageConfig(false, frame.gamma, filetype, outDir(), 3, frame.dpi, 0, false, 0, 0, 0);
        writer.SetFilenameFormat(QStringLiteral("IMAGE"), QStringLiteral("yyyyMMdd"), false, false, 4, false);
        writer.setEncoderCount(encoders);
        writer.setEncoderHook(std::move(hook));
        connect(&writer, &CSaveImageThread::scanAPage, this, [this](int id, QString file, bool first) {
            announced.append({id, file, first});
            events << QStringLiteral("announced %1").arg(id);
        });
        connect(&writer, &CSaveImageThread::sign_saveFailed, this, [this](QString m) { failures << m; });
        auto progress = [this](int page, int value) {
            events << (page == -1 ? QStringLiteral("written") : QStringLiteral("started %1").arg(page));
            Q_UNUSED(value);
        };
        connect(&scanner, &CScanThread::sign_scanProgress, this, progress);
        connect(&writer, &CSaveImageThread::sign_scanProgress, this, progress);
        if (startNow)
            start();
    }
    void start()
    {
        sem_init(&mutex_save, 0, 0);
        writer.start();
        scanner.start();
    }
    ~Rig() override
    {
        scanner.stop();
        scanner.wait();
        writer.stop();
        writer.wait();
        if (device)
            sane_close(device);
        device = nullptr;
        sane_exit();
    }

    QString outDir() const { return sandbox.home() + QStringLiteral("/out"); }

    bool runJob(int timeoutMs = 40000)
    {
        if (!QTest::qWaitFor([this] { return scanner.isIdle(); }, 5000))
            return false;
        scanner.setDevice(device);
        scanner.setfiletype(0);
        scanner.setColorDetection(false);
        if (!scanner.startJob())
            return false;
        QTest::qWait(20);
        if (!QTest::qWaitFor([this] { return scanner.isIdle(); }, timeoutMs))
            return false;
        QTest::qWait(50); // the last queued signals
        return true;
    }

    // The pages as the scanner gives them: the fake pages depend only on
    // their number since the device was opened.
    QList<QByteArray> referencePages(int n, SANE_Parameters *p)
    {
        QList<QByteArray> pages;
        sane_close(device);
        device = nullptr;
        SANE_Handle h = nullptr;
        if (sane_open("fakescan:docscan", &h) != SANE_STATUS_GOOD)
            return pages;
        configure(h, m_frame);
        for (int k = 0; k < n && sane_start(h) == SANE_STATUS_GOOD; ++k) {
            sane_get_parameters(h, p);
            QByteArray page(p->bytes_per_line * p->lines, '\0');
            SANE_Int len = 0;
            int at = 0;
            while (at < page.size()
                   && sane_read(h, reinterpret_cast<SANE_Byte *>(page.data()) + at, page.size() - at, &len)
                       == SANE_STATUS_GOOD)
                at += len;
            pages << page;
        }
        sane_cancel(h);
        device = h;
        return pages;
    }

    QList<CatalogueRow> rows() const
    {
        PageCatalogue catalogue;
        QList<CatalogueRow> list;
        if (catalogue.open())
            catalogue.allRows(&list);
        return list;
    }

    // What a user finds on disk, hidden files included.
    QStringList filesOnDisk() const
    {
        QStringList names =
            QDir(outDir()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
        for (QString &n : names)
            n = outDir() + u'/' + n;
        return names;
    }

    // The announcements, rows, files and log lines tell the same story.
    void checkConsistent(int pages) const
    {
        QCOMPARE(announced.size(), pages);
        const QList<CatalogueRow> list = rows();
        QCOMPARE(list.size(), pages);
        QStringList files;
        for (int k = 0; k < pages; ++k) {
            QCOMPARE(announced[k].id, k + 1);
            QCOMPARE(announced[k].first, k == 0);
            QCOMPARE(list[k].id, k + 1);
            QCOMPARE(list[k].filename, announced[k].file);
            files << announced[k].file;
        }
        files.sort();
        QCOMPARE(filesOnDisk(), files);
        const QStringList log = sandbox.userLogLines();
        QCOMPARE(log.size(), pages);
        for (int k = 0; k < pages; ++k)
            QVERIFY(log[k].endsWith(QStringLiteral("扫描件：") + announced[k].file + QStringLiteral("      状态：已保存")));
    }

    SaneSandbox sandbox;
    CScanThread scanner;
    CSaveImageThread writer;
    QList<Announced> announced;
    QStringList failures;
    QStringList events;

private:
    Frame m_frame;
};

// Another program's hold on the catalogue, taken once the job has read
// its last id, as a user's second program would catch it at the job start.
class CatalogueHold
{
public:
    explicit CatalogueHold(CScanThread *scanner)
    {
        sqlite3_open(QFile::encodeName(PageCatalogue::filePath()).constData(), &m_db);
        QObject::connect(
            scanner, &CScanThread::test_progress, scanner,
            [this](bool started) {
                if (started && !m_taken)
                    m_taken = sqlite3_exec(m_db, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr) == SQLITE_OK;
            },
            Qt::DirectConnection);
    }
    ~CatalogueHold() { sqlite3_close(m_db); }
    bool taken() const { return m_taken; }
    void release() { sqlite3_exec(m_db, "ROLLBACK;", nullptr, nullptr, nullptr); }

private:
    sqlite3 *m_db = nullptr;
    std::atomic<bool> m_taken{false};
};

// Mean absolute difference of a decoded colour page from a scanned one,
// over every fourth pixel of every fourth row.
double distance(const QImage &image, const QByteArray &scan, const SANE_Parameters &p)
{
    double sum = 0;
    qint64 n = 0;
    for (int y = 0; y < p.lines; y += 4) {
        const uchar *row = image.constScanLine(y);
        const uchar *ref = reinterpret_cast<const uchar *>(scan.constData()) + qint64(y) * p.bytes_per_line;
        for (int x = 0; x < 3 * p.pixels_per_line; x += 12, ++n)
            sum += qAbs(int(row[x]) - int(ref[x]));
    }
    return sum / qMax<qint64>(1, n);
}

} // namespace

class TestPagePipeline : public QObject
{
    Q_OBJECT
private slots:
    void pagesMatchTheirScans_data();
    void pagesMatchTheirScans();
    void progressBelongsToTheShownPage();
    void cancelLeavesOnlyWholePages();
    void failedPageLeavesNoTrace_data();
    void failedPageLeavesNoTrace();
    void oneEncoderWritesWhileReading_data();
    void oneEncoderWritesWhileReading();
    void streamedPageFailures_data();
    void streamedPageFailures();
    void memoryBoundAt600Dpi_data();
    void memoryBoundAt600Dpi();
    void catalogueHeldAtJobStart();
    void catalogueStaysHeld_data();
    void catalogueStaysHeld();
    void nextJobAfterAnUnlistedPage();
};

void TestPagePipeline::pagesMatchTheirScans_data()
{
    QTest::addColumn<QByteArray>("mode");
    QTest::addColumn<int>("filetype");
    QTest::addColumn<int>("slowPage"); // its encoder sleeps, so later pages finish first

    QTest::newRow("grey bmp") << QByteArray("Gray") << int(PLX_IMAGE_FORMAT_BMP) << 0;
    QTest::newRow("grey bmp, slow first page") << QByteArray("Gray") << int(PLX_IMAGE_FORMAT_BMP) << 1;
    QTest::newRow("colour jpeg, slow third page") << QByteArray("Color") << int(PLX_IMAGE_FORMAT_JPG) << 3;
}

void TestPagePipeline::pagesMatchTheirScans()
{
    QFETCH(QByteArray, mode);
    QFETCH(int, filetype);
    QFETCH(int, slowPage);
    const int pages = 10;

    std::atomic<int> busy{0}, mostBusy{0};
    auto hook = [&](int page) {
        const int now = ++busy;
        int seen = mostBusy;
        while (now > seen && !mostBusy.compare_exchange_weak(seen, now)) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(page == slowPage ? 600 : 40));
        --busy;
        return true;
    };
    Frame frame;
    frame.mode = mode;
    Rig rig(QStringLiteral("feeder %1\n").arg(pages), frame, filetype, 4, hook);
    QVERIFY(rig.runJob());
    QVERIFY(rig.failures.isEmpty());
    rig.checkConsistent(pages);
    QVERIFY2(mostBusy >= 2, "the encoders never overlapped");

    SANE_Parameters p{};
    const QList<QByteArray> scans = rig.referencePages(pages, &p);
    QCOMPARE(scans.size(), pages);
    for (int k = 0; k < pages; ++k)
        QVERIFY(scans[k] != scans[(k + 1) % pages]);

    for (int k = 0; k < pages; ++k) {
        QImage image(rig.announced[k].file);
        QCOMPARE(image.size(), QSize(p.pixels_per_line, p.lines));
        if (mode == "Gray") {
            // Grey pages are written as scanned.
            image = image.convertToFormat(QImage::Format_Grayscale8);
            for (int y = 0; y < p.lines; ++y)
                QVERIFY2(memcmp(image.constScanLine(y), scans[k].constData() + qint64(y) * p.bytes_per_line,
                                size_t(p.pixels_per_line))
                             == 0,
                         qPrintable(QStringLiteral("page %1, row %2").arg(k + 1).arg(y)));
        } else {
            // Through the tone table and JPEG: nearest to its own scan.
            image = image.convertToFormat(QImage::Format_RGB888);
            const double own = distance(image, scans[k], p);
            for (int j = 0; j < pages; ++j)
                if (j != k)
                    QVERIFY2(own < distance(image, scans[j], p),
                             qPrintable(QStringLiteral("page %1 looks like page %2").arg(k + 1).arg(j + 1)));
        }
    }
}

void TestPagePipeline::progressBelongsToTheShownPage()
{
    // The first page's encoder is slow: pages 2 and 3 are read meanwhile.
    Rig rig(QStringLiteral("feeder 4\n"), Frame(), PLX_IMAGE_FORMAT_JPG, 4, [](int page) {
        std::this_thread::sleep_for(std::chrono::milliseconds(page == 1 ? 800 : 10));
        return true;
    });
    QVERIFY(rig.runJob());
    rig.checkConsistent(4);
    // A "written" report fills the bar of the page the dialog shows: it must
    // be of the page started last, which is announced right after it.
    int shown = 0, filled = 0;
    for (const QString &e : rig.events) {
        if (e.startsWith(QLatin1String("started ")))
            shown = e.mid(8).toInt();
        if (e == QLatin1String("written"))
            filled = shown;
        if (e.startsWith(QLatin1String("announced ")) && filled) {
            QVERIFY2(e == QStringLiteral("announced %1").arg(filled), qPrintable(rig.events.join(", ")));
            filled = 0;
        }
    }
    QVERIFY2(rig.events.filter("started").size() == 4, qPrintable(rig.events.join(", ")));
    // The last page always gets its full bar.
    QVERIFY2(rig.events.filter("written").size() >= 1, qPrintable(rig.events.join(", ")));
    QCOMPARE(rig.events.mid(rig.events.size() - 2), (QStringList{"written", "announced 4"}));
}

void TestPagePipeline::cancelLeavesOnlyWholePages()
{
    Rig rig(QStringLiteral("feeder 30\n"), Frame{"Color", 75, 297}, PLX_IMAGE_FORMAT_JPG, 4, [](int) {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        return true;
    });
    // The user cancels once the third page is in the list.
    connect(&rig.writer, &CSaveImageThread::scanAPage, &rig, [](int id, QString, bool) {
        if (id == 3)
            cancel_scan = true;
    });
    int handedOver = 0;
    connect(&rig.scanner, &CScanThread::sign_scanNum, &rig, [&handedOver](int) { ++handedOver; });
    QVERIFY(rig.runJob());
    const int pages = int(rig.announced.size());
    QVERIFY2(pages >= 3 && pages < 30, qPrintable(QString::number(pages)));
    // Every page read before the cancel was written, catalogued and announced.
    QCOMPARE(handedOver, pages);
    rig.checkConsistent(pages);
    for (const Announced &a : rig.announced) {
        QImage image(a.file);
        QVERIFY2(!image.isNull() && image.height() == 877, qPrintable(a.file));
    }
    QVERIFY(!cancel_scan);
}

void TestPagePipeline::failedPageLeavesNoTrace_data()
{
    QTest::addColumn<int>("encoders");
    QTest::newRow("three encoders") << 3;
    QTest::newRow("one encoder, pages written while read") << 1;
}

void TestPagePipeline::failedPageLeavesNoTrace()
{
    QFETCH(int, encoders);
    Rig rig(QStringLiteral("feeder 5\n"), Frame(), PLX_IMAGE_FORMAT_JPG, encoders, [](int page) { return page != 2; });
    QVERIFY(rig.runJob());
    QCOMPARE(rig.failures.size(), 1);
    // Pages 3 to 5 follow under the numbers 2 to 4; nothing of page 2 stays.
    rig.checkConsistent(4);
    for (int k = 0; k < 4; ++k)
        QCOMPARE(QFileInfo(rig.announced[k].file).fileName(), QStringLiteral("IMAGE-%1.jpg").arg(k + 1, 4, 10, QChar('0')));
    QVERIFY2(rig.failures[0].startsWith(QStringLiteral("扫描件保存失败：") + rig.outDir()), qPrintable(rig.failures[0]));

    // The third hand-off is the one the scanner gave as page 3.
    SANE_Parameters p{};
    const QList<QByteArray> scans = rig.referencePages(3, &p);
    QImage image = QImage(rig.announced[1].file).convertToFormat(QImage::Format_Grayscale8);
    auto differing = [&](const QByteArray &scan) {
        int n = 0;
        for (int y = 0; y < p.lines; ++y)
            for (int x = 0; x < p.pixels_per_line; ++x)
                n += qAbs(int(image.constScanLine(y)[x]) - int(uchar(scan[y * p.bytes_per_line + x]))) > 64;
        return n;
    };
    QVERIFY(differing(scans[2]) < differing(scans[1]));
}

void TestPagePipeline::oneEncoderWritesWhileReading_data()
{
    QTest::addColumn<QByteArray>("mode");
    QTest::addColumn<QString>("frame");
    QTest::addColumn<int>("delivered"); // bytes of each page; -1: all
    QTest::addColumn<float>("gamma");
    QTest::newRow("colour") << QByteArray("Color") << QString() << -1 << 1.0f;
    QTest::newRow("grey") << QByteArray("Gray") << QString() << -1 << 1.0f;
    // Rows that straddle reads, padding after each row, a page that ends
    // after 526 of its 877 rows, within a row.
    QTest::newRow("colour, short reads, padded rows, short page")
        << QByteArray("Color") << QStringLiteral("frame chunk=1000 bpl=1900 deliver=1000000\n") << 1000000 << 1.0f;
    // At gamma 1.0 the table keeps white white; here the white rows after
    // the page's end are toned like every other row (255 becomes 216).
    QTest::newRow("colour, short page, gamma 0.7")
        << QByteArray("Color") << QStringLiteral("frame deliver=1000000\n") << 1000000 << 0.7f;
}

// With a single encoder each page is written while it is read, never held
// whole; the files are those of the same pages held whole.
void TestPagePipeline::oneEncoderWritesWhileReading()
{
    QFETCH(QByteArray, mode);
    QFETCH(QString, frame);
    QFETCH(int, delivered);
    QFETCH(float, gamma);
    const int pages = 3;
    Frame f;
    f.mode = mode;
    f.gamma = gamma;
    Rig rig(QStringLiteral("feeder %1\n").arg(pages) + frame, f, PLX_IMAGE_FORMAT_JPG, 1);
    // The writer offers its streams once its thread runs.
    QVERIFY(QTest::qWaitFor([] { return PageHandOff::streaming(); }, 5000));
    QVERIFY(rig.runJob());
    QVERIFY2(rig.failures.isEmpty(), qPrintable(rig.failures.join('\n')));
    rig.checkConsistent(pages);
    QCOMPARE(PageHandOff::peakBytes(), qint64(0));

    SANE_Parameters p{};
    const QList<QByteArray> scans = rig.referencePages(pages, &p);
    QCOMPARE(scans.size(), pages);
    const int size = p.bytes_per_line * p.lines;
    QTemporaryDir dir;
    for (int k = 0; k < pages; ++k) {
        // What the acquisition thread holds of a page that ended early.
        QByteArray whole(size, char(0xFF));
        memcpy(whole.data(), scans[k].constData(), size_t(delivered < 0 ? size : delivered));
        const QString held = dir.filePath(QStringLiteral("page%1.jpg").arg(k + 1));
        QCOMPARE(rig.writer.SaveImageFile(held, p.bytes_per_line, p.pixels_per_line, p.lines,
                                          mode == "Color" ? 24 : 8,
                                          reinterpret_cast<const unsigned char *>(whole.constData()), size),
                 0);
        QVERIFY2(PageFixtures::fileBytes(rig.announced[k].file) == PageFixtures::fileBytes(held), qPrintable(QStringLiteral("page %1").arg(k + 1)));
    }
}

void TestPagePipeline::streamedPageFailures_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<int>("fileLimit"); // bytes a file may take; 0: no limit
    QTest::addColumn<int>("listed");
    QTest::addColumn<int>("notWritten");
    QTest::newRow("scanner fails in the second page") << QStringLiteral("feeder 3\nread_status 2 600000 IO_ERROR\n") << 0 << 1 << 0;
    QTest::newRow("disk full") << QStringLiteral("feeder 2\n") << 64 * 1024 << 0 << 2;
}

// A page that cannot be finished leaves no file, not even a hidden one.
void TestPagePipeline::streamedPageFailures()
{
    QFETCH(QString, scenario);
    QFETCH(int, fileLimit);
    QFETCH(int, listed);
    QFETCH(int, notWritten);
    Rig rig(scenario, Frame{"Color", 75, 297}, PLX_IMAGE_FORMAT_JPG, 1);
    QVERIFY(QTest::qWaitFor([] { return PageHandOff::streaming(); }, 5000));
    {
        std::unique_ptr<FileSizeLimit> limit;
        if (fileLimit)
            limit = std::make_unique<FileSizeLimit>(rlim_t(fileLimit));
        QVERIFY(rig.runJob());
    }
    QCOMPARE(PageHandOff::peakBytes(), qint64(0));
    QCOMPARE(rig.failures.size(), notWritten);
    for (const QString &failure : rig.failures)
        QVERIFY2(failure.startsWith(QStringLiteral("扫描件保存失败：") + rig.outDir()), qPrintable(failure));
    rig.checkConsistent(listed);
}

void TestPagePipeline::memoryBoundAt600Dpi_data()
{
    QTest::addColumn<int>("budgetMb");
    QTest::addColumn<int>("mostPages");
    // An A4 colour page at 600 dpi takes 100 MB; one that is larger than
    // the budget still goes through, alone.
    QTest::newRow("two pages fit") << 250 << 2;
    QTest::newRow("page above the budget") << 64 << 1;
}

void TestPagePipeline::memoryBoundAt600Dpi()
{
    QFETCH(int, budgetMb);
    QFETCH(int, mostPages);
    PageHandOff::setBudget(qint64(budgetMb) << 20);
    // Slow encoders: the scanner would run far ahead without the bound.
    Rig rig(QStringLiteral("feeder 4\n"), Frame{"Color", 600, 297}, PLX_IMAGE_FORMAT_JPG, 4, [](int) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return true;
    });
    QVERIFY(rig.runJob(55000));
    QCOMPARE(rig.announced.size(), 4);
    const qint64 page = qint64(4961) * 3 * 7016;
    QCOMPARE(PageHandOff::peakPages(), mostPages);
    QVERIFY(PageHandOff::peakBytes() <= qMax(qint64(budgetMb) << 20, page));
    for (const Announced &a : rig.announced)
        QCOMPARE(QImageReader(a.file).size(), QSize(4961, 7016));
    PageHandOff::setBudget(0);
}

void TestPagePipeline::catalogueHeldAtJobStart()
{
    Rig rig(QStringLiteral("feeder 5\n"), Frame(), PLX_IMAGE_FORMAT_JPG, 2, nullptr, false);
    PageCatalogue::ensureFolder();
    CatalogueHold hold(&rig.scanner);
    // Longer than the catalogue's ordinary wait; every page, the first
    // included, outlasts it.
    QObject::connect(&rig.scanner, &CScanThread::test_progress, &rig, [&hold](bool started) {
        if (started)
            QTimer::singleShot(6000, [&hold] { hold.release(); });
    });
    rig.start();
    QVERIFY(rig.runJob());
    QVERIFY(hold.taken());
    QVERIFY2(rig.failures.isEmpty(), qPrintable(rig.failures.join('\n')));
    rig.checkConsistent(5);
    for (int k = 0; k < 5; ++k)
        QCOMPARE(QFileInfo(rig.announced[k].file).fileName(), QStringLiteral("IMAGE-%1.jpg").arg(k + 1, 4, 10, QChar('0')));
}

void TestPagePipeline::catalogueStaysHeld_data()
{
    QTest::addColumn<int>("unlisted"); // pages that outlast the hold
    QTest::newRow("the whole job") << 3;
    QTest::newRow("the first page") << 1;
}

void TestPagePipeline::catalogueStaysHeld()
{
    QFETCH(int, unlisted);
    const int pages = 3;
    Rig rig(QStringLiteral("feeder %1\n").arg(pages), Frame(), PLX_IMAGE_FORMAT_JPG, 2, nullptr, false);
    rig.writer.setCatalogueWait(300);
    PageCatalogue::ensureFolder();
    CatalogueHold hold(&rig.scanner);
    // The other program lets go as the writer tells of the page it could
    // not list, before the writer takes the next page.
    int told = 0;
    connect(
        &rig.writer, &CSaveImageThread::sign_saveFailed, &rig,
        [&](QString) {
            if (++told == unlisted)
                hold.release();
        },
        Qt::DirectConnection);
    rig.start();
    QElapsedTimer clock;
    clock.start();
    QVERIFY(rig.runJob());
    // Each page gives up after the writer's wait, the first one too (the
    // catalogue's ordinary wait alone is 5 s).
    QVERIFY2(clock.elapsed() < 4500, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(hold.taken());
    hold.release();

    // Every page is on disk under the number of its place in the job,
    // listed or not; the list numbers only the pages it holds.
    QStringList expected;
    for (int k = 1; k <= pages; ++k)
        expected << rig.outDir() + QStringLiteral("/IMAGE-%1.jpg").arg(k, 4, 10, QChar('0'));
    QCOMPARE(rig.filesOnDisk(), expected);
    QCOMPARE(rig.failures.size(), unlisted);
    for (int k = 0; k < unlisted; ++k)
        QCOMPARE(rig.failures[k], QStringLiteral("扫描件已保存，但未能加入图片列表：") + expected[k]);
    const QList<CatalogueRow> rows = rig.rows();
    QCOMPARE(rows.size(), pages - unlisted);
    QCOMPARE(rig.announced.size(), pages - unlisted);
    for (int k = 0; k < rows.size(); ++k) {
        QCOMPARE(rows[k].id, k + 1);
        QCOMPARE(rows[k].filename, expected[unlisted + k]);
        QCOMPARE(rig.announced[k].id, k + 1);
        QCOMPARE(rig.announced[k].file, expected[unlisted + k]);
    }
}

// The next job numbers on after the pages the previous one could not list:
// with overwriting allowed, a number taken again would replace a listed page.
void TestPagePipeline::nextJobAfterAnUnlistedPage()
{
    Rig rig(QStringLiteral("feeder 3\n"), Frame(), PLX_IMAGE_FORMAT_JPG, 2, nullptr, false);
    rig.writer.setCatalogueWait(300);
    rig.writer.SetFilenameFormat(QStringLiteral("IMAGE"), QStringLiteral("yyyyMMdd"), false, false, 4, true);
    PageCatalogue::ensureFolder();
    CatalogueHold hold(&rig.scanner);
    connect(&rig.writer, &CSaveImageThread::sign_saveFailed, &rig, [&](QString) { hold.release(); },
            Qt::DirectConnection);
    rig.start();
    QVERIFY(rig.runJob());
    QVERIFY(hold.taken());
    QCOMPARE(rig.failures.size(), 1);
    QVERIFY(rig.runJob());
    QCOMPARE(rig.failures.size(), 1);

    QStringList expected;
    for (int k = 1; k <= 6; ++k)
        expected << rig.outDir() + QStringLiteral("/IMAGE-%1.jpg").arg(k, 4, 10, QChar('0'));
    QCOMPARE(rig.filesOnDisk(), expected);
    const QList<CatalogueRow> rows = rig.rows();
    QCOMPARE(rows.size(), 5);
    for (int k = 0; k < rows.size(); ++k)
        QCOMPARE(rows[k].filename, expected[k + 1]);
}

QTEST_MAIN(TestPagePipeline)
#include "tst_pagepipeline.moc"
