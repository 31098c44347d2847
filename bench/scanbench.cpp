// Throughput and memory of the scan road and of the page list, measured on
// the project's fake scanner. Not a test: it prints figures.
//
//   vxbench                 all figures (scan 50 pages, scanimage, memory 20
//                           vs 200 pages, page list of 500)
//   vxbench scan N          one engine job of N pages; prints its figures
//   vxbench pagelist N      N pages in the list; delete and add timings
//   vxbench export N        export of N pages (default 300) to PDF and TIFF
//                           against img2pdf and a plain copy of the pages
//   vxbench makepages DIR N N A4 300-dpi colour JPEG pages in DIR
//   vxbench exportpdf DIR N OUT, vxbench exporttiff DIR N OUT
//                           one export of the first N pages of DIR
#include "csaveimagethread.h"
#include "cscanthread.h"
#include "jpegpagewriter.h"
#include "pagecatalogue.h"
#include "pagehandoff.h"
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
#include <sched.h>

namespace {

QTextStream out(stdout);

// Peak resident memory of this process in kB.
long peakKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QString text = QString::fromLatin1(status.readAll());
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("VmHWM:\\s+(\\d+)")).match(text);
    return m.hasMatch() ? m.captured(1).toLong() : 0;
}

// A private SANE configuration with the fake scanner and a feeder of n.
void prepareScanner(const QString &root, int pages)
{
    QDir().mkpath(root + "/sane");
    QDir().mkpath(root + "/home");
    QDir().mkpath(root + "/vx/vxconfig");
    QFile dll(root + "/sane/dll.conf");
    dll.open(QIODevice::WriteOnly);
    dll.write("fakescan\n");
    dll.close();
    QFile scenario(root + "/scenario.txt");
    scenario.open(QIODevice::WriteOnly);
    scenario.write(QStringLiteral("device docscan | Pellion | DemoScan 100 | sheetfed scanner\nfeeder %1\n")
                       .arg(pages)
                       .toUtf8());
    scenario.close();
    qputenv("SANE_CONFIG_DIR", QFile::encodeName(root + "/sane"));
    qputenv("FAKESCAN_SCENARIO", QFile::encodeName(root + "/scenario.txt"));
    qunsetenv("FAKESCAN_LOG");
    qputenv("HOME", QFile::encodeName(root + "/home"));
    qputenv("VXSCAN_ROOT", QFile::encodeName(root + "/vx"));
}

void setOption(SANE_Handle h, const char *name, const void *value)
{
    SANE_Int count = 0;
    sane_control_option(h, 0, SANE_ACTION_GET_VALUE, &count, nullptr);
    for (SANE_Int i = 1; i < count; ++i) {
        const SANE_Option_Descriptor *d = sane_get_option_descriptor(h, i);
        if (d && d->name && qstrcmp(d->name, name) == 0) {
            QByteArray buffer(d->size, '\0');
            if (d->type == SANE_TYPE_STRING)
                qstrncpy(buffer.data(), static_cast<const char *>(value), d->size);
            else
                memcpy(buffer.data(), value, sizeof(SANE_Word));
            sane_control_option(h, i, SANE_ACTION_SET_VALUE, buffer.data(), nullptr);
            return;
        }
    }
}

// A4 at 300 dpi in colour, from the feeder.
void configure(SANE_Handle h)
{
    setOption(h, "mode", "Color");
    setOption(h, "source", "ADF");
    const SANE_Word dpi = 300;
    setOption(h, "resolution", &dpi);
    const SANE_Word x0 = 0, x1 = SANE_FIX(210.0), y1 = SANE_FIX(297.0);
    setOption(h, "tl-x", &x0);
    setOption(h, "tl-y", &x0);
    setOption(h, "br-x", &x1);
    setOption(h, "br-y", &y1);
}

// CPUs this process may run on (taskset narrows them).
int coresAvailable()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : QThread::idealThreadCount();
}

// One engine job of the given pages into outDir; the seconds it took, or a
// negative value when the scanner cannot be opened.
double scanJob(const QString &root, const QString &outDir, int pages, QStringList *files)
{
    prepareScanner(root, pages);
    sane_init(nullptr, nullptr);
    if (sane_open("fakescan:docscan", &device) != SANE_STATUS_GOOD) {
        out << "cannot open the fake scanner (is LD_LIBRARY_PATH set?)\n";
        return -1;
    }
    configure(device);
    current_model = QStringLiteral("DemoScan 100");
    current_name = QStringLiteral("fakescan:docscan");
    QDir().mkpath(outDir);

    CScanThread scanner;
    CSaveImageThread writer;
    QMutex lock;
    QStringList written;
    QObject::connect(&writer, &CSaveImageThread::scanAPage, &writer,
                     [&](int, QString file, bool) {
                         QMutexLocker l(&lock);
                         written << file;
                     },
                     Qt::DirectConnection);
    auto count = [&] {
        QMutexLocker l(&lock);
        return int(written.size());
    };
    scanner.start();
    sem_init(&mutex_save, 0, 0);
    writer.start();

    writer.SetImageConfig(false, 1.0f, 0, outDir, 3, 300, 0, false, 0, 0, 0);
    scanner.setDevice(device);
    scanner.setfiletype(0);
    scanner.setColorDetection(false);
    writer.SetFilenameFormat(QStringLiteral("IMAGE"), QStringLiteral("yyyyMMdd"), false, false, 5, false);

    QElapsedTimer timer;
    timer.start();
    while (!scanner.isIdle())
        QThread::msleep(1);
    scanner.startJob();
    QThread::msleep(5);
    while (!scanner.isIdle() || count() < pages) {
        QCoreApplication::processEvents();
        QThread::msleep(2);
        if (timer.elapsed() > 600000)
            break;
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    scanner.stop();
    writer.stop();
    scanner.wait();
    writer.wait();
    sane_close(device);
    device = nullptr;
    sane_exit();
    if (files)
        *files = written;
    return seconds;
}

int runScan(int pages)
{
    QTemporaryDir root;
    QStringList files;
    const double seconds = scanJob(root.path(), root.path() + "/home/vx-scan-image/", pages, &files);
    if (seconds < 0)
        return 1;
    const int written = int(files.size());
    out << QStringLiteral("pages %1 seconds %2 pages_per_second %3 ms_per_page %4 peak_kb %5 in_flight %6 "
                          "in_flight_mb %7 budget_mb %8 cores %9\n")
               .arg(written)
               .arg(seconds, 0, 'f', 2)
               .arg(written / seconds, 0, 'f', 2)
               .arg(seconds * 1000 / qMax(1, written), 0, 'f', 1)
               .arg(peakKb())
               .arg(PageHandOff::peakPages())
               .arg(PageHandOff::peakBytes() >> 20)
               .arg(PageHandOff::budget() >> 20)
               .arg(coresAvailable());
    return written == pages ? 0 : 1;
}

double runScanimage(const QString &self, int pages)
{
    QTemporaryDir root;
    prepareScanner(root.path(), pages);
    QProcess scanimage;
    scanimage.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    scanimage.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    scanimage.start(QStringLiteral("scanimage"),
                    {QStringLiteral("-d"), QStringLiteral("fakescan:docscan"), QStringLiteral("--mode"),
                     QStringLiteral("Color"), QStringLiteral("--source"), QStringLiteral("ADF"),
                     QStringLiteral("--resolution"), QStringLiteral("300"), QStringLiteral("-l"), QStringLiteral("0"),
                     QStringLiteral("-t"), QStringLiteral("0"), QStringLiteral("-x"), QStringLiteral("210"),
                     QStringLiteral("-y"), QStringLiteral("297"), QStringLiteral("--format=jpeg"),
                     QStringLiteral("--batch=") + root.path() + QStringLiteral("/p%04d.jpg"),
                     QStringLiteral("--batch-count=") + QString::number(pages)});
    if (!scanimage.waitForStarted() || !scanimage.waitForFinished(600000))
        return -1;
    Q_UNUSED(self);
    return timer.nsecsElapsed() / 1e9;
}

// Runs this program again with args, on the given CPUs when pin is set.
QMap<QString, QString> childFigures(const QString &self, const QStringList &args, const QString &pin = QString())
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (pin.isEmpty())
        child.start(self, args);
    else
        child.start(QStringLiteral("taskset"), QStringList{QStringLiteral("-c"), pin, self} + args);
    child.waitForFinished(900000);
    QMap<QString, QString> figures;
    const QStringList words = QString::fromUtf8(child.readAllStandardOutput()).split(QRegularExpression("\\s+"),
                                                                                      Qt::SkipEmptyParts);
    for (int i = 0; i + 1 < words.size(); i += 2)
        figures.insert(words.at(i), words.at(i + 1));
    return figures;
}

QIcon naiveThumbnail(const QString &file)
{
    const QPixmap full(file);
    if (full.isNull())
        return QIcon();
    const double ratio = double(full.width()) / full.height();
    return QIcon(full.scaled(int(ratio * 100), 100, Qt::IgnoreAspectRatio, Qt::FastTransformation));
}

int runPageList(int pages)
{
    QTemporaryDir root;
    const QString outDir = root.path() + "/home/out";
    QDir().mkpath(outDir);

    // Pages as the fake scanner makes them, through the engine: each one
    // different, about 540 KB of JPEG.
    QStringList files;
    if (scanJob(root.path(), outDir, pages + 1, &files) < 0 || files.size() != pages + 1)
        return 1;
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
    for (int i = 1; i <= pages; ++i)
        window.add_listweight(i, files.at(i - 1), i == 1);
    const double fill = timer.nsecsElapsed() / 1e6;

    // One more page, as a scan job announces it.
    catalogue.open();
    catalogue.insertPage(outDir, files.last(), QStringLiteral("jpg"), 300);
    catalogue.close();
    timer.restart();
    window.add_listweight(pages + 1, files.last(), false);
    const double addOne = timer.nsecsElapsed() / 1e6;

    auto *list = window.findChild<QListWidget *>(QStringLiteral("listWidget"));
    QListWidgetItem *middle = list->item(pages / 2);
    timer.restart();
    window.DeleteImage(middle);
    const double deleteOne = timer.nsecsElapsed() / 1e6;

    // The naive way decodes every page in full for its icon.
    const int sample = 20;
    timer.restart();
    for (int i = 0; i < sample; ++i)
        naiveThumbnail(files.at(i));
    const double naivePerPage = timer.nsecsElapsed() / 1e6 / sample;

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
    quint32 state = 7;
    auto noise = [&state] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    for (int p = 0; p < pages; ++p) {
        const QString file = QStringLiteral("%1/IMAGE%2.jpg").arg(dir).arg(p + 1, 5, 10, QLatin1Char('0'));
        const bool ok = JpegPageWriter::write(file, width, height, 3, 11811, 11811, 75, [&](int y, unsigned char *row) {
            const bool textLine = (y / 40) % 2 == 0 && y > 200 && y < height - 200;
            for (int x = 0; x < width; ++x) {
                int v = 235 + int(noise() % 21) - 10;
                if (textLine && x > 200 && x < width - 200 && ((x / 7 + y / 5 + p) % 5) < 2)
                    v = 30 + int(noise() % 40);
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
        auto *item = new QListWidgetItem(QString::asprintf("%05d", i + 1));
        item->setToolTip(files.at(i));
        items << item;
    }
    SelectFromatOutput worker;
    QSemaphore done;
    QString failure;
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
        QMutexLocker lock(&mutex_saveas);
        worker.setNameFilter(pdf ? QStringLiteral("pdf多页") : QStringLiteral("tiff多页"));
        worker.setFilename(target);
        worker.setWidgetItem(items);
        saveas_mutex_wait.wakeAll();
    }
    done.acquire();
    const double seconds = timer.nsecsElapsed() / 1e9;
    qDeleteAll(items);
    const QString written = target + (pdf ? QStringLiteral(".pdf") : QStringLiteral(".tiff"));
    out << QStringLiteral("pages %1 seconds %2 bytes %3 peak_kb %4\n")
                 .arg(files.size())
                 .arg(seconds, 0, 'f', 3)
                 .arg(QFileInfo(written).size())
                 .arg(peakKb());
    if (!failure.isEmpty())
        out << "failed " << failure << "\n";
    return failure.isEmpty() && QFileInfo::exists(written) ? 0 : 1;
}

double timedProcess(const QString &program, const QStringList &args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    p.start(program, args);
    if (!p.waitForStarted() || !p.waitForFinished(600000) || p.exitCode() != 0)
        return -1;
    return timer.nsecsElapsed() / 1e9;
}

int runExportBench(const QString &self, int pages)
{
    QTemporaryDir root;
    const QString dir = root.path() + QStringLiteral("/pages");
    out << "== export: " << pages << " pages of A4, 300 dpi, colour, JPEG ==\n";
    out.flush();
    if (childFigures(self, {QStringLiteral("makepages"), dir, QString::number(pages)}).size() != 0
        || pageFiles(dir, pages).size() != pages) {
        out << "cannot write the pages\n";
        return 1;
    }
    qint64 input = 0;
    for (const QString &f : pageFiles(dir, pages))
        input += QFileInfo(f).size();
    out << "pages: " << QString::number(input / 1048576.0, 'f', 0) << " MB\n";

    const QString copyDir = root.path() + QStringLiteral("/copy");
    QStringList cpArgs = pageFiles(dir, pages);
    QDir().mkpath(copyDir);
    cpArgs << copyDir;
    const double copy = timedProcess(QStringLiteral("cp"), cpArgs);
    QStringList imgArgs = pageFiles(dir, pages);
    imgArgs << QStringLiteral("-o") << root.path() + QStringLiteral("/img2pdf.pdf");
    const double img2pdf = timedProcess(QStringLiteral("img2pdf"), imgArgs);
    const auto pdf = childFigures(self, {"exportpdf", dir, QString::number(pages), root.path() + "/export"});
    const auto tiff = childFigures(self, {"exporttiff", dir, QString::number(pages), root.path() + "/export"});
    const double pdfSeconds = pdf.value("seconds").toDouble();
    const double tiffSeconds = tiff.value("seconds").toDouble();
    out << "plain copy: " << copy << " s\n";
    out << "PDF: " << pdfSeconds << " s, " << pdf.value("bytes").toLongLong() / 1048576 << " MB, peak "
        << pdf.value("peak_kb").toLong() / 1024 << " MB\n";
    if (img2pdf > 0) {
        const qint64 theirBytes = QFileInfo(root.path() + "/img2pdf.pdf").size();
        out << "img2pdf: " << img2pdf << " s, " << theirBytes / 1048576 << " MB\n";
        out << "PDF time / img2pdf: " << QString::number(pdfSeconds / img2pdf, 'f', 2) << ", size / img2pdf: "
            << QString::number(double(pdf.value("bytes").toLongLong()) / theirBytes, 'f', 4) << "\n";
    } else {
        out << "img2pdf not found or failed (Debian package img2pdf)\n";
    }
    out << "TIFF: " << tiffSeconds << " s, " << tiff.value("bytes").toLongLong() / 1048576 << " MB, peak "
        << tiff.value("peak_kb").toLong() / 1024 << " MB\n";
    if (copy > 0)
        out << "TIFF time / plain copy: " << QString::number(tiffSeconds / copy, 'f', 2) << "\n";
    out.flush();

    out << "== export peak memory: 50 against " << pages << " pages ==\n";
    for (const char *kind : {"exportpdf", "exporttiff"}) {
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
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Q_INIT_RESOURCE(picture);
    QImageReader::setAllocationLimit(0);
    const QStringList args = app.arguments();
    const QString self = app.applicationFilePath();

    if (args.size() == 3 && args.at(1) == QLatin1String("scan"))
        return runScan(args.at(2).toInt());
    if (args.size() == 3 && args.at(1) == QLatin1String("pagelist"))
        return runPageList(args.at(2).toInt());
    if (args.size() == 4 && args.at(1) == QLatin1String("makepages"))
        return makePages(args.at(2), args.at(3).toInt());
    if (args.size() == 5 && (args.at(1) == QLatin1String("exportpdf") || args.at(1) == QLatin1String("exporttiff")))
        return runExport(args.at(2), args.at(3).toInt(), args.at(4), args.at(1) == QLatin1String("exportpdf"));
    if (args.size() >= 2 && args.at(1) == QLatin1String("export"))
        return runExportBench(self, args.size() > 2 ? args.at(2).toInt() : 300);

    const int pages = args.size() > 1 ? args.at(1).toInt() : 50;
    out << "== scan road: " << pages << " pages of A4, 300 dpi, colour, JPEG ==\n";
    out.flush();
    const double theirs = runScanimage(self, pages);
    if (theirs > 0)
        out << "scanimage --batch --format=jpeg: " << QString::number(pages / theirs, 'f', 2) << " pages/s, "
            << QString::number(theirs * 1000 / pages, 'f', 1) << " ms/page\n";
    else
        out << "scanimage not found or failed (Debian package sane-utils)\n";
    // Unpinned, then on 4 cores and on 1 core (taskset, util-linux).
    for (const QString &pin : {QString(), QStringLiteral("0-3"), QStringLiteral("0")}) {
        const auto engine = childFigures(self, {QStringLiteral("scan"), QString::number(pages)}, pin);
        const double ours = engine.value(QStringLiteral("seconds")).toDouble();
        out << "vxScan engine on " << engine.value("cores") << " cores: " << engine.value("pages_per_second")
            << " pages/s, " << engine.value("ms_per_page") << " ms/page, peak " << engine.value("peak_kb").toLong() / 1024
            << " MB, pages in flight " << engine.value("in_flight") << " (" << engine.value("in_flight_mb")
            << " MB of a " << engine.value("budget_mb") << " MB budget)";
        if (theirs > 0 && ours > 0)
            out << ", ratio to scanimage " << QString::number(theirs / ours, 'f', 2);
        out << "\n";
        out.flush();
    }

    out << "== peak memory: 20 against 200 pages ==\n";
    out.flush();
    const auto small = childFigures(self, {"scan", "20"});
    const auto large = childFigures(self, {"scan", "200"});
    const long smallKb = small.value("peak_kb").toLong(), largeKb = large.value("peak_kb").toLong();
    out << "20 pages: " << smallKb / 1024 << " MB (" << small.value("in_flight") << " in flight), 200 pages: "
        << largeKb / 1024 << " MB (" << large.value("in_flight") << " in flight), growth "
        << (largeKb - smallKb) / 1024 << " MB\n";
    out.flush();

    out << "== page list: 500 pages of A4, 300 dpi, colour ==\n";
    out.flush();
    const auto list = childFigures(self, {"pagelist", "500"});
    out << "add one page: " << list.value("add_one_ms") << " ms (naive: " << list.value("naive_add_one_ms")
        << " ms)\n";
    out << "delete one page: " << list.value("delete_one_ms") << " ms (naive: about "
        << list.value("naive_delete_one_ms") << " ms)\n";
    out << "filling the list with 500 pages: " << list.value("fill_ms") << " ms\n";
    return 0;
}
