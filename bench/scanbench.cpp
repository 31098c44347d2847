// Throughput and memory of the scan road and of the page list, measured on
// the project's fake scanner. Not a test: it prints figures.
//
//   vxbench [N] [RUNS]      all figures: a job of N pages (default 50)
//                           against scanimage on every core, 4 cores and 1
//                           core, RUNS times each (default 5), alternating;
//                           memory of 20 against 200 pages; page list of 500
//   vxbench pagelist N      N pages in the list; delete and add timings
//   vxbench export [N] [RUNS]  export of N pages (default 300) to PDF and
//                           TIFF, alternating with a plain copy of the pages,
//                           RUNS times (default 6: as often first as second)
//   vxbench makepages DIR N N A4 300-dpi colour JPEG pages in DIR
//   vxbench exportpdf DIR N OUT, vxbench exporttiff DIR N OUT
//                           one export of the first N pages of DIR
//
// Commands compared are timed alike: each as a whole process (start to
// exit, and its CPU time) pinned to the same processors, and for the scan
// road also from its first page file to its last, seen from outside; the
// disk is synced between runs so that no run pays for the one before.
#include "benchscanjob.h"
#include "childrun.h"
#include "jpegpagewriter.h"
#include "pagecatalogue.h"
#include "scanstate.h"
#include "selectfromatoutput.h"
#include "tessaroglobals.h"
#include "tessaromainwindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QListWidgetItem>
#include <QSemaphore>
#include <QListWidget>
#include <QMessageBox>
#include <QMutex>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QTimer>

#include <sane/sane.h>

#include <cstdio>
#include <algorithm>
#include <unistd.h>

namespace {

// Buffered until a flush or the end of the program. In a child run this text goes into the
// parent's pipe, where it is read as figures.
QTextStream out(stdout);

long peakKb()
{
    return BenchScanJob::peakKb();
}

// Runs this program again with args; its figures as words and values.
QMap<QString, QString> childFigures(const QString &self, const QStringList &args)
{
    // A process of its own gives each measurement a fresh peak memory, which could not be had
    // twice in one process. The exit code is not passed on: a failed child shows as missing words,
    // which read as empty text or 0.
    const ChildRun run = ChildRun::run(self, args);
    QMap<QString, QString> figures;
    const QStringList words =
        QString::fromUtf8(run.output).split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
    // Words are taken in pairs, so "pages 50 seconds 1.234" gives pages = 50 and seconds = 1.234.
    // An odd word at the end is left out.
    for (int i = 0; i + 1 < words.size(); i += 2)
        figures.insert(words.at(i), words.at(i + 1));
    return figures;
}

// The yardstick for the list's own icons: a full decode, then scaling to a height of 100. A page
// of 2480 x 3508 has the ratio 0.707 and becomes 70 x 100.
QIcon naiveThumbnail(const QString &file)
{
    const QPixmap full(file);
    if (full.isNull())
        return QIcon();
    const double ratio = double(full.width()) / full.height();
    return QIcon(full.scaled(int(ratio * 100), 100, Qt::IgnoreAspectRatio, Qt::FastTransformation));
}

// Scans one page more than the list is filled with; the extra one is used to time a single add.
// The figures are printed as word and value pairs for childFigures. One add and one delete leave
// the count where it began, which decides the return code.
int runPageList(int pages)
{
    QTemporaryDir root;
    const QString outDir = root.path() + "/home/out";
    QDir().mkpath(outDir);

    // Pages as the fake scanner makes them, through the engine: each one
    // different, about 540 KB of JPEG.
    QStringList files;
    BenchScanJob::prepareScanner(root.path(), pages + 1);
    // A scan that timed out returns a time but too few files, so both are checked.
    if (BenchScanJob::run(outDir, pages + 1, &files) < 0 || files.size() != pages + 1)
        return 1;
    // The catalogue is made anew, so that its rows are the ones inserted here, in the order of the
    // list, before the window is built.
    PageCatalogue::removeFile();
    PageCatalogue::ensureFolder();
    PageCatalogue catalogue;
    catalogue.open();
    catalogue.createTable();
    for (int i = 0; i < pages; ++i)
        catalogue.insertPage(outDir, files.at(i), QStringLiteral("jpg"), 300);
    catalogue.close();

    TessaroMainwindow window;
    window.show();
    QElapsedTimer timer;
    timer.start();
    // Positions in the list count from 1 and files from 0. The last argument is true for the first
    // page alone.
    for (int i = 1; i <= pages; ++i)
        window.add_listweight(i, files.at(i - 1), i == 1);
    const double fill = timer.nsecsElapsed() / 1e6;

    // One more page, as a scan job announces it.
    catalogue.open();
    catalogue.insertPage(outDir, files.last(), QStringLiteral("jpg"), 300);
    catalogue.close();
    // Restarted after the row is in the catalogue, so add_one_ms covers the window's work without
    // this insert.
    timer.restart();
    window.add_listweight(pages + 1, files.last(), false);
    const double addOne = timer.nsecsElapsed() / 1e6;

    auto *list = window.findChild<QListWidget *>(QStringLiteral("listWidget"));
    // The list now holds pages + 1 items, so with 500 pages index 250 is the exact middle of 0 to
    // 500.
    QListWidgetItem *middle = list->item(pages / 2);
    // The window lays out and paints the filled list before a user can pick
    // a page; the delete's wait must not be charged with that.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 2000);
    timer.restart();
    window.DeleteImage(middle);
    const double deleteOne = timer.nsecsElapsed() / 1e6;

    // The naive way decodes every page in full for its icon.
    const int sample = 20;
    // The average is taken over the first 20 files, so the list must be asked for with at least 19
    // pages.
    timer.restart();
    for (int i = 0; i < sample; ++i)
        naiveThumbnail(files.at(i));
    const double naivePerPage = timer.nsecsElapsed() / 1e6 / sample;

    // The naive delete is an estimate, not a measurement: it assumes that every icon is made
    // again. At 80 ms a page, 500 pages would give 40000 ms.
    out << QStringLiteral("pages %1 fill_ms %2 add_one_ms %3 delete_one_ms %4 naive_add_one_ms %5 "
                          "naive_delete_one_ms %6\n")
               .arg(pages)
               .arg(fill, 0, 'f', 0)
               .arg(addOne, 0, 'f', 1)
               .arg(deleteOne, 0, 'f', 1)
               .arg(naivePerPage, 0, 'f', 1)
               .arg(naivePerPage * pages, 0, 'f', 0);
    const bool ok = list->count() == pages;
    // Closing stops the window's workers; keep the files, the folder goes.
    QTimer answer;
    // close() can open a modal question that holds this thread in an event loop of its own, where
    // the timer keeps firing. The button is found by its exact text, so a change of that text in
    // the window has to be made here too.
    QObject::connect(&answer, &QTimer::timeout, [] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
            for (QAbstractButton *button : box->buttons())
                if (button->text() == QStringLiteral("不删除"))
                    button->click();
    });
    answer.start(20);
    window.close();
    return ok ? 0 : 1;
}


// Pages as the scan road writes them: A4 at 300 dpi, colour, JPEG quality 75
// with the density stored; a printed-page pattern with scanner noise, so that
// the files have the size of real scans.
int makePages(const QString &dir, int pages)
{
    QDir().mkpath(dir);
    const int width = 2480, height = 3508;
    // A fixed seed makes the same pages on each call. It must not be 0, because shifts and
    // exclusive-or would then give 0 for ever.
    quint32 state = 7;
    auto noise = [&state] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    for (int p = 0; p < pages; ++p) {
        // The number is padded with zeros to five digits, so that the order by name in pageFiles
        // is the page order.
        const QString file = QStringLiteral("%1/IMAGE%2.jpg").arg(dir).arg(p + 1, 5, 10, QLatin1Char('0'));
        // 11811 dots per metre times 0.0254 is 300 dpi. The callback fills one row at a time, so
        // the whole picture is not held here.
        const bool ok = JpegPageWriter::write(file, width, height, 3, 11811, 11811, 75, [&](int y, unsigned char *row) {
            // Bands of 40 rows alternate between text and blank paper, with 200 rows left free at
            // the top and the bottom.
            const bool textLine = (y / 40) % 2 == 0 && y > 200 && y < height - 200;
            for (int x = 0; x < width; ++x) {
                // noise() % 21 is 0 to 20, so the paper lies between 225 and 245.
                int v = 235 + int(noise() % 21) - 10;
                // Within a text band, blocks 7 wide and 5 high are dark in two of five cases, with
                // values from 30 to 69. Adding p shifts the pattern, so that neighbouring pages
                // differ.
                if (textLine && x > 200 && x < width - 200 && ((x / 7 + y / 5 + p) % 5) < 2)
                    v = 30 + int(noise() % 40);
                // Red rises by up to 19 across the page and blue falls by up to 19 down it. Paper
                // at 245 + 19 = 264 would overflow a byte, so the value is held at 255.
                row[3 * x] = static_cast<unsigned char>(qBound(0, v + (x * 20) / width, 255));
                row[3 * x + 1] = static_cast<unsigned char>(qBound(0, v, 255));
                row[3 * x + 2] = static_cast<unsigned char>(qBound(0, v - (y * 20) / height, 255));
            }
            return row;
        });
        if (!ok)
            return 1;
    }
    return 0;
}

QStringList pageFiles(const QString &dir, int pages)
{
    // Sorted by name and cut to the first pages files. A folder with fewer gives a shorter list
    // without an error, which runExportBench catches by comparing the count.
    QStringList files = QDir(dir).entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name);
    files = files.mid(0, pages);
    for (QString &f : files)
        f = dir + QLatin1Char('/') + f;
    return files;
}

// One export through the export worker, as the window hands it over.
int runExport(const QString &dir, int pages, const QString &target, bool pdf)
{
    const QStringList files = pageFiles(dir, pages);
    QList<QListWidgetItem *> items;
    for (int i = 0; i < files.size(); ++i) {
        // The items belong to no list widget, so they are freed here, after the worker has
        // reported its end. The tool tip carries the path of the page.
        auto *item = new QListWidgetItem(QString::asprintf("%05d", i + 1));
        item->setToolTip(files.at(i));
        items << item;
    }
    SelectFromatOutput worker;
    QSemaphore done;
    QString failure;
    // This thread blocks in done.acquire() and runs no event loop, so the slot must run directly
    // on the emitting thread. A call with show = false marks the end of the export and releases
    // the wait.
    QObject::connect(&worker, &SelectFromatOutput::progress_convert_show, &worker,
                     [&done](bool show, int) {
                         if (!show)
                             done.release();
                     },
                     Qt::DirectConnection);
    QObject::connect(&worker, &SelectFromatOutput::sign_convertFailed, &worker,
                     [&failure](QString m) { failure = m; }, Qt::DirectConnection);
    worker.start();
    QElapsedTimer timer;
    timer.start();
    {
        // Format, target and pages are set together under the mutex before the wake-up, so that a
        // worker holding the same mutex cannot find half a job.
        QMutexLocker lock(&mutex_saveas);
        // The format is chosen by the text of the filter, for a PDF or a TIFF of several pages, so
        // the words have to match exactly.
        worker.setNameFilter(pdf ? QStringLiteral("pdf多页") : QStringLiteral("tiff多页"));
        worker.setFilename(target);
        worker.setWidgetItem(items);
        saveas_mutex_wait.wakeAll();
    }
    done.acquire();
    const double seconds = timer.nsecsElapsed() / 1e9;
    qDeleteAll(items);
    // target is given without an ending; the finished file is looked for with the ending of its
    // format.
    const QString written = target + (pdf ? QStringLiteral(".pdf") : QStringLiteral(".tiff"));
    out << QStringLiteral("pages %1 seconds %2 bytes %3 peak_kb %4\n")
                 .arg(files.size())
                 .arg(seconds, 0, 'f', 3)
                 .arg(QFileInfo(written).size())
                 .arg(peakKb());
    if (!failure.isEmpty())
        out << "failed " << failure << "\n";
    // Success needs both: no failure reported and a file on disk.
    return failure.isEmpty() && QFileInfo::exists(written) ? 0 : 1;
}

struct Spread
{
    double min = 0, median = 0, max = 0;
};

// Takes a copy because it sorts. An even number of values gives the mean of the middle two: 1, 2,
// 3, 10 has the median 2.5. An empty list gives three zeros.
Spread spread(QVector<double> v)
{
    Spread s;
    if (v.isEmpty())
        return s;
    std::sort(v.begin(), v.end());
    const int n = int(v.size());
    s.min = v.first();
    s.max = v.last();
    s.median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    return s;
}

QString show(const Spread &s, int decimals)
{
    return QStringLiteral("%1 / %2 / %3")
        .arg(s.min, 0, 'f', decimals)
        .arg(s.median, 0, 'f', decimals)
        .arg(s.max, 0, 'f', decimals);
}

// The first three fields are the averages over 1, 5 and 15 minutes. They are printed before and
// after the runs to show whether other work was going on.
QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2);
}

// An empty folder, and the disk synced: the next run starts with no
// unwritten data of an earlier one.
void freshFolder(const QString &dir)
{
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    ::sync();
}

// A job of the given pages, scanimage against the engine's job process,
// alternating, on the given processors.
void compareScan(const QString &root, int pages, int runs, const QString &cpus)
{
    // The job program is expected in the same folder as this one.
    const QString job = QCoreApplication::applicationDirPath() + QStringLiteral("/vxscanjob");
    const QString theirDir = root + QStringLiteral("/scanimage"), ourDir = root + QStringLiteral("/engine");
    // The rates, ratios and CPU times gain one value per counted run. The stream lists can be
    // shorter, as they need a first-to-last time from both sides.
    QVector<double> theirRate, ourRate, wholeRatio, theirStream, ourStream, streamRatio, ourCpu, theirCpu, peak;
    QString inFlight;
    out << "-- processors " << cpus << ", load average before " << loadAverage() << "\n";
    // A pair first that is not counted: libraries and pages read from disk.
    for (int r = -1; r < runs; ++r) {
        ChildRun theirs, ours;
        auto runTheirs = [&] {
            freshFolder(theirDir);
            // The options ask for the same job as configure() in benchscanjob.cpp: colour, feeder,
            // 300 dpi, 210 x 297 mm. A change on one side has to be made on the other, or the
            // ratio compares different work.
            theirs = ChildRun::run(
                QStringLiteral("taskset"),
                {QStringLiteral("-c"), cpus, QStringLiteral("scanimage"), QStringLiteral("-d"),
                 QStringLiteral("fakescan:docscan"), QStringLiteral("--mode"), QStringLiteral("Color"),
                 QStringLiteral("--source"), QStringLiteral("ADF"), QStringLiteral("--resolution"),
                 QStringLiteral("300"), QStringLiteral("-l"), QStringLiteral("0"), QStringLiteral("-t"),
                 QStringLiteral("0"), QStringLiteral("-x"), QStringLiteral("210"), QStringLiteral("-y"),
                 QStringLiteral("297"), QStringLiteral("--format=jpeg"),
                 QStringLiteral("--batch=") + theirDir + QStringLiteral("/p%04d.jpg"),
                 QStringLiteral("--batch-count=") + QString::number(pages)},
                theirDir);
        };
        auto runOurs = [&] {
            freshFolder(ourDir);
            // taskset replaces itself with the command, so the times and the peak are those of the
            // process started here. Both sides carry this same small cost.
            ours = ChildRun::run(QStringLiteral("taskset"), {QStringLiteral("-c"), cpus, job, QString::number(pages), ourDir},
                                 ourDir);
        };
        // Even runs start with scanimage and odd ones with the engine. For the uncounted pair r is
        // -1, and -1 % 2 is -1 in C++, so the engine goes first there.
        if (r % 2 == 0) {
            runTheirs();
            runOurs();
        } else {
            runOurs();
            runTheirs();
        }
        if (r < 0)
            continue;
        // A pair counts when both sides wrote the full number of pages, so that the ratio compares
        // equal work. scanimage's exit code is printed but not required to be 0.
        if (theirs.files != pages || ours.files != pages || ours.exitCode != 0 || theirs.wall <= 0) {
            out << "run " << r + 1 << ": scanimage wrote " << theirs.files << " pages (exit " << theirs.exitCode
                << "), the engine " << ours.files << " (exit " << ours.exitCode
                << "; is scanimage installed, LD_LIBRARY_PATH set?)\n";
            out.flush();
            continue;
        }
        theirRate << pages / theirs.wall;
        ourRate << pages / ours.wall;
        // Pages per second of the engine over those of scanimage, with the page count cancelled
        // out: 20 s against 10 s gives 2.00, and above 1 the engine is faster.
        wholeRatio << theirs.wall / ours.wall;
        theirCpu << theirs.user + theirs.sys;
        ourCpu << ours.user + ours.sys;
        peak << ours.peakKb / 1024.0;
        const QStringList words = QString::fromUtf8(ours.output).split(QLatin1Char(' '));
        // The value is the word after "in_flight" in the job's output. The summary shows that of
        // the last counted run which printed it.
        const int at = int(words.indexOf(QStringLiteral("in_flight")));
        if (at >= 0 && at + 1 < words.size())
            inFlight = words.at(at + 1);
        QString stream;
        if (theirs.firstToLast > 0 && ours.firstToLast > 0) {
            // Between the first and the last of N files lie N - 1 pages: 50 files over 4.9 s make
            // 10 pages/s. This leaves out the start and the end of the process.
            theirStream << (pages - 1) / theirs.firstToLast;
            ourStream << (pages - 1) / ours.firstToLast;
            streamRatio << theirs.firstToLast / ours.firstToLast;
            stream = QStringLiteral("; first to last file %1 against %2 s, ratio %3")
                         .arg(ours.firstToLast, 0, 'f', 3)
                         .arg(theirs.firstToLast, 0, 'f', 3)
                         .arg(streamRatio.last(), 0, 'f', 2);
        }
        out << "run " << r + 1 << (r % 2 == 0 ? " (scanimage first)" : " (engine first)") << ": engine "
            << QString::number(ours.wall, 'f', 3) << " s against scanimage " << QString::number(theirs.wall, 'f', 3)
            << " s, ratio " << QString::number(wholeRatio.last(), 'f', 2) << stream << "\n";
        out.flush();
    }
    if (wholeRatio.isEmpty())
        return;
    out << "scanimage, whole process, pages/s: " << show(spread(theirRate), 1) << " (cpu s "
        << show(spread(theirCpu), 2) << ")\n";
    out << "engine, whole process, pages/s: " << show(spread(ourRate), 1) << " (cpu s " << show(spread(ourCpu), 2)
        << ", peak " << show(spread(peak), 0) << " MB, pages in flight " << inFlight << ")\n";
    out << "ratio engine / scanimage, whole process: " << show(spread(wholeRatio), 2) << "\n";
    if (!streamRatio.isEmpty()) {
        out << "first to last file, pages/s: scanimage " << show(spread(theirStream), 1) << ", engine "
            << show(spread(ourStream), 1) << "\n";
        out << "ratio engine / scanimage, first to last file: " << show(spread(streamRatio), 2) << "\n";
    }
    out << "load average after " << loadAverage() << "\n";
    out.flush();
}

int runScanBench(int pages, int runs)
{
    QTemporaryDir root;
    // The settings go into the environment, which scanimage and the engine's job both inherit, so
    // they see the same scanner and feeder.
    BenchScanJob::prepareScanner(root.path(), pages);
    const int cores = BenchScanJob::coresAvailable();
    out << "== scan road: " << pages << " pages of A4, 300 dpi, colour, JPEG; " << runs
        << " runs each, alternating; ratio = engine pages/s over scanimage's ==\n";
    out.flush();
    // With 8 cores the sets are 0-7, 0-3 and 0.
    for (const QString &cpus : {QStringLiteral("0-%1").arg(cores - 1), QStringLiteral("0-3"), QStringLiteral("0")})
        compareScan(root.path(), pages, runs, cpus);

    out << "== peak memory: 20 against 200 pages ==\n";
    out.flush();
    const QString job = QCoreApplication::applicationDirPath() + QStringLiteral("/vxscanjob");
    long peaks[2] = {0, 0};
    const int lengths[2] = {20, 200};
    for (int i = 0; i < 2; ++i) {
        // The feeder is filled again for each length; with the sheets of the scan runs a job of
        // 200 pages could run out.
        BenchScanJob::prepareScanner(root.path(), lengths[i]);
        const QString dir = root.path() + QStringLiteral("/memory");
        freshFolder(dir);
        // No watch and no taskset here, since the peak alone is wanted. Separate processes keep
        // the peak of one length out of the other.
        peaks[i] = ChildRun::run(job, {QString::number(lengths[i]), dir}).peakKb;
    }
    out << "20 pages: " << peaks[0] / 1024 << " MB, 200 pages: " << peaks[1] / 1024 << " MB, growth "
        << (peaks[1] - peaks[0]) / 1024 << " MB\n";
    out.flush();
    return 0;
}

int runExportBench(const QString &self, int pages, int runs)
{
    QTemporaryDir root;
    const QString dir = root.path() + QStringLiteral("/pages");
    out << "== export: " << pages << " pages of A4, 300 dpi, colour, JPEG; " << runs
        << " runs, alternating with a plain copy on the same disk ==\n";
    out.flush();
    // makepages prints nothing, so an empty map is the expected result. As childFigures drops the
    // exit code, the number of files shows whether the pages were written.
    if (childFigures(self, {QStringLiteral("makepages"), dir, QString::number(pages)}).size() != 0
        || pageFiles(dir, pages).size() != pages) {
        out << "cannot write the pages\n";
        return 1;
    }
    qint64 input = 0;
    for (const QString &f : pageFiles(dir, pages))
        input += QFileInfo(f).size();
    out << "pages: " << QString::number(input / 1048576.0, 'f', 0) << " MB, load average before " << loadAverage()
        << "\n";

    const QString copyDir = root.path() + QStringLiteral("/copy"), exportDir = root.path() + QStringLiteral("/export");
    // Returns the wall time of cp into an emptied folder, or -1 when cp fails; the caller leaves
    // out times that are not above 0.
    auto copy = [&] {
        freshFolder(copyDir);
        QStringList cpArgs = pageFiles(dir, pages);
        cpArgs << copyDir;
        const ChildRun run = ChildRun::run(QStringLiteral("cp"), cpArgs);
        return run.exitCode == 0 ? run.wall : -1.0;
    };
    // The export's own time (the pages read to the file closed) and its
    // whole process.
    auto exportOnce = [&](bool pdf, double *whole) {
        freshFolder(exportDir);
        // Returns the seconds the export measured itself and stores the time of the whole process
        // in *whole. The difference is mostly the start and end of the program. -1 stands for a
        // failed export or a missing figure.
        const ChildRun run = ChildRun::run(self, {pdf ? QStringLiteral("exportpdf") : QStringLiteral("exporttiff"), dir,
                                                  QString::number(pages), exportDir + QStringLiteral("/out")});
        *whole = run.wall;
        // In "pages 300 seconds 1.234 bytes ..." the word is at index 2 and its value at index 3.
        // The line break sticks to the last value, not to this one.
        const QStringList words = QString::fromUtf8(run.output).split(QLatin1Char(' '));
        const int at = int(words.indexOf(QStringLiteral("seconds")));
        return run.exitCode == 0 && at >= 0 && at + 1 < words.size() ? words.at(at + 1).toDouble() : -1.0;
    };
    QVector<double> copies, pdfs, tiffs, pdfRatio, tiffRatio, pdfWholeRatio, tiffWholeRatio;
    // The ratios by which ran first: the second of a pair tends to pay more.
    QVector<double> pdfCopyFirst, pdfExportFirst, tiffCopyFirst, tiffExportFirst;
    // A round first that is not counted: the pages and the programs read
    // from disk.
    for (int r = -1; r < runs; ++r) {
        // PDF and TIFF each get a copy run of their own right beside them, so a ratio compares two
        // neighbouring runs under much the same load.
        for (const bool pdf : {true, false}) {
            double c, e, whole;
            // With the default of 6 runs the copy goes first in r = 0, 2, 4 and the export in r =
            // 1, 3, 5, three times each.
            if (r % 2 == 0) {
                c = copy();
                e = exportOnce(pdf, &whole);
            } else {
                e = exportOnce(pdf, &whole);
                c = copy();
            }
            if (r < 0)
                continue;
            if (c <= 0 || e <= 0) {
                out << "run " << r + 1 << ": the copy or the export failed\n";
                continue;
            }
            // Filled for both formats, so it holds two values per good run, 12 by default.
            copies << c;
            (pdf ? pdfs : tiffs) << e;
            (pdf ? pdfRatio : tiffRatio) << e / c;
            (pdf ? pdfWholeRatio : tiffWholeRatio) << whole / c;
            if (pdf)
                (r % 2 == 0 ? pdfCopyFirst : pdfExportFirst) << e / c;
            else
                (r % 2 == 0 ? tiffCopyFirst : tiffExportFirst) << e / c;
            out << "run " << r + 1 << (r % 2 == 0 ? " (copy first)" : " (export first)") << ": "
                << (pdf ? "PDF " : "TIFF ") << QString::number(e, 'f', 3) << " s (whole process "
                << QString::number(whole, 'f', 3) << " s), plain copy " << QString::number(c, 'f', 3)
                << " s, ratio " << QString::number(e / c, 'f', 2) << "\n";
            out.flush();
        }
    }
    out << "plain copy, s: " << show(spread(copies), 3) << "\n";
    out << "PDF, s: " << show(spread(pdfs), 3) << "; ratio to the copy " << show(spread(pdfRatio), 2)
        << " (whole process " << show(spread(pdfWholeRatio), 2) << ")\n";
    out << "TIFF, s: " << show(spread(tiffs), 3) << "; ratio to the copy " << show(spread(tiffRatio), 2)
        << " (whole process " << show(spread(tiffWholeRatio), 2) << ")\n";
    // With a single run the export-first lists stay empty, and spread gives 0 for them.
    out << "median ratio with the copy first / the export first: PDF "
        << QString::number(spread(pdfCopyFirst).median, 'f', 2) << " / "
        << QString::number(spread(pdfExportFirst).median, 'f', 2) << ", TIFF "
        << QString::number(spread(tiffCopyFirst).median, 'f', 2) << " / "
        << QString::number(spread(tiffExportFirst).median, 'f', 2) << "\n";
    out << "load average after " << loadAverage() << "\n";
    out.flush();

    // Against img2pdf once, for the size of the file.
    freshFolder(exportDir);
    QStringList imgArgs = pageFiles(dir, pages);
    imgArgs << QStringLiteral("-o") << exportDir + QStringLiteral("/img2pdf.pdf");
    const ChildRun img2pdf = ChildRun::run(QStringLiteral("img2pdf"), imgArgs);
    // The export is made again because the folder has just been emptied; its "bytes" figure is
    // what is compared below.
    const auto pdf = childFigures(self, {"exportpdf", dir, QString::number(pages), exportDir + "/ours"});
    if (img2pdf.exitCode == 0) {
        const qint64 theirBytes = QFileInfo(exportDir + "/img2pdf.pdf").size();
        // 1.0000 means files of equal size; below 1 the export's PDF is the smaller one.
        out << "img2pdf: " << QString::number(img2pdf.wall, 'f', 3) << " s, PDF size / img2pdf: "
            << QString::number(double(pdf.value("bytes").toLongLong()) / theirBytes, 'f', 4) << "\n";
    } else {
        out << "img2pdf not found or failed (Debian package img2pdf)\n";
    }

    out << "== export peak memory: 50 against " << pages << " pages ==\n";
    for (const char *kind : {"exportpdf", "exporttiff"}) {
        // One child for each length, as the high-water mark of a process does not go back down.
        // With fewer than 50 pages in the folder both figures come from the same pages.
        const long small = childFigures(self, {kind, dir, "50", root.path() + "/small"}).value("peak_kb").toLong();
        const long large = childFigures(self, {kind, dir, QString::number(pages), root.path() + "/large"})
                               .value("peak_kb")
                               .toLong();
        out << (QString(kind) == "exportpdf" ? "PDF" : "TIFF") << ": 50 pages " << small / 1024 << " MB, " << pages
            << " pages " << large / 1024 << " MB\n";
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // Has to be set before QApplication is built, which loads the platform plugin. A platform
    // chosen by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Registers the pictures by hand, which Qt needs when a resource is linked in from a static
    // library.
    Q_INIT_RESOURCE(picture);
    // 0 lifts Qt's limit on the memory of one decoded image.
    QImageReader::setAllocationLimit(0);
    const QStringList args = app.arguments();
    const QString self = app.applicationFilePath();

    // The modes that this program starts itself as child processes come first. Their return value
    // becomes the exit code, which exportOnce checks.
    if (args.size() == 3 && args.at(1) == QLatin1String("pagelist"))
        return runPageList(args.at(2).toInt());
    if (args.size() == 4 && args.at(1) == QLatin1String("makepages"))
        return makePages(args.at(2), args.at(3).toInt());
    if (args.size() == 5 && (args.at(1) == QLatin1String("exportpdf") || args.at(1) == QLatin1String("exporttiff")))
        return runExport(args.at(2), args.at(3).toInt(), args.at(4), args.at(1) == QLatin1String("exportpdf"));
    // The defaults stand in for arguments left out: 300 pages, and an even 6 runs so that both
    // orders occur equally often.
    if (args.size() >= 2 && args.at(1) == QLatin1String("export"))
        return runExportBench(self, args.size() > 2 ? args.at(2).toInt() : 300, args.size() > 3 ? args.at(3).toInt() : 6);

    const int pages = args.size() > 1 ? args.at(1).toInt() : 50;
    const int runs = args.size() > 2 ? args.at(2).toInt() : 5;
    runScanBench(pages, runs);

    out << "== page list: 500 pages of A4, 300 dpi, colour ==\n";
    out.flush();
    // Run as a child, so that the window, its catalogue and the HOME set by prepareScanner stay
    // out of this process. If the child fails, the values below print as empty text.
    const auto list = childFigures(self, {"pagelist", "500"});
    out << "add one page: " << list.value("add_one_ms") << " ms (naive: " << list.value("naive_add_one_ms")
        << " ms)\n";
    out << "delete one page: " << list.value("delete_one_ms") << " ms (naive: about "
        << list.value("naive_delete_one_ms") << " ms)\n";
    out << "filling the list with 500 pages: " << list.value("fill_ms") << " ms\n";
    return 0;
}
