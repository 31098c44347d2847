// The multi-page export: the worker on its own (page order, progress
// sequences, naming, cancel, unreadable pages, an earlier file of the same
// name, a PDF written as its progress says) and the window's export command
// with its file dialog, progress dialog and error box.
#include "modalanswerer.h"
#include "testpages.h"
#include "progressdialog.h"
#include "remaintime.h"
#include "sanesandbox.h"
#include "selectfromatoutput.h"
#include "tessaroglobals.h"
#include "mainwindowaccess.h"
#include "ui_tessaromainwindow.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMutex>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QtTest>

#include <FreeImage.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <functional>
#include <memory>
#include <sys/stat.h>
#include <limits>

using namespace PageFixtures;

namespace {

// Gives the name in the byte encoding the file system uses, since FreeImage and QPDF take narrow
// strings. The result is a temporary, so its c_str() holds only within the calling expression.
std::string local(const QString &path)
{
    return QFile::encodeName(path).toStdString();
}

// Everything the worker reports, in order, in the worker's own thread.
class Recorder : public QObject
{
public:
    // The direct connections run these lambdas in the thread that emits, so the lines keep the
    // order of emission and the worker waits while a lambda runs.
    explicit Recorder(SelectFromatOutput *worker)
    {
        auto add = [this](const QString &line) {
            QMutexLocker lock(&m_mutex);
            m_lines << line;
        };
        const auto direct = Qt::DirectConnection;
        connect(worker, &SelectFromatOutput::progress_convert_show, this, [this, add](bool show, int count) {
            add(QString("show %1 %2").arg(show).arg(count));
            // A hidden progress marks the end of a job, so this releases one permit for
            // waitDone(). A failure line may still follow it.
            if (!show)
                m_done.release();
        }, direct);
        connect(worker, &SelectFromatOutput::progress_convert_opt, this, [add](QString t) { add("opt " + t); }, direct);
        connect(worker, &SelectFromatOutput::progress_convert_index, this, [this, add](int i) {
            add(QString("index %1").arg(i));
            // Called after the line is stored and with m_mutex free again. The worker stands still
            // meanwhile, so a cancel given here takes hold at a known point of the job.
            if (onIndex)
                onIndex(i);
        }, direct);
        connect(worker, &SelectFromatOutput::progress_convert_imagename, this, [add](QString n) { add("name " + n); },
                direct);
        connect(worker, &SelectFromatOutput::progress_convert_remaintime, this, [add](int) { add("time"); }, direct);
        connect(worker, &SelectFromatOutput::sign_convertFailed, this, [add](QString m) { add("failed " + m); },
                direct);
    }
    // Takes one permit, waiting up to 20 seconds, and gives false on timeout. Each job must be
    // waited for once, or its permit would end the wait for a later job too early.
    bool waitDone() { return m_done.tryAcquire(1, 20000); }
    // Hands over the lines and leaves the list empty, so that the next job's report starts from
    // nothing.
    QStringList take()
    {
        QMutexLocker lock(&m_mutex);
        return std::exchange(m_lines, {});
    }
    // Read in the worker's thread without m_mutex, so it is to be set only between jobs. An empty
    // function is skipped.
    std::function<void(int)> onIndex;

private:
    QMutex m_mutex;
    QStringList m_lines;
    QSemaphore m_done;
};

// Counts the times a widget is shown.
class ShowCounter : public QObject
{
public:
    // Counting from an event filter catches a dialog that is shown and hidden again between two
    // polls of isVisible().
    explicit ShowCounter(QWidget *w) { w->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Show)
            ++count;
        // False lets the event go on to the widget, which is only being watched.
        return false;
    }
    int count = 0;
};

} // namespace

// Qt Test calls init() before and cleanup() after each test row, so no job sees the worker, list
// or recorder of another row. Most tests write the pages, hand rows to the worker through runJob()
// and compare the recorded lines and the files left behind.
class TestExport : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void pageOrderAndProgress_data();
    void pageOrderAndProgress();
    void emptySelection();
    void cancelRemovesFileAndStaleCancelIsIgnored_data();
    void cancelRemovesFileAndStaleCancelIsIgnored();
    void unreadablePage_data();
    void unreadablePage();
    void uncreatableFileIsReported();
    void earlierFileSurvives_data();
    void earlierFileSurvives();
    void longestNameAndMovedFolder_data();
    void longestNameAndMovedFolder();
    void pdfGrowsAsPagesAreWritten();
    void cancelStopsThePdfPageBeingWritten();
    void remainTimeHeldAtLimit();
    void windowExportsSelection();
    void windowReportsMissingPage();

private:
    // Pages 1..3: a colour JPEG at 300 dpi, a 1-bit BMP, an 8-bit BMP, each
    // of its own width so that the order shows in the output.
    void writePages();
    // Runs one export job of the given items and waits for its end.
    QStringList runJob(const QString &filter, const QString &name, const QList<int> &selection);

    // Each test function (each row) starts from a folder of its own.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Paths in page order: page n is at index n - 1. Filled by writePages().
    QStringList m_pages;
    // Owns the items whose pointers are given to the worker, so it has to outlive the worker's use
    // of them.
    QListWidget *m_list = nullptr;
    SelectFromatOutput *m_worker = nullptr;
    Recorder *m_recorder = nullptr;
    TessaroMainwindow *m_window = nullptr;
};

void TestExport::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_pages.clear();
    m_list = new QListWidget;
    m_worker = new SelectFromatOutput;
    // Connected before the thread starts, so no report can be missed.
    m_recorder = new Recorder(m_worker);
    m_worker->start();
}

void TestExport::cleanup()
{
    // The worker goes first: it calls into the recorder and is given the list's items.
    delete m_worker;
    delete m_recorder;
    delete m_list;
    m_dir.reset();
}

void TestExport::writePages()
{
    // The sources get a subfolder, so that a listing of the files directly in the test folder
    // shows nothing but what an export left there.
    QDir().mkpath(m_dir->filePath("pages"));
    const int widths[] = {120, 90, 60};
    for (int i = 0; i < 3; ++i) {
        // Gives pages/1.jpg, pages/2.bmp and pages/3.bmp, the names the progress lines are later
        // compared with.
        const QString file = m_dir->filePath(QString("pages/%1.%2").arg(i + 1).arg(i == 0 ? "jpg" : "bmp"));
        QVERIFY(i == 0 ? writeJpeg(file, widths[i], 80, true, 300) : writeBmp(file, widths[i], 80, i == 1 ? 1 : 8, 0));
        m_pages << file;
        auto *item = new QListWidgetItem(QString::asprintf("%05d", i + 1), m_list);
        // The tooltip is the only place where the item carries its path; its text is just the
        // number, such as 00001.
        item->setToolTip(file);
    }
}

// The selection holds rows counted from 0, and the items are passed on in the order given, so {2,
// 0, 1} hands over pages 3, 1 and 2.
QStringList TestExport::runJob(const QString &filter, const QString &name, const QList<int> &selection)
{
    QList<QListWidgetItem *> items;
    for (int row : selection)
        items << m_list->item(row);
    {
        // Filter, name and items are set under one lock, so the worker sees them as one job. The
        // block ends before the wait below, because the worker needs this mutex to run.
        QMutexLocker lock(&mutex_saveas);
        m_worker->setNameFilter(filter);
        m_worker->setFilename(name);
        m_worker->setWidgetItem(items);
        saveas_mutex_wait.wakeAll();
    }
    if (!m_recorder->waitDone())
        return {"timed out"};
    // A failure is reported just after the end of the progress; the worker
    // holds the lock until it waits for the next job, so all is said then.
    QMutexLocker lock(&mutex_saveas);
    return m_recorder->take();
}

void TestExport::pageOrderAndProgress_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QStringList>("indexes");
    // A PDF page reports an index when it begins and another when it is done: 0 and 1 for the
    // first page, 1 and 2 for the second, 2 and 3 for the third. A TIFF page reports once.
    QTest::newRow("pdf") << "pdf多页" << "out" << "out.pdf" << QStringList{"0", "1", "1", "2", "2", "3"};
    // The suffix is added even when the chosen name already ends in it, so x.pdf becomes
    // x.pdf.pdf.
    QTest::newRow("pdf named .pdf") << "pdf多页" << "x.pdf" << "x.pdf.pdf" << QStringList{"0", "1", "1", "2", "2", "3"};
    QTest::newRow("tiff") << "tiff多页" << "out" << "out.tiff" << QStringList{"1", "2", "3"};
    QTest::newRow("tiff named .tiff") << "tiff多页" << "y.tiff" << "y.tiff.tiff" << QStringList{"1", "2", "3"};
}

void TestExport::pageOrderAndProgress()
{
    QFETCH(QString, filter);
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    QFETCH(QStringList, indexes);
    writePages();
    // Selected as pages 3, 1, 2, while the names and the output are expected in the order 1, 2, 3.
    const QStringList lines = runJob(filter, m_dir->filePath(chosen), {2, 0, 1});

    QCOMPARE(lines.mid(0, 3), QStringList({"show 1 3", "opt 准备中…", "opt 正在合成 " + written}));
    QCOMPARE(lines.last(), QString("show 0 0"));
    QCOMPARE(lines.filter(QRegularExpression("^index ")).replaceInStrings("index ", ""), indexes);
    QCOMPARE(lines.filter(QRegularExpression("^name ")), QStringList({"name 1.jpg", "name 2.bmp", "name 3.bmp"}));
    QCOMPARE(lines.filter("time").size(), 3);
    QVERIFY(QFile::exists(m_dir->filePath(written)));
    // A new file has the mode the user's umask gives, as any other.
    const mode_t mask = umask(0);
    // umask() tells the old mask only by setting a new one. It counts for the whole process, so
    // the old value is put back at once.
    umask(mask);
    struct stat st;
    QCOMPARE(stat(QFile::encodeName(m_dir->filePath(written)).constData(), &st), 0);
    // With a umask of 022 this expects 0666 & ~022 = 0644. A file made with the private mode of a
    // temporary one, 0600, would fail here.
    QCOMPARE(st.st_mode & 0777, 0666 & ~mask);
    QVERIFY(!QFile::exists(m_dir->filePath(chosen)));

    // Pages in page-number order, each as it was.
    const QList<int> widths{120, 90, 60};
    if (filter == "tiff多页") {
        // The flags open an existing file, read-only, with the page cache kept in memory.
        FIMULTIBITMAP *multi =
            FreeImage_OpenMultiBitmap(FIF_TIFF, local(m_dir->filePath(written)).c_str(), FALSE, TRUE, TRUE, 0);
        QVERIFY(multi);
        QCOMPARE(FreeImage_GetPageCount(multi), 3);
        const QList<unsigned> depths{24, 1, 8};
        for (int i = 0; i < 3; ++i) {
            FIBITMAP *bm = FreeImage_LockPage(multi, i);
            // Both values are read before the page is unlocked, as the bitmap may not be used
            // after that.
            const unsigned width = FreeImage_GetWidth(bm), bpp = FreeImage_GetBPP(bm);
            FreeImage_UnlockPage(multi, bm, FALSE);
            QCOMPARE(int(width), widths.at(i));
            // The colour page may come back with 32 bits instead of 24; the 1-bit and 8-bit pages
            // must keep their depth exactly.
            QVERIFY(bpp == depths.at(i) || (depths.at(i) == 24 && bpp == 32));
        }
        FreeImage_CloseMultiBitmap(multi, 0);
    } else {
        QPDF doc;
        doc.processFile(local(m_dir->filePath(written)).c_str());
        auto pages = QPDFPageDocumentHelper(doc).getAllPages();
        QCOMPARE(int(pages.size()), 3);
        // Each kind of page has its own compression: the JPEG stays JPEG data, the 1-bit page is
        // fax coded and the 8-bit page is deflated.
        const QStringList filters{"/DCTDecode", "/CCITTFaxDecode", "/FlateDecode"};
        for (int i = 0; i < 3; ++i) {
            QPDFObjectHandle image = pages[size_t(i)].getImages().begin()->second;
            QCOMPARE(int(image.getDict().getKey("/Width").getIntValue()), widths.at(i));
            QCOMPARE(QString::fromStdString(image.getDict().getKey("/Filter").getName()), filters.at(i));
        }
        // The JPEG page at 300 dpi, the BMP pages without a resolution.
        QCOMPARE(pages[0].getMediaBox().getArrayAsRectangle().urx, 120 * 72.0 / 300);
        // Without a resolution one pixel counts as one point, so 90 pixels give 90. At 300 dpi the
        // 120 pixels of the first page give 120 * 72 / 300 = 28.8 points.
        QCOMPARE(pages[1].getMediaBox().getArrayAsRectangle().urx, 90.0);
    }
}

// A job without pages still reports its start and its end, with a count of 0, but must leave no
// file, not even an empty one.
void TestExport::emptySelection()
{
    for (const QString filter : {"pdf多页", "tiff多页"}) {
        const QStringList lines = runJob(filter, m_dir->filePath("empty"), {});
        QCOMPARE(lines, QStringList({"show 1 0", "opt 准备中…",
                                     "opt 正在合成 empty." + QString(filter).remove("多页"), "show 0 0"}));
    }
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList());
}

void TestExport::cancelRemovesFileAndStaleCancelIsIgnored_data()
{
    QTest::addColumn<QString>("filter");
    QTest::newRow("pdf") << "pdf多页";
    QTest::newRow("tiff") << "tiff多页";
}

void TestExport::cancelRemovesFileAndStaleCancelIsIgnored()
{
    QFETCH(QString, filter);
    writePages();
    const QString suffix = filter == "pdf多页" ? ".pdf" : ".tiff";

    // A cancel pressed while no export runs (the dialog served a job PDF).
    m_worker->cancel_convert();
    // The earlier cancel must not carry over into this job, which has to write its file.
    runJob(filter, m_dir->filePath("first"), {0, 1, 2});
    QVERIFY(QFile::exists(m_dir->filePath("first" + suffix)));

    // Cancelled during the first page: nothing is left, nothing reported.
    m_recorder->onIndex = [this](int index) {
        // For a TIFF this is the only index of page 1. For a PDF it is the one that tells page 1
        // is done, so in both cases one name has been reported by then.
        if (index == 1)
            m_worker->cancel_convert();
    };
    QStringList lines = runJob(filter, m_dir->filePath("cancelled"), {0, 1, 2});
    QVERIFY(!QFile::exists(m_dir->filePath("cancelled" + suffix)));
    QCOMPARE(lines.filter("name ").size(), 1);
    QCOMPARE(lines.filter("failed").size(), 0);
    QCOMPARE(lines.last(), QString("show 0 0"));

    m_recorder->onIndex = nullptr;
    // The same worker runs on after a cancelled job. Three names show that the cancel ended with
    // the job it was meant for.
    lines = runJob(filter, m_dir->filePath("again"), {0, 1, 2});
    QCOMPARE(lines.filter("name ").size(), 3);
    QVERIFY(QFile::exists(m_dir->filePath("again" + suffix)));
}

void TestExport::unreadablePage_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<bool>("missing");
    QTest::newRow("pdf, missing") << "pdf多页" << true;
    QTest::newRow("pdf, not a picture") << "pdf多页" << false;
    QTest::newRow("tiff, missing") << "tiff多页" << true;
    QTest::newRow("tiff, not a picture") << "tiff多页" << false;
}

// Page 2 is bad, so the export has already dealt with a good page when it stops. In the rows that
// are not missing, the file begins with the BMP signature but has no usable header behind it.
void TestExport::unreadablePage()
{
    QFETCH(QString, filter);
    QFETCH(bool, missing);
    writePages();
    const QString bad = m_pages.at(1);
    QFile::remove(bad);
    if (!missing)
        QVERIFY(writeFileBytes(bad, "BM truncated"));
    const QStringList lines = runJob(filter, m_dir->filePath("broken"), {0, 1, 2});
    // The progress ends before the failure is told, so the error comes last and the end of the
    // progress just before it.
    QCOMPARE(lines.at(lines.size() - 2), QString("show 0 0"));
    QCOMPARE(lines.last(), "failed 无法读取图片 " + bad + "，导出已停止");
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList());
}

void TestExport::uncreatableFileIsReported()
{
    writePages();
    for (const QString filter : {"pdf多页", "tiff多页"}) {
        // The folder "gone" is never made, so the output file cannot be created in it. The second
        // filter runs on the same worker, which must still take jobs after a failure.
        const QString name = m_dir->filePath("gone/out");
        const QString out = name + "." + QString(filter).remove("多页");
        const QStringList lines = runJob(filter, name, {0, 1});
        QCOMPARE(lines.last(), "failed 无法创建文件 " + out + "，导出已停止");
        QVERIFY(!QFile::exists(out));
    }
}

void TestExport::earlierFileSurvives_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("ending");
    for (const QString filter : {"pdf多页", "tiff多页"}) {
        for (const char *ending : {"unreadable page", "cancelled", "written"})
            QTest::addRow("%s, %s", filter == "pdf多页" ? "pdf" : "tiff", ending) << filter << QString(ending);
    }
}

// An export to a name that exists replaces that file only once the new one
// is complete.
void TestExport::earlierFileSurvives()
{
    QFETCH(QString, filter);
    QFETCH(QString, ending);
    writePages();
    // Makes a folder name of the row's tag: "pdf, cancelled" gives "keep-pdf,-cancelled".
    const QString folder = m_dir->filePath("keep-" + QString(QTest::currentDataTag()).replace(' ', '-'));
    QVERIFY(QDir().mkpath(folder));
    const QString suffix = filter == "pdf多页" ? ".pdf" : ".tiff";
    const QString out = folder + "/report" + suffix;
    QVERIFY(writeFileBytes(out, "yesterday's report"));
    // This is 0640, unlike the 0644 a new file gets under a umask of 022, so a replacement that
    // does not take over the old mode shows up.
    const QFile::Permissions mode = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    QVERIFY(QFile::setPermissions(out, mode));
    // Read back instead of comparing with the value set, because Qt also reports the current
    // user's own rights as separate flags.
    const QFile::Permissions before = QFile::permissions(out);

    // The last page is the one missing, so the failure comes after two good pages.
    if (ending == "unreadable page")
        QFile::remove(m_pages.at(2));
    if (ending == "cancelled") {
        // As late as it can come: on the last page.
        m_recorder->onIndex = [this](int index) {
            if (index == 3)
                m_worker->cancel_convert();
        };
    }
    const QStringList lines = runJob(filter, folder + "/report", {0, 1, 2});
    m_recorder->onIndex = nullptr;

    // Hidden files are listed too, so a working file left beside the report fails the test.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList("report" + suffix));
    if (ending == "written") {
        QCOMPARE(lines.filter("failed").size(), 0);
        // "II*" is the start of a little-endian TIFF file.
        QVERIFY(fileBytes(out).startsWith(filter == "pdf多页" ? "%PDF" : "II*"));
        QCOMPARE(QFile::permissions(out), before);
    } else {
        // A cancel is the user's own wish and reports no failure; an unreadable page reports
        // exactly one.
        QCOMPARE(lines.filter("failed").size(), ending == "cancelled" ? 0 : 1);
        QCOMPARE(fileBytes(out), QByteArray("yesterday's report"));
    }
}

void TestExport::longestNameAndMovedFolder_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<bool>("moved");
    for (const QString filter : {"pdf多页", "tiff多页"}) {
        const QString type = QString(filter).remove("多页");
        QTest::addRow("%s, longest name", qPrintable(type)) << filter << false;
        QTest::addRow("%s, folder renamed", qPrintable(type)) << filter << true;
    }
}

// A name of the 255 bytes the folder takes is written as any other; a
// folder renamed during the export gets the finished file, and no hidden
// one beside it.
void TestExport::longestNameAndMovedFolder()
{
    QFETCH(QString, filter);
    QFETCH(bool, moved);
    writePages();
    const QString suffix = "." + QString(filter).remove("多页");
    QString name = "report";
    if (!moved) {
        // Characters of three bytes, then one-byte ones up to 255 in all.
        name = QString(83, QChar(0x62a5));
        // 83 characters of three bytes make 249. With ".pdf" two more letters fit, 249 + 2 + 4 =
        // 255, and with ".tiff" one, 249 + 1 + 5 = 255.
        name += QString(255 - 249 - suffix.size(), u'a');
        // Confirms the sum in encoded bytes, which is what the limit counts. It holds only where
        // file names are encoded as UTF-8.
        QCOMPARE(QFile::encodeName(name + suffix).size(), 255);
    }
    QVERIFY(QDir().mkpath(m_dir->filePath("before")));
    if (moved) {
        m_recorder->onIndex = [this](int) {
            // Renames at the first index only, as "before" is gone afterwards. The job was given
            // the old path, so the file can reach "after" only if the worker follows the folder
            // itself.
            if (QFileInfo::exists(m_dir->filePath("before")))
                QVERIFY(QDir().rename(m_dir->filePath("before"), m_dir->filePath("after")));
        };
    }
    const QStringList lines = runJob(filter, m_dir->filePath("before/" + name), {0, 1, 2});
    m_recorder->onIndex = nullptr;
    QCOMPARE(lines.filter("failed"), QStringList());
    const QString folder = m_dir->filePath(moved ? "after" : "before");
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList(name + suffix));
    QVERIFY(fileBytes(folder + "/" + name + suffix).startsWith(filter == "pdf多页" ? "%PDF" : "II*"));
}

// Each page is in the file when its progress is told, not only at the end.
void TestExport::pdfGrowsAsPagesAreWritten()
{
    const QString pages = m_dir->filePath("noisy");
    const QString folder = m_dir->filePath("grow");
    QVERIFY(QDir().mkpath(folder));
    QList<qint64> sizes;
    QList<QListWidgetItem *> items;
    // Noise compresses badly, which keeps the pages large beside the slack allowed below. They lie
    // outside the output folder, so its total holds nothing but the export.
    const QStringList files = writeNoisyJpegs(pages, 3, 400, 400);
    QCOMPARE(files.size(), 3);
    for (int i = 0; i < 3; ++i) {
        sizes << QFileInfo(files.at(i)).size();
        items << new QListWidgetItem(QString::number(i + 1), m_list);
        items.last()->setToolTip(files.at(i));
    }
    QList<qint64> written;
    int events = 0;
    m_recorder->onIndex = [&](int) {
        // Every second index tells that a page is done.
        if (++events % 2 == 0) {
            qint64 total = 0;
            // Adds up all files, hidden ones included, because the PDF may grow under another name
            // until it is complete.
            for (const QFileInfo &f : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden))
                total += f.size();
            written << total;
        }
    };
    {
        QMutexLocker lock(&mutex_saveas);
        m_worker->setNameFilter("pdf多页");
        m_worker->setFilename(folder + "/out");
        m_worker->setWidgetItem(items);
        saveas_mutex_wait.wakeAll();
    }
    QVERIFY(m_recorder->waitDone());
    // Once this lock is held the worker has finished with the job, so the lists its callback
    // filled can be read here.
    QMutexLocker lock(&mutex_saveas);
    // The callback refers to local variables and must not outlive this function.
    m_recorder->onIndex = nullptr;
    QCOMPARE(written.size(), 3);
    // What the output buffer may still hold.
    const qint64 slack = 64 * 1024;
    qint64 pagesDone = 0;
    for (int i = 0; i < 3; ++i) {
        pagesDone += sizes.at(i);
        // With pages of 100000 bytes each, at least 200000 - 65536 = 134464 bytes must be on disk
        // after the second page. A file written only at the end would fall short.
        QVERIFY2(written.at(i) >= pagesDone - slack, qPrintable(QString("page %1: %2 of %3 bytes").arg(i + 1).arg(written.at(i)).arg(pagesDone)));
    }
}

void TestExport::cancelStopsThePdfPageBeingWritten()
{
    writePages();
    int events = 0;
    m_recorder->onIndex = [&](int) {
        // The second page has begun.
        if (++events == 3)
            m_worker->cancel_convert();
    };
    const QStringList lines = runJob("pdf多页", m_dir->filePath("stopped"), {0, 1, 2});
    m_recorder->onIndex = nullptr;
    // Index 2, which would tell that page 2 is done, must not come.
    QCOMPARE(lines.filter(QRegularExpression("^index ")), QStringList({"index 0", "index 1", "index 1"}));
    QCOMPARE(lines.filter("failed").size(), 0);
    QCOMPARE(lines.last(), QString("show 0 0"));
    QVERIFY(!QFile::exists(m_dir->filePath("stopped.pdf")));
}

void TestExport::remainTimeHeldAtLimit()
{
    const int max = std::numeric_limits<int>::max();
    // Time for one page multiplied by the pages to go: 250000 * 4 = 1000000.
    QCOMPARE(remainTimeMicros(250000, 4), 1000000);
    QCOMPARE(remainTimeMicros(10000000, 300), max); // 10 s a page, 300 to go
    // Here the time for one page is already past the int range, before any multiplication.
    QCOMPARE(remainTimeMicros(qint64(max) + 1, 1), max);
    QCOMPARE(remainTimeMicros(500, 0), 0);
}

// Picks the folder, then types the name, as a user does. The dialog's
// selectFile leaves the name alone once its name field has the focus, which
// depends on when the window gets activated: type into the field instead.
static void chooseFile(QFileDialog *dialog, const QString &path)
{
    // Finds the name field by the object name Qt's own dialog gives it; a native dialog has no
    // such child.
    auto *name = dialog->findChild<QLineEdit *>("fileNameEdit");
    QVERIFY(name);
    dialog->setDirectory(QFileInfo(path).path());
    name->setText(QFileInfo(path).fileName());
    // The dialog joins its folder and the typed name, so the path passed in must be absolute for
    // the two to match.
    QCOMPARE(dialog->selectedFiles().value(0), path);
}

void TestExport::windowExportsSelection()
{
    // Registers the resources by hand, which is needed when they are linked in from a static
    // library.
    Q_INIT_RESOURCE(picture);
    SaneSandbox sandbox({});
    writePages();
    // Lives on, as in the program: its workers are never deleted.
    m_window = new TessaroMainwindow;
    TessaroMainwindow::TestAccess window(m_window);
    m_window->show();
    for (int i = 0; i < 3; ++i)
        m_window->add_listweight(i + 1, m_pages.at(i), i == 0);
    QListWidget *list = window.ui->listWidget;
    list->clearSelection();
    // Row 2 is selected first, yet page 1 with its width of 120 must be the first in the file.
    for (int row : {2, 0, 1})
        list->item(row)->setSelected(true);

    const QString chosen = m_dir->filePath("window");
    {
        ModalAnswerer answerer;
        // The answer is set up before the action is triggered, as a modal dialog would otherwise
        // hold the test.
        answerer.act([chosen](QWidget *w) {
            auto *dialog = qobject_cast<QFileDialog *>(w);
            QVERIFY(dialog);
            QCOMPARE(dialog->windowTitle(), QString("图片另存为"));
            QCOMPARE(dialog->nameFilters(), QStringList({"pdf多页", "tiff多页"}));
            QVERIFY(dialog->selectedFiles().value(0).contains(QRegularExpression("/\\d{8}-\\d{6}-\\d{8}$")));
            dialog->selectNameFilter("tiff多页");
            chooseFile(dialog, chosen);
            // QFileDialog::accept() is protected, so the slot is called through the meta-object.
            QMetaObject::invokeMethod(dialog, "accept");
        });
        window.m_saveimageas->trigger();
    }
    ShowCounter shown(window.m_progressdlg);
    // The filter is installed after trigger() returns, so this counts a show that comes later,
    // from the event loop. Waiting for it first keeps the next line from passing before the
    // progress dialog has appeared.
    QTRY_COMPARE_WITH_TIMEOUT(shown.count, 1, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!window.m_progressdlg->isVisible(), 10000);
    FIMULTIBITMAP *multi = FreeImage_OpenMultiBitmap(FIF_TIFF, local(chosen + ".tiff").c_str(), FALSE, TRUE, TRUE, 0);
    QVERIFY(multi);
    QCOMPARE(FreeImage_GetPageCount(multi), 3);
    FIBITMAP *first = FreeImage_LockPage(multi, 0);
    QCOMPARE(int(FreeImage_GetWidth(first)), 120);
    FreeImage_UnlockPage(multi, first, FALSE);
    FreeImage_CloseMultiBitmap(multi, 0);

    ModalAnswerer answerer;
    answerer.press("不删除");
    m_window->close();
}

void TestExport::windowReportsMissingPage()
{
    Q_INIT_RESOURCE(picture);
    SaneSandbox sandbox({});
    writePages();
    // Lives on, as in the program: its workers are never deleted.
    m_window = new TessaroMainwindow;
    TessaroMainwindow::TestAccess window(m_window);
    m_window->show();
    for (int i = 0; i < 3; ++i)
        m_window->add_listweight(i + 1, m_pages.at(i), i == 0);
    window.ui->listWidget->selectAll();
    // Removed after the window has taken the page in, so the loss is met only by the export.
    QFile::remove(m_pages.at(2));

    const QString chosen = m_dir->filePath("window");
    ModalAnswerer answerer;
    answerer.act([chosen](QWidget *w) {
        auto *dialog = qobject_cast<QFileDialog *>(w);
        dialog->selectNameFilter("pdf多页");
        chooseFile(dialog, chosen);
        QMetaObject::invokeMethod(dialog, "accept");
    });
    // Meant for the error box, which follows the file dialog answered above.
    answerer.press("OK");
    ShowCounter shown(window.m_progressdlg);
    window.m_saveimageas->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(answerer.seen().size() >= 2, 10000);
    QCOMPARE(shown.count, 1);
    // Entry 0 is the file dialog and entry 1 the error box, hence the wait for two.
    const SeenDialog box = answerer.seen().at(1);
    QCOMPARE(box.title, QString("错误"));
    QCOMPARE(box.text, "无法读取图片 " + m_pages.at(2) + "，导出已停止");
    QVERIFY(!window.m_progressdlg->isVisible());
    QVERIFY(!QFile::exists(chosen + ".pdf"));

    answerer.press("不删除");
    m_window->close();
}

QTEST_MAIN(TestExport)
#include "tst_export.moc"
