/*
 * Runs one job at a time on a worker thread and keeps the newest request waiting until that thread
 * ends. Requests and drops raise the generation and set the running job's stop flag. The finished
 * handler compares generations, delivers or retires the result and calls startNext again. The
 * runner's members are used on its own thread; the worker sees only the Job.
 */
#include "adjustmentrunner.h"

#include <QDebug>
#include <QThread>

#include <atomic>
#include <new>

// Held by the runner and by the worker's lambda, so it lives until both let go.
struct AdjustmentRunner::Job
{
    enum Result { Done, Stopped, Failed, NoMemory };

    // Without a step the job only frees what was retired.
    bool hasStep = false;
    ImageAdjustment step;
    cv::Mat page;
    cv::Size box;
    std::vector<cv::Mat> retired;
    std::atomic<bool> stop{false};
    cv::Mat full;
    cv::Mat shown;
    Result result = Stopped;

    void run()
    {
        // Freed first, so that the step can use this memory.
        retired.clear();
        if (hasStep) {
            try {
                shown = previewAdjustment(page, box, step, full, [this] { return stop.load(); });
                result = shown.empty() ? Stopped : Done;
            } catch (const std::bad_alloc &) {
                result = NoMemory;
            } catch (const cv::Exception &e) {
                qWarning() << "adjustment" << e.what();
                result = isOutOfMemory(e) ? NoMemory : Failed;
            }
            if (result != Done) {
                full.release();
                shown.release();
            }
        }
        // This may be the page's last reference: freed here, not on the GUI
        // thread.
        page.release();
    }
};

AdjustmentRunner::AdjustmentRunner(QObject *parent)
    : QObject(parent)
{
}

AdjustmentRunner::~AdjustmentRunner()
{
    if (m_worker) {
        stopRunning();
        // The finished handler must not run on a dying runner, so it is cut off and its wait and
        // delete are done here.
        m_worker->disconnect(this);
        m_worker->wait();
        delete m_worker;
    }
}

void AdjustmentRunner::setPage(const cv::Mat &page, cv::Size box)
{
    cancel();
    m_page = page;
    m_box = box;
    // Without a page no step follows to free what was retired.
    startNext();
}

void AdjustmentRunner::request(const ImageAdjustment &step)
{
    ++m_generation;
    stopRunning();
    m_waiting = step;
    m_hasWaiting = true;
    // Sent before startNext, which answers with false at once when there is neither a page nor
    // anything to free.
    emit busyChanged(true);
    startNext();
}

void AdjustmentRunner::cancel()
{
    ++m_generation;
    m_hasWaiting = false;
    stopRunning();
}

void AdjustmentRunner::stopRunning()
{
    if (m_job)
        m_job->stop = true;
}

void AdjustmentRunner::retire(cv::Mat mat)
{
    if (mat.empty())
        return;
    m_retired.push_back(std::move(mat));
    if (m_page.empty())
        startNext();
}

std::vector<cv::Mat> AdjustmentRunner::takeRetired()
{
    std::vector<cv::Mat> retired;
    retired.swap(m_retired);
    return retired;
}

bool AdjustmentRunner::isBusy() const
{
    return m_worker || m_hasWaiting;
}

void AdjustmentRunner::startNext()
{
    if (m_worker)
        return;
    auto job = std::make_shared<Job>();
    // Three cases: a step with its page runs; with a page but no step, or with nothing retired,
    // the runner goes idle; retired memory without a page gets a job of its own.
    if (m_hasWaiting && !m_page.empty()) {
        job->hasStep = true;
        job->step = m_waiting;
        // The worker keeps its own reference to the page: a new page or a
        // drop on the GUI side leaves it valid.
        job->page = m_page;
        job->box = m_box;
    } else if (!m_page.empty() || m_retired.empty()) {
        m_hasWaiting = false;
        emit busyChanged(false);
        return;
    }
    m_hasWaiting = false;
    job->retired.swap(m_retired);
    // A request raises the count to 5 and its job keeps 5; a cancel makes it 6, and the late
    // result is retired.
    const quint64 generation = m_generation;
    m_job = job;
    m_worker = QThread::create([job] { job->run(); });
    connect(m_worker, &QThread::finished, this, [this, job, generation] {
        // finished is emitted just before the thread ends, so it is waited for before the delete.
        m_worker->wait();
        delete m_worker;
        m_worker = nullptr;
        m_job.reset();
        const bool newest = job->hasStep && generation == m_generation;
        if (newest && job->result == Job::Done)
            emit computed(job->step, job->full, job->shown);
        else
            retire(job->full);
        if (newest && job->result == Job::NoMemory)
            emit outOfMemory(job->step);
        job->full.release();
        job->shown.release();
        startNext();
    });
    m_worker->start();
}
