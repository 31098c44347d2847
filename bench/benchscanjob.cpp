/*
 * Sets up a fake SANE device through files and environment variables, then drives one scan job
 * through an acquisition thread and a writer thread and times it up to the last announced page.
 * prepareScanner has to come before run, because SANE takes its configuration folder from the
 * environment. run passes the device and its names to the threads through globals, so two jobs in
 * one process would disturb one another. The feeder needs at least as many sheets as run is asked
 * for, since run waits for that many announcements.
 */
#include "benchscanjob.h"

#include "csaveimagethread.h"
#include "cscanthread.h"
#include "pagecatalogue.h"
#include "pagehandoff.h"
#include "scanstate.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

#include <sane/sane.h>

#include <condition_variable>
#include <mutex>
#include <sched.h>

namespace {

// SANE numbers options differently for each device, so the option is looked up by name. A name the
// device does not have is passed over without a message.
void setOption(SANE_Handle h, const char *name, const void *value)
{
    // Option 0 of a SANE device holds the number of options, itself included, so the search runs
    // from 1 to count - 1.
    SANE_Int count = 0;
    sane_control_option(h, 0, SANE_ACTION_GET_VALUE, &count, nullptr);
    for (SANE_Int i = 1; i < count; ++i) {
        const SANE_Option_Descriptor *d = sane_get_option_descriptor(h, i);
        if (d && d->name && qstrcmp(d->name, name) == 0) {
            // The buffer has the size the descriptor states. A string is cut to fit and keeps its
            // closing zero; a number takes one SANE word.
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
    // Lengths are millimetres in SANE's fixed point with 16 fraction bits: 210.0 becomes 210 *
    // 65536 = 13762560. Zero is the same in both forms.
    const SANE_Word x0 = 0, x1 = SANE_FIX(210.0), y1 = SANE_FIX(297.0);
    setOption(h, "tl-x", &x0);
    setOption(h, "tl-y", &x0);
    setOption(h, "br-x", &x1);
    setOption(h, "br-y", &y1);
}

} // namespace

void BenchScanJob::prepareScanner(const QString &root, int pages)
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

// VmHWM is the kernel's high-water mark, so it does not fall when memory is freed. 0 means that it
// could not be read.
long BenchScanJob::peakKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QString text = QString::fromLatin1(status.readAll());
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("VmHWM:\\s+(\\d+)")).match(text);
    return m.hasMatch() ? m.captured(1).toLong() : 0;
}

int BenchScanJob::coresAvailable()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : QThread::idealThreadCount();
}

double BenchScanJob::run(const QString &outDir, int pages, QStringList *files)
{
    sane_init(nullptr, nullptr);
    if (sane_open("fakescan:docscan", &device) != SANE_STATUS_GOOD) {
        sane_exit();
        return -1;
    }
    configure(device);
    current_model = QStringLiteral("DemoScan 100");
    current_name = QStringLiteral("fakescan:docscan");
    QDir().mkpath(outDir);
    // As when a scanner is opened: the catalogue starts empty.
    PageCatalogue::removeFile();

    CScanThread scanner;
    CSaveImageThread writer;
    // The announcements are counted as they come; the job is waited for on
    // them, not polled, so that on one core no waking is charged to it.
    std::mutex lock;
    std::condition_variable announced;
    QStringList written;
    // The direct connection runs the slot on the emitting thread, hence the lock. A queued call
    // would wait for this thread's event loop, which does not run while the job is awaited.
    QObject::connect(&writer, &CSaveImageThread::scanAPage, &writer,
                     [&](int, QString file, bool) {
                         std::lock_guard<std::mutex> l(lock);
                         written << file;
                         announced.notify_all();
                     },
                     Qt::DirectConnection);
    scanner.start();
    sem_init(&mutex_save, 0, 0);
    writer.start();

    writer.SetImageConfig(false, 1.0f, 0, outDir, 3, 300, 0, false, 0, 0, 0);
    scanner.setDevice(device);
    scanner.setfiletype(0);
    scanner.setColorDetection(false);
    writer.SetFilenameFormat(QStringLiteral("IMAGE"), QStringLiteral("yyyyMMdd"), false, false, 5, false);

    // As in the program, whose writer runs long before the first job: on
    // one core it offers its streams once its thread has started.
    while (!scanner.isIdle())
        QThread::msleep(1);
    // Gives up after about 1000 waits of 1 ms; with more than one core the loop ends at once.
    for (int k = 0; k < 1000 && coresAvailable() == 1 && !PageHandOff::streaming(); ++k)
        QThread::msleep(1);
    QElapsedTimer timer;
    timer.start();
    scanner.startJob();
    {
        // The predicate also counts pages announced before the wait began. After ten minutes the
        // wait ends with fewer files, so a caller has to compare their number with the pages asked
        // for.
        std::unique_lock<std::mutex> l(lock);
        announced.wait_for(l, std::chrono::minutes(10), [&] { return written.size() >= pages; });
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    while (!scanner.isIdle())
        QThread::msleep(1);
    scanner.stop();
    writer.stop();
    // Both threads have to end before the device is closed and the lock, the list and the
    // condition variable they use go out of scope.
    scanner.wait();
    writer.wait();
    sane_close(device);
    device = nullptr;
    sane_exit();
    if (files) {
        std::lock_guard<std::mutex> l(lock);
        *files = written;
    }
    return seconds;
}
