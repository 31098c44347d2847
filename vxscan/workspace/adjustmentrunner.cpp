#include "adjustmentrunner.h"

#include <QDebug>
#include <QThread>

#include <memory>

namespace {

struct Outcome
{
    cv::Mat full;
    cv::Mat shown;
    bool failed = false;
};

} // namespace

AdjustmentRunner::AdjustmentRunner(QObject *parent)
    : QObject(parent)
{
}

AdjustmentRunner::~AdjustmentRunner()
{
    if (m_worker) {
        m_worker->disconnect(this);
        m_worker->wait();
        delete m_worker;
    }
}

void AdjustmentRunner::setPage(const cv::Mat &page, cv::Size box)
{
    cancel();
    // Without a page no step follows to free them.
    if (page.empty())
        m_retired.clear();
    m_page = page;
    m_box = box;
}

void AdjustmentRunner::request(const ImageAdjustment &step)
{
    ++m_generation;
    m_waiting = step;
    m_hasWaiting = true;
    emit busyChanged(true);
    startNext();
}

void AdjustmentRunner::cancel()
{
    ++m_generation;
    m_hasWaiting = false;
}

void AdjustmentRunner::retire(cv::Mat mat)
{
    if (!mat.empty())
        m_retired.push_back(std::move(mat));
}

bool AdjustmentRunner::isBusy() const
{
    return m_worker || m_hasWaiting;
}

void AdjustmentRunner::startNext()
{
    if (m_worker)
        return;
    if (!m_hasWaiting || m_page.empty()) {
        m_hasWaiting = false;
        emit busyChanged(false);
        return;
    }
    m_hasWaiting = false;
    const ImageAdjustment step = m_waiting;
    const quint64 generation = m_generation;
    // The worker keeps its own reference to the page: a new page or a drop
    // on the GUI side leaves it valid.
    const cv::Mat page = m_page;
    const cv::Size box = m_box;
    auto outcome = std::make_shared<Outcome>();
    auto retired = std::make_shared<std::vector<cv::Mat>>(std::move(m_retired));
    m_retired.clear();
    m_worker = QThread::create([page, box, step, outcome, retired] {
        retired->clear();
        try {
            outcome->shown = previewAdjustment(page, box, step, outcome->full);
        } catch (const cv::Exception &e) {
            qWarning() << "adjustment" << e.what();
            outcome->failed = true;
        }
    });
    connect(m_worker, &QThread::finished, this, [this, step, generation, outcome] {
        m_worker->wait();
        delete m_worker;
        m_worker = nullptr;
        if (generation == m_generation && !outcome->failed)
            emit computed(step, outcome->full, outcome->shown);
        else
            retire(outcome->full);
        outcome->full.release();
        // The dialog was left: no step follows to free the dropped page.
        if (m_page.empty())
            m_retired.clear();
        startNext();
    });
    m_worker->start();
}
