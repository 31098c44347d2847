// The acquisition thread through the real libsane, with the project's fake
// backend and SANE's test backend. A small consumer stands in for the page
// writer. Each function runs in its own process (see CMakeLists.txt).
#include "cscanthread.h"
#include "pagecatalogue.h"
#include "quickexittestmain.h"
#include "sanesandbox.h"
#include "scanstate.h"
#include "testpages.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QtTest>

#include <sane/sane.h>
#include <semaphore.h>
#include <sqlite3.h>

#include <atomic>
#include <functional>
#include <thread>

namespace {

// One page as the consumer saw it. The bytes are a deep copy of the global buffer, so a test can
// still compare them after the job has moved on.
struct Page
{
    SANE_Parameters params;
    QByteArray bytes;
};

// Takes each page like the page writer: wait on mutex_save, read the
// globals, post mutex_scan.
class Consumer
{
public:
    Consumer()
    {
        // The semaphore must exist before the thread starts, since loop() waits on it at once. The
        // thread is started in the constructor body because m_thread is declared before the
        // members that loop() uses, and an initialiser would start it before they are built.
        sem_init(&mutex_save, 0, 0);
        m_thread = std::thread([this] { loop(); });
    }
    ~Consumer()
    {
        // The flag is set before the post, so that the woken loop sees it and does not take the
        // post for a page. Clearing m_hold lets out a loop that is still holding a page.
        m_stop = true;
        m_hold = false;
        sem_post(&mutex_save);
        m_thread.join();
        // Destroyed after the join, when the loop can no longer be waiting on it.
        sem_destroy(&mutex_save);
    }
    QList<Page> pages() const
    {
        // The returned list shares its data with m_pages until the next append detaches it, so the
        // caller may keep it without the lock.
        QMutexLocker l(&m_lock);
        return m_pages;
    }
    // While true, the loop keeps the current page and does not post mutex_scan. The page is
    // already in pages() by then, which lets a test look at a job that is certainly in the middle.
    std::atomic<bool> m_hold{false};
    // Runs for each page in the consumer's thread, as the page writer's work.
    std::function<void(int)> onPage;

private:
    void loop()
    {
        for (;;) {
            sem_wait(&mutex_save);
            // The post that the destructor makes carries no page, so the globals must not be read
            // for it.
            if (m_stop)
                return;
            {
                // The lock covers the append alone; the callback and the hold run outside it, so
                // pages() stays usable meanwhile.
                QMutexLocker l(&m_lock);
                m_pages.append(Page{params, QByteArray(reinterpret_cast<const char *>(data), totalsize)});
            }
            // The number counts pages over the consumer's whole life, starting at 1, not per job.
            // The size is read without the lock because no other thread changes the list.
            if (onPage)
                onPage(int(m_pages.size()));
            while (m_hold)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            // Posted last, so whatever onPage writes, such as page files and catalogue rows, is
            // complete before the acquisition thread gets its turn.
            sem_post(&mutex_scan);
        }
    }
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    mutable QMutex m_lock;
    QList<Page> m_pages;
};

// Every signal of the thread, in the order emitted.
class Recorder
{
public:
    explicit Recorder(CScanThread *t)
    {
        // Helper for signals that are recorded by name alone. The inner lambda takes no
        // parameters, so Qt drops the signal's arguments, if it has some.
        auto on = [this, t](auto signal, const char *name) {
            // A direct connection runs in the emitting thread, so events are stored at the moment
            // and in the order of emission. A queued one would wait for the test's event loop and
            // could arrive after the comparison. This is also why add() takes a lock.
            QObject::connect(t, signal, t, [this, name] { add(name); }, Qt::DirectConnection);
        };
        QObject::connect(t, &CScanThread::test_progress, t,
                         [this](bool b) { add(b ? "progress:true" : "progress:false"); }, Qt::DirectConnection);
        QObject::connect(t, &CScanThread::sign_scanProgress, t,
                         [this](int p, int v) { add(QStringLiteral("scanProgress:%1,%2").arg(p).arg(v)); },
                         Qt::DirectConnection);
        QObject::connect(t, &CScanThread::sign_scanNum, t,
                         [this](int n) { add(QStringLiteral("scanNum:%1").arg(n)); }, Qt::DirectConnection);
        QObject::connect(t, &CScanThread::sign_delayScan, t,
                         [this](bool b) { add(b ? "delayScan:true" : "delayScan:false"); }, Qt::DirectConnection);
        QObject::connect(t, &CScanThread::sane_status_unknowen_error, t,
                         [this](int s) { add(QStringLiteral("unknowen_error:%1").arg(s)); }, Qt::DirectConnection);
        QObject::connect(t, &CScanThread::mopendevice, t,
                         [this](const QByteArray &n, const QString &m) { add("mopendevice:" + n + "|" + m); },
                         Qt::DirectConnection);
        QObject::connect(t, &CScanThread::mcurrentdeviceinfo, t,
                         [this](const QByteArray &n, const QString &m) { add("mcurrentdeviceinfo:" + n + "|" + m); },
                         Qt::DirectConnection);
        // QString::arg turns the bool into 1 or 0, so a start with three pages reads
        // "convert_show:1,3".
        QObject::connect(t, &CScanThread::progress_convert_show, t,
                         [this](bool b, int n) { add(QStringLiteral("convert_show:%1,%2").arg(b).arg(n)); },
                         Qt::DirectConnection);
        QObject::connect(t, &CScanThread::progress_convert_index, t,
                         [this](int i) { add(QStringLiteral("convert_index:%1").arg(i)); }, Qt::DirectConnection);
        QObject::connect(t, &CScanThread::sign_convertFailed, t, [this](QString m) { add("convert_failed:" + m); },
                         Qt::DirectConnection);
        on(&CScanThread::sign_invalid_path, "invalid_path");
        QObject::connect(t, &CScanThread::sign_catalogue_failed, t,
                         [this](const QString &m) { add("catalogue_failed:" + m); }, Qt::DirectConnection);
        on(&CScanThread::sane_status_unsupported, "unsupported");
        on(&CScanThread::sane_status_cancelled, "cancelled");
        on(&CScanThread::sane_status_device_busy, "device_busy");
        on(&CScanThread::sane_status_inval, "inval");
        on(&CScanThread::sane_status_eof, "eof");
        on(&CScanThread::sane_status_jammed, "jammed");
        on(&CScanThread::sane_status_no_docs, "no_docs");
        on(&CScanThread::sane_status_cover_open, "cover_open");
        on(&CScanThread::sane_status_io_error, "io_error");
        on(&CScanThread::sane_status_no_mem, "no_mem");
        on(&CScanThread::sane_status_access_denied, "access_denied");
        on(&CScanThread::sane_status_length_detection, "length_detection");
    }
    // Hands over the events and empties the list, so the next comparison covers just what came
    // after this call.
    QStringList take()
    {
        QMutexLocker l(&m_lock);
        QStringList e = m_events;
        m_events.clear();
        return e;
    }

private:
    void add(const QString &e)
    {
        QMutexLocker l(&m_lock);
        m_events.append(e);
    }
    QMutex m_lock;
    QStringList m_events;
};

// Forty RGB pixels make 120 bytes a line, and ten lines make the 1200 bytes a page that the tests
// expect.
const QString kSmallColour = QStringLiteral("frame ppl=40 lines=10 bpl=120\n");

bool openDocscan()
{
    // The handle goes into the global `device`; runJob hands that global on to the thread, and the
    // tests close it themselves.
    return sane_open("fakescan:docscan", &device) == SANE_STATUS_GOOD;
}

// libsane started with the sandbox's backends, its document scanner open,
// and the job folder inside the sandbox.
bool startDocscan(const SaneSandbox &sandbox)
{
    // libsane has to be initialised before a device is opened. Its result is not looked at here;
    // the open that follows decides what this function returns.
    sane_init(nullptr, nullptr);
    m_file_path = sandbox.home() + "/out";
    return openDocscan();
}

// The job start of the main window: setters, then the wake.
bool runJob(CScanThread &t, int timeoutMs = 20000)
{
    // A thread that was just started may not be waiting for work yet, and startJob refuses while a
    // job runs, so idleness is awaited first.
    if (!QTest::qWaitFor([&] { return t.isIdle(); }, 5000))
        return false;
    t.setDevice(device);
    t.setfiletype(PLX_IMAGE_FORMAT_JPG);
    t.setColorDetection(false);
    if (!t.startJob())
        return false;
    // Gives the thread time to take up the job; without it the next wait could still see the idle
    // state from before the start.
    QTest::qWait(20);
    // qWaitFor also processes events, which the queued reopen handler of answerReopen needs in
    // order to run in this thread while the job waits for it.
    return QTest::qWaitFor([&] { return t.isIdle(); }, timeoutMs);
}

// Counts whole equal lines, unlike QStringList::filter, which also accepts a line that just
// contains the text.
int countLines(const QStringList &lines, const QString &line)
{
    return int(lines.count(line));
}

// The entries added after a size noted earlier; the sandbox's call log keeps growing from job to
// job.
QStringList since(const QStringList &lines, int from)
{
    return lines.mid(from);
}

} // namespace

class TestScanThread : public QObject
{
    Q_OBJECT
private slots:
    void feederJob();
    void emptyFeeder();
    void startStatusTable();
    void readStatusTable();
    void ioErrorFiveTimes();
    void ioErrorAfterFirstFeederPage();
    void reopenFromGuiThread();
    void reopenNeverConfirmed();
    void frameGuards();
    void jobStartGuards();
    void flatbedAndTestBackend();
    void multiStreamAndJobPdf();
    void emptyReads();
    void namedStages();
};

void TestScanThread::feederJob()
{
    SaneSandbox sandbox({"fakescan"}, "feeder 3\n" + kSmallColour);
    QVERIFY(startDocscan(sandbox));
    QVERIFY(PageCatalogue::ensureFolder());
    {
        // Two older rows give the catalogue a known length before the job. The block closes it
        // again before the thread uses it.
        PageCatalogue c;
        QVERIFY(c.open() && c.createTable());
        QVERIFY(c.insertPage("/old", "/old/1.jpg", "jpg", 300));
        QVERIFY(c.insertPage("/old", "/old/2.jpg", "jpg", 300));
    }
    {
        // Declared before the thread, so it is destroyed after it and the semaphore outlives its
        // user. The enclosing block ends both before the scanner is closed. The other tests with a
        // consumer keep this order too.
        Consumer consumer;
        CScanThread t;
        Recorder rec(&t);
        t.start();
        // The feeder running empty after the third page ends the job without a "no_docs" event;
        // compare emptyFeeder, where the very first start finds no sheet.
        const QStringList expected{"progress:true", "scanProgress:1,1", "scanNum:1", "scanProgress:2,1",
                                   "scanNum:2",     "scanProgress:3,1", "scanNum:3", "progress:false",
                                   "delayScan:false"};
        // Twice: the feeder refills, and the semaphores survive a second job.
        for (int job = 0; job < 2; ++job) {
            QVERIFY(runJob(t));
            QCOMPARE(rec.take(), expected);
            // Matches the two rows inserted above. It is still 2 after the second job because this
            // consumer adds no rows of its own.
            QCOMPARE(index_pdf_ofd, 2);
            QVERIFY(!firstImage);
        }
        QVERIFY(QDir(m_file_path).exists());
        const QList<Page> pages = consumer.pages();
        QCOMPARE(pages.size(), 6);
        for (const Page &p : pages) {
            QCOMPARE(p.params.format, SANE_FRAME_RGB);
            QCOMPARE(p.bytes.size(), 1200);
        }
        // Equal sizes would not show a page that was handed over twice, so the contents of the
        // first two are compared.
        QVERIFY(pages[0].bytes != pages[1].bytes);
        const QStringList calls = sandbox.calls();
        // Each job makes three good starts and a fourth that finds the feeder empty: 6 and 2 over
        // the two jobs.
        QCOMPARE(countLines(calls, "start GOOD"), 6);
        QCOMPARE(countLines(calls, "start NO_DOCS"), 2);
    }
    sane_close(device);
    sane_exit();
}

void TestScanThread::emptyFeeder()
{
    SaneSandbox sandbox({"fakescan"}, "feeder 0\n" + kSmallColour);
    QVERIFY(startDocscan(sandbox));
    {
        Consumer consumer;
        CScanThread t;
        Recorder rec(&t);
        t.start();
        QVERIFY(runJob(t));
        // No "scanProgress" is expected: the first start already fails, so no page begins.
        QCOMPARE(rec.take(), (QStringList{"progress:true", "no_docs", "progress:false", "delayScan:false"}));
        QVERIFY(consumer.pages().isEmpty());
    }
    sane_close(device);
    sane_exit();
}

void TestScanThread::startStatusTable()
{
    // Left is the status word for the scenario, right the event it must cause. NO_DOCS and
    // IO_ERROR are absent because other tests cover them. A number without a signal of its own,
    // such as 42, ends up in the catch-all signal with its value.
    const QList<QPair<QString, QString>> table{
        {"UNSUPPORTED", "unsupported"}, {"CANCELLED", "cancelled"},         {"DEVICE_BUSY", "device_busy"},
        {"INVAL", "inval"},             {"EOF", "eof"},                     {"JAMMED", "jammed"},
        {"COVER_OPEN", "cover_open"},   {"NO_MEM", "no_mem"},               {"ACCESS_DENIED", "access_denied"},
        {"100", "length_detection"},    {"42", "unknowen_error:42"},
    };
    QString scenario = "feeder 10\n" + kSmallColour;
    // The rules all name page 1 and carry a count of 1, so each is used once, and the eleven jobs
    // meet them in table order. A failed start takes no sheet, which is why the job after the loop
    // still gets all ten.
    for (const auto &row : table)
        scenario += QStringLiteral("start_status 1 %1 1\n").arg(row.first);
    SaneSandbox sandbox({"fakescan"}, scenario);
    QVERIFY(startDocscan(sandbox));
    {
        Consumer consumer;
        CScanThread t;
        Recorder rec(&t);
        t.start();
        for (const auto &row : table) {
            // Noted before the job, so the counts below leave out the starts and cancels of
            // earlier rows.
            const int before = int(sandbox.calls().size());
            QVERIFY2(runJob(t), qPrintable(row.first));
            QCOMPARE(rec.take(), (QStringList{"progress:true", row.second, "progress:false", "delayScan:false"}));
            const QStringList calls = since(sandbox.calls(), before);
            QCOMPARE(countLines(calls, "start " + row.first), 1);
            // The backend's own paper-length status is not cancelled.
            QCOMPARE(countLines(calls, "cancel"), row.first == "100" ? 0 : 1);
        }
        QVERIFY(consumer.pages().isEmpty());
        // The rules are used up: the next job scans the feeder.
        QVERIFY(runJob(t));
        QCOMPARE(consumer.pages().size(), 10);
    }
    sane_close(device);
    sane_exit();
}

void TestScanThread::readStatusTable()
{
    // A rule gives the page, the bytes delivered before the failure, the status and a count. The
    // byte counts cover no data at all (0), the middle of a page, and one byte short of the full
    // 1200.
    SaneSandbox sandbox({"fakescan"}, "feeder 10\n" + kSmallColour
                                          + "read_status 1 500 JAMMED 1\n"
                                            "read_status 2 0 NO_DOCS 1\n"
                                            "read_status 3 1199 100 1\n"
                                            "read_status 4 700 IO_ERROR 1\n");
    QVERIFY(startDocscan(sandbox));
    {
        Consumer consumer;
        CScanThread t;
        Recorder rec(&t);
        t.start();
        // The order must follow the rules above: the scanner stays open between these jobs, so its
        // page number goes on and each job meets the next rule. The 7 is the value of
        // SANE_STATUS_NO_DOCS, which has no signal of its own once a page is being read.
        for (const QString &sig : {"jammed", "unknowen_error:7", "length_detection", "io_error"}) {
            QVERIFY2(runJob(t), qPrintable(sig));
            // The progress ends before the status is reported, the reverse of a failed start. The
            // page number in "scanProgress" begins at 1 again for every job.
            QCOMPARE(rec.take(),
                     (QStringList{"progress:true", "scanProgress:1,1", "progress:false", sig, "delayScan:false"}));
        }
        // A partly read page never reaches the writer.
        QVERIFY(consumer.pages().isEmpty());
        // The input/output error closed the scanner; the next job start reopens.
        QVERIFY(device == nullptr);
        QCOMPARE(sandbox.calls().last(), QStringLiteral("close"));
    }
    // No sane_close before it, since the job has closed the scanner already.
    sane_exit();
}

namespace {

// SetParam::reopendevice in small: open the device, then confirm.
void answerReopen(CScanThread *t, QObject *context)
{
    // With `context` as receiver the handler runs in that object's thread: queued when the
    // acquisition thread emits, at once when the test calls scan_reopendevice itself. If the open
    // fails, nothing is set and the flag stays as it was.
    QObject::connect(t, &CScanThread::mopendevice, context, [](const QByteArray &name, const QString &) {
        SANE_Handle h = nullptr;
        if (sane_open(name.constData(), &h) == SANE_STATUS_GOOD) {
            // The handle is stored before the flag, because the flag tells the waiting side that
            // `device` can be used.
            device = h;
            reopendev = true;
        }
    });
}

} // namespace

void TestScanThread::ioErrorFiveTimes()
{
    // The rule has no count, so every start of page 1 fails, also after a reopen.
    SaneSandbox sandbox({"fakescan"}, "feeder 3\n" + kSmallColour + "start_status 1 IO_ERROR\n");
    QVERIFY(startDocscan(sandbox));
    // The reopen looks for a device of this model; with an unknown one it gives up without a
    // signal, as reopenFromGuiThread shows.
    current_model = "DemoScan 100";
    {
        Consumer consumer;
        CScanThread t;
        QObject context;
        answerReopen(&t, &context);
        Recorder rec(&t);
        t.start();
        QVERIFY(runJob(t, 30000));
        QStringList expected{"progress:true"};
        // Five failed starts have four reopens between them. After the fifth failure the job gives
        // up and reports the error.
        for (int n = 0; n < 4; ++n)
            expected << "mopendevice:fakescan:docscan|DemoScan 100" << "mcurrentdeviceinfo:fakescan:docscan|DemoScan 100";
        expected << "io_error" << "progress:false" << "delayScan:false";
        QCOMPARE(rec.take(), expected);
        const QStringList calls = sandbox.calls();
        QCOMPARE(countLines(calls, "start IO_ERROR"), 5);
        // The open in startDocscan plus four reopens. Each failure also closes the scanner, which
        // makes five closes and leaves `device` null, so the test has nothing to close.
        QCOMPARE(countLines(calls, "open docscan GOOD"), 5);
        QCOMPARE(countLines(calls, "close"), 5);
        QVERIFY(device == nullptr);
        QCOMPARE(current_name, QStringLiteral("fakescan:docscan"));
        QVERIFY(consumer.pages().isEmpty());
    }
    sane_exit();
}

void TestScanThread::ioErrorAfterFirstFeederPage()
{
    // The failure comes with the second sheet, when one page is already handed over. That is the
    // difference from ioErrorFiveTimes, where the job has nothing yet.
    SaneSandbox sandbox({"fakescan"}, "feeder 3\n" + kSmallColour + "start_status 2 IO_ERROR 1\n");
    QVERIFY(startDocscan(sandbox));
    adf = 1;
    {
        Consumer consumer;
        CScanThread t;
        Recorder rec(&t);
        t.start();
        QVERIFY(runJob(t));
        // Ends quietly after the page it has: no reopen, no status.
        QCOMPARE(rec.take(), (QStringList{"progress:true", "scanProgress:1,1", "scanNum:1", "progress:false",
                                          "delayScan:false"}));
        QCOMPARE(consumer.pages().size(), 1);
        // The scanner stays open in this case, so the test has to close it.
        QVERIFY(device != nullptr);
    }
    sane_close(device);
    sane_exit();
}

void TestScanThread::reopenFromGuiThread()
{
    // The first open fails and later ones succeed. The thread is not started here; its reopen
    // function is called directly from the test's thread.
    SaneSandbox sandbox({"fakescan"}, "open_fail 1\n");
    sane_init(nullptr, nullptr);
    CScanThread t;
    QObject context;
    answerReopen(&t, &context);
    Recorder rec(&t);

    current_model = "No Such Model";
    // An unknown model ends before the signals, so no open is attempted; the call list at the end
    // shows just two opens.
    QVERIFY(!t.scan_reopendevice());
    QVERIFY(rec.take().isEmpty());

    // The open fails: answered at once, not after ten seconds of polling.
    current_model = "DemoScan 100";
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!t.scan_reopendevice());
    QVERIFY(clock.elapsed() < 2000);
    QVERIFY(device == nullptr);
    // Both signals go out although the open fails.
    QCOMPARE(rec.take().size(), 2);

    QVERIFY(t.scan_reopendevice());
    QVERIFY(device != nullptr);
    // The confirmation is used up; left set, it would answer the next reopen before a device had
    // been opened.
    QVERIFY(!reopendev);
    QCOMPARE(sandbox.calls().filter("open docscan"), (QStringList{"open docscan IO_ERROR", "open docscan GOOD"}));
    sane_close(device);
    sane_exit();
}

void TestScanThread::reopenNeverConfirmed()
{
    SaneSandbox sandbox({"fakescan"}, kSmallColour + "start_status 1 IO_ERROR 1\n");
    QVERIFY(startDocscan(sandbox));
    current_model = "DemoScan 100";
    {
        Consumer consumer;
        // answerReopen is left out on purpose, so nobody sets the flag and the wait has to run
        // out.
        CScanThread t;
        Recorder rec(&t);
        t.start();
        QElapsedTimer clock;
        clock.start();
        QVERIFY(runJob(t, 30000));
        // Slightly below the ten seconds of polling, to leave room for timer inaccuracy. One
        // unanswered reopen is enough to end the job; it is not tried again.
        QVERIFY(clock.elapsed() >= 9500);
        QCOMPARE(rec.take(), (QStringList{"progress:true", "mopendevice:fakescan:docscan|DemoScan 100",
                                          "mcurrentdeviceinfo:fakescan:docscan|DemoScan 100", "io_error",
                                          "progress:false", "delayScan:false"}));
    }
    sane_exit();
}

void TestScanThread::frameGuards()
{
    struct Case
    {
        // The words after "frame " in the scenario.
        const char *frame;
        bool accepted;
        // Expected bytes of each page, however many the backend delivers.
        int size;
        // From this index to the end every byte must equal `tail`. When it equals `size` there is
        // nothing to check.
        int tailFrom;
        char tail;
    };
    // The rejected rows have an unknown length, 16-bit depth, a separate colour frame, one-bit
    // RGB, and lines of 100 bytes where 40 RGB pixels need 120. In the accepted ones the tail is
    // white, which is 0xFF at eight bits but 0 at one bit, where SANE uses 1 for black. Reads of 7
    // bytes do not divide 1200, so the last one is partial.
    const Case cases[] = {
        {"lines=-1", false, 0, 0, 0},
        {"format=GRAY depth=16 ppl=40 lines=10 bpl=80", false, 0, 0, 0},
        {"format=RED last_frame=0 ppl=40 lines=10 bpl=40", false, 0, 0, 0},
        {"format=RGB depth=1 ppl=40 lines=10 bpl=15", false, 0, 0, 0},
        {"format=RGB depth=8 ppl=40 lines=10 bpl=100", false, 0, 0, 0},
        // Short pages keep a white tail; long pages and small chunks are whole.
        {"ppl=40 lines=10 bpl=120 deliver=600", true, 1200, 600, char(0xFF)},
        {"format=GRAY depth=1 ppl=40 lines=10 bpl=5 deliver=20", true, 50, 20, 0},
        {"format=GRAY depth=8 ppl=40 lines=10 bpl=40 deliver=0", true, 400, 0, char(0xFF)},
        {"ppl=40 lines=10 bpl=120 deliver=5000", true, 1200, 1200, 0},
        {"ppl=40 lines=10 bpl=120 chunk=7", true, 1200, 1200, 0},
    };
    SaneSandbox sandbox({"fakescan"});
    m_file_path = sandbox.home() + "/out";
    const QString scenarioFile = sandbox.root() + "/scenario.txt";
    Consumer consumer;
    CScanThread t;
    Recorder rec(&t);
    t.start();
    for (const Case &c : cases) {
        QFile f(scenarioFile);
        // The scenario is rewritten and closed before libsane starts again, so the case runs with
        // its own text. The consumer and the thread live on through all the cases.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray("feeder 2\nframe ") + c.frame + "\n");
        f.close();
        sane_init(nullptr, nullptr);
        QVERIFY(openDocscan());
        const int before = int(consumer.pages().size());
        QVERIFY2(runJob(t), c.frame);
        const QStringList events = rec.take();
        if (!c.accepted) {
            // The start itself succeeds, so the page is announced; the frame is then refused, and
            // the scan is cancelled without a page for the consumer.
            QCOMPARE(events, (QStringList{"progress:true", "scanProgress:1,1", "unsupported", "progress:false",
                                          "delayScan:false"}));
            QCOMPARE(consumer.pages().size(), before);
            QCOMPARE(sandbox.calls().last(), QStringLiteral("cancel"));
        } else {
            QCOMPARE(events.last(), QStringLiteral("delayScan:false"));
            QVERIFY2(!events.join(' ').contains("unsupported"), c.frame);
            // The consumer gathers the pages of all cases, so just those added by this job are
            // looked at.
            const QList<Page> pages = consumer.pages().mid(before);
            QCOMPARE(pages.size(), 2);
            for (const Page &p : pages) {
                QCOMPARE(p.bytes.size(), c.size);
                for (int k = c.tailFrom; k < c.size; ++k)
                    QCOMPARE(p.bytes[k], c.tail);
            }
        }
        sane_close(device);
        // The handle is dead after the close; runJob passes the next case's handle to the thread.
        device = nullptr;
        sane_exit();
    }
}

void TestScanThread::jobStartGuards()
{
    SaneSandbox sandbox({"fakescan"}, "feeder 2\n" + kSmallColour);
    sane_init(nullptr, nullptr);
    QVERIFY(openDocscan());
    // A regular file in the path makes it impossible to create a folder below it.
    QFile blocker(sandbox.home() + "/file");
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    {
        Consumer consumer;
        CScanThread t;
        Recorder rec(&t);
        t.start();

        // An output folder under a regular file: only the path notice.
        m_file_path = sandbox.home() + "/file/out";
        // runJob gives true even though the job fails: the start was accepted and the thread is
        // idle again. The failure shows in the events alone.
        QVERIFY(runJob(t));
        QCOMPARE(rec.take(), QStringList{"invalid_path"});

        // No catalogue (HOME unset): only its notice; the thread stays idle
        // for the next job.
        const QByteArray home = qgetenv("HOME");
        // The message below starts its path at /scan-image because there is no home folder to put
        // before it. HOME is restored before the next part, which needs the catalogue again.
        qunsetenv("HOME");
        m_file_path = sandbox.home() + "/out";
        QVERIFY(runJob(t));
        QCOMPARE(rec.take(), QStringList{"catalogue_failed:无法打开或创建扫描记录文件：/scan-image/scanimage.db\n"
                                         "请检查主目录（HOME）是否存在并可写入"});
        QVERIFY(t.isIdle());
        qputenv("HOME", home);

        // A catalogue another program holds: the notice says so.
        QVERIFY(PageCatalogue::ensureFolder());
        {
            // Creates the file and its table, then closes it, so that the lock taken below is the
            // sole obstacle.
            PageCatalogue c;
            QVERIFY(c.open() && c.createTable());
        }
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(PageCatalogue::filePath()).constData(), &db), SQLITE_OK);
        // An exclusive transaction keeps other connections out. Closing the connection further
        // down rolls it back, which frees the catalogue for the jobs that follow.
        QCOMPARE(sqlite3_exec(db, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr), SQLITE_OK);
        QVERIFY(runJob(t));
        sqlite3_close(db);
        QCOMPARE(rec.take(), QStringList{"catalogue_failed:扫描记录文件正被其他程序占用：" + PageCatalogue::filePath()
                                         + "\n请稍后重试"});

        // A cancel request before the first page: no page, no countdown.
        m_file_path = sandbox.home() + "/out";
        // Set before the job begins; the job must end without a single sane_start and clear the
        // flag itself, or the next job would stop as well.
        cancel_scan = true;
        QVERIFY(runJob(t));
        QCOMPARE(rec.take(), (QStringList{"progress:true", "progress:false"}));
        QVERIFY(!cancel_scan);
        QCOMPARE(sandbox.calls().filter("start").size(), 0);

        // The next job scans normally; a second start while it runs is refused.
        consumer.m_hold = true;
        t.setDevice(device);
        QVERIFY(t.startJob());
        // Once the first page is taken, the job is surely running and blocked by the hold, so the
        // refusal below does not depend on timing.
        QTRY_COMPARE(consumer.pages().size(), 1);
        QVERIFY(!t.isIdle());
        QVERIFY(!t.startJob());
        consumer.m_hold = false;
        QTRY_VERIFY(t.isIdle());
        // One page from the held part and one after the release: the refused start has added
        // nothing.
        QCOMPARE(consumer.pages().size(), 2);
        QCOMPARE(rec.take().last(), QStringLiteral("delayScan:false"));
    }
    sane_close(device);
    sane_exit();
}

void TestScanThread::flatbedAndTestBackend()
{
    SaneSandbox sandbox({"fakescan", "test"}, "feeder 5\n" + kSmallColour);
    sane_init(nullptr, nullptr);
    m_file_path = sandbox.home() + "/out";
    auto setSource = [](SANE_Handle h, const char *word) {
        SANE_Int count = 0;
        // In SANE, option 0 holds the number of options, itself included, so the search runs from
        // 1 to count - 1.
        sane_control_option(h, 0, SANE_ACTION_GET_VALUE, &count, nullptr);
        for (SANE_Int o = 1; o < count; ++o) {
            const SANE_Option_Descriptor *d = sane_get_option_descriptor(h, o);
            // Some options, such as group headings, may come without a usable name, so the pointer
            // is tested before the comparison.
            if (d && d->name && qstrcmp(d->name, "source") == 0) {
                // A string option is passed in a buffer of the size its descriptor gives; qstrncpy
                // shortens a longer word and still ends it with a zero byte.
                QByteArray v(d->size, '\0');
                qstrncpy(v.data(), word, size_t(d->size));
                return sane_control_option(h, o, SANE_ACTION_SET_VALUE, v.data(), nullptr) == SANE_STATUS_GOOD;
            }
        }
        return false;
    };
    {
        Consumer consumer;
        CScanThread t;
        Recorder rec(&t);
        t.start();

        // Flatbed: one page per job, though the backend would give more.
        QVERIFY(openDocscan());
        QVERIFY(setSource(device, "Flatbed"));
        QVERIFY(runJob(t));
        QCOMPARE(consumer.pages().size(), 1);
        QCOMPARE(sandbox.calls().filter("start").size(), 1);
        QCOMPARE(rec.take().last(), QStringLiteral("delayScan:false"));
        // Closed first, because the next open overwrites the global handle.
        sane_close(device);

        // SANE's test backend: its flatbed, then its feeder of ten sheets.
        QCOMPARE(sane_open("test:0", &device), SANE_STATUS_GOOD);
        QVERIFY(runJob(t));
        QCOMPARE(consumer.pages().size(), 2);
        QVERIFY(setSource(device, "Automatic Document Feeder"));
        QVERIFY(runJob(t));
        // Its sheet count also counts the flatbed page before.
        const QList<Page> pages = consumer.pages();
        QVERIFY(pages.size() >= 10);
        const QStringList events = rec.take();
        // The events of the first job were taken earlier, so its page is counted in `pages` but
        // has no "scanNum" here.
        QCOMPARE(events.filter("scanNum").size(), int(pages.size()) - 1);
        QCOMPARE(events.last(), QStringLiteral("delayScan:false"));
        QVERIFY(!events.join(' ').contains("no_docs"));
        // Starts at 1 because page 0 came from the fake backend. The others must be as large as
        // their own parameters say.
        for (int k = 1; k < pages.size(); ++k) {
            const SANE_Parameters &p = pages[k].params;
            QCOMPARE(pages[k].bytes.size(), p.lines * p.bytes_per_line);
        }
        sane_close(device);
    }
    // No sane_exit: SANE's test backend leaks its reader buffers, and they
    // can be told apart from ours only while it is still loaded.
}

// The moc include follows here, in the middle of the file. The test functions further down still
// belong to the run, since moc needs just their declarations in the class.
VXSCAN_QUICK_EXIT_TEST_MAIN(TestScanThread)
#include "tst_cscanthread.moc"

// A "pdf" job of one colour page with multi-stream: the page goes over as
// colour, grey and black and white, each with its own size; then the three
// page files become the job PDF.
void TestScanThread::multiStreamAndJobPdf()
{
    SaneSandbox sandbox({"fakescan"}, "feeder 1\n" + kSmallColour);
    QVERIFY(startDocscan(sandbox));
    QVERIFY(PageCatalogue::ensureFolder());
    {
        PageCatalogue c;
        QVERIFY(c.open() && c.createTable());
        QVERIFY(c.insertPage("/old", "/old/1.jpg", "jpg", 300));
    }
    {
        Consumer consumer;
        // Does the page writer's part: a file on disk and a catalogue row for each page. It runs
        // before mutex_scan is posted, so the job finds all three rows when it builds the PDF. The
        // catalogue is opened anew in each call, within the consumer's thread.
        consumer.onPage = [](int n) {
            const QString file = QStringLiteral("%1/page%2.jpg").arg(m_file_path).arg(n);
            PageFixtures::writeJpeg(file, 40, 10, n == 1, 300);
            PageCatalogue c;
            c.open();
            c.insertPage(m_file_path, file, "jpg", 300);
        };
        CScanThread t;
        Recorder rec(&t);
        t.start();
        // The steps of runJob written out, because this job needs the PDF type and multi-stream.
        QVERIFY(QTest::qWaitFor([&] { return t.isIdle(); }, 5000));
        t.setDevice(device);
        t.setfiletype(PLX_IMAGE_FORMAT_PDF);
        t.setColorDetection(false);
        t.setMultiStream(true);
        // The conversion below still goes through all its pages, so the job start has to clear
        // this request.
        t.cancel_convert(); // left from an export
        QVERIFY(t.startJob());
        QTest::qWait(20);
        QVERIFY(QTest::qWaitFor([&] { return t.isIdle(); }, 20000));

        const QList<Page> pages = consumer.pages();
        QCOMPARE(pages.size(), 3);
        QCOMPARE(pages[0].bytes.size(), 1200);
        QCOMPARE(pages[1].params.depth, 8);
        QCOMPARE(pages[1].bytes.size(), 400);
        QCOMPARE(pages[2].params.depth, 1);
        // The grey page has one byte per pixel, 40 x 10. A one-bit line takes 40 / 8 + 1 = 6
        // bytes, one more than the pixels fill, so the page has 60.
        QCOMPARE(pages[2].bytes.size(), 10 * (40 / 8 + 1));
        const QStringList events = rec.take();
        // The total is 3, not 4: the older row is not part of this job.
        QCOMPARE(events.filter("convert_"),
                 QStringList({"convert_show:1,3", "convert_index:1", "convert_index:2", "convert_index:3",
                              "convert_show:0,0"}));
        const QStringList pdfs = QDir(m_file_path).entryList({"*.pdf"});
        QCOMPARE(pdfs.size(), 1);
        QVERIFY(QFileInfo(m_file_path + "/" + pdfs.at(0)).size() > 0);
    }
    sane_close(device);
    sane_exit();
}

// A backend that answers GOOD with no bytes has not got the data yet: the
// page goes on until EOF. One that never delivers ends the job as an
// input/output error once the read wait is over, or quietly at a stop.
void TestScanThread::emptyReads()
{
    SaneSandbox sandbox({"fakescan"}, "feeder 3\n" + kSmallColour
                                          + "empty_reads 1 500 3\n"    // within the page
                                            "empty_reads 2 1200 2\n"   // after the last byte, before EOF
                                            "empty_reads 3 0 1\n");    // before the first byte
    QVERIFY(startDocscan(sandbox));
    {
        Consumer consumer;
        CScanThread t;
        Recorder rec(&t);
        t.start();
        QVERIFY(runJob(t));
        QCOMPARE(rec.take(), (QStringList{"progress:true", "scanProgress:1,1", "scanNum:1", "scanProgress:2,1",
                                          "scanNum:2", "scanProgress:3,1", "scanNum:3", "progress:false",
                                          "delayScan:false"}));
        // One log line for each of the three rules.
        QCOMPARE(sandbox.calls().filter("read_empty").size(), 3);

        // The same pages read straight from the scanner: pages are numbered
        // from the open.
        sane_close(device);
        QVERIFY(openDocscan());
        const QList<Page> pages = consumer.pages();
        QCOMPARE(pages.size(), 3);
        for (const Page &page : pages) {
            QCOMPARE(sane_start(device), SANE_STATUS_GOOD);
            QByteArray scan;
            SANE_Int len = 0;
            QByteArray chunk(4096, '\0');
            // An empty read is also GOOD and appends nothing, so the loop goes on until another
            // status, normally EOF, ends the page.
            while (sane_read(device, reinterpret_cast<SANE_Byte *>(chunk.data()), chunk.size(), &len)
                   == SANE_STATUS_GOOD)
                scan.append(chunk.constData(), len);
            QCOMPARE(scan.size(), 1200);
            QVERIFY(scan.mid(500).count(char(0xFF)) < 700); // more than a white tail
            QVERIFY(page.bytes == scan);
        }
        // SANE expects a cancel after the last page of a series.
        sane_cancel(device);
    }
    sane_close(device);
    sane_exit();

    // Nothing more after 500 bytes.
    SaneSandbox stalled({"fakescan"}, "feeder 3\n" + kSmallColour + "empty_reads 1 500\n");
    QVERIFY(startDocscan(stalled));
    {
        Consumer consumer;
        CScanThread t;
        // Milliseconds; short, so that giving up does not hold the test up.
        t.setReadWait(300);
        Recorder rec(&t);
        t.start();
        QVERIFY(runJob(t));
        QCOMPARE(rec.take(), (QStringList{"progress:true", "scanProgress:1,1", "progress:false", "io_error",
                                          "delayScan:false"}));
        QVERIFY(consumer.pages().isEmpty());
        // As for any input/output error, the next job start reopens.
        QVERIFY(device == nullptr);
        QCOMPARE(stalled.calls().last(), QStringLiteral("close"));

        // A stop while the page waits (the window closing) ends the job at
        // once, without a word, not after the read wait.
        QVERIFY(openDocscan());
        t.setReadWait(30000);
        QVERIFY(QTest::qWaitFor([&] { return t.isIdle(); }, 5000));
        t.setDevice(device);
        QVERIFY(t.startJob());
        // The log still holds the first job's line; the second shows that this job has reached its
        // empty reads and is waiting.
        QVERIFY(QTest::qWaitFor([&] { return stalled.calls().filter("read_empty").size() == 2; }, 5000));
        t.stop();
        QVERIFY(t.wait(10000));
        QCOMPARE(rec.take(), (QStringList{"progress:true", "scanProgress:1,1", "progress:false", "delayScan:false"}));
        QVERIFY(consumer.pages().isEmpty());
        // A stop cancels the scan but leaves the scanner open, unlike the input/output error
        // above, so it is closed below.
        QCOMPARE(stalled.calls().last(), QStringLiteral("cancel"));
    }
    sane_close(device);
    sane_exit();
}

// The acquisition thread's optional stages, called by their names.
void TestScanThread::namedStages()
{
    // No backend is needed: the thread is not started, and the stages work on the global `params`
    // and a buffer from the test.
    SaneSandbox sandbox({});
    CScanThread t;
    Recorder rec(&t);

    // A grey-looking colour page becomes black and white; the scanned
    // buffer stays the caller's.
    params = SANE_Parameters{SANE_FRAME_RGB, SANE_TRUE, 48, 16, 2, 8};
    QByteArray grey(96, char(150));
    auto *scanned = reinterpret_cast<unsigned char *>(grey.data());
    unsigned char *bw = t.ColorDetection(scanned, 2);
    QVERIFY(bw != scanned);
    QCOMPARE(params.depth, 1);
    QCOMPARE(params.bytes_per_line, 3);
    // Each line is 16 / 8 + 1 = 3 bytes: sixteen set bits, black in SANE's one-bit format, and a
    // spare zero byte.
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(bw), 6), QByteArray::fromHex("ffff00ffff00"));
    // A converted page is a new buffer that the caller must free. When the input pointer comes
    // back, as for the colour page below, there is nothing to free.
    std::free(bw);

    // A colour one stays as it is; multi-stream then gives grey, black and
    // white, and nothing more.
    params = SANE_Parameters{SANE_FRAME_RGB, SANE_TRUE, 48, 16, 2, 8};
    QByteArray colour(96, char(0));
    // Sets the first byte of every pixel, which makes them plain red.
    for (int k = 0; k < 96; k += 3)
        colour[k] = char(200);
    scanned = reinterpret_cast<unsigned char *>(colour.data());
    QCOMPARE(t.ColorDetection(scanned, 2), scanned);
    // The step depends on `params`, which each call updates: colour gives 8-bit grey, grey gives
    // one bit, and one bit gives null. The input is not freed, so grey8 serves as the next input
    // and both results are freed at the end.
    unsigned char *grey8 = t.get_MultiStream(scanned);
    QVERIFY(grey8);
    QCOMPARE(params.depth, 8);
    unsigned char *bw1 = t.get_MultiStream(grey8);
    QVERIFY(bw1);
    QCOMPARE(params.depth, 1);
    QCOMPARE(t.get_MultiStream(bw1), nullptr);
    std::free(grey8);
    std::free(bw1);

    // The job PDF of the rows after the given one.
    const QString folder = sandbox.home() + "/out";
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(PageCatalogue::ensureFolder());
    PageCatalogue c;
    QVERIFY(c.open() && c.createTable());
    QVERIFY(c.insertPage("/old", "/old/1.jpg", "jpg", 300));
    for (int n = 1; n <= 2; ++n) {
        const QString file = QStringLiteral("%1/page%2.jpg").arg(folder).arg(n);
        QVERIFY(PageFixtures::writeJpeg(file, 40, 10, true, 300));
        QVERIFY(c.insertPage(folder, file, "jpg", 300));
    }
    // Row 1 is the older page, so rows 2 and 3 go into the PDF. The progress counts them as 1 and
    // 2, not by their row numbers.
    t.SaveImageFileAsPdf(c, 1, folder);
    QCOMPARE(rec.take(), (QStringList{"convert_index:1", "convert_index:2"}));
    QCOMPARE(QDir(folder).entryList({"*.pdf"}).size(), 1);
}
