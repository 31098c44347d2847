#ifndef ADJUSTMENTRUNNER_H
#define ADJUSTMENTRUNNER_H

#include "imageadjust.h"

#include <QObject>

#include <opencv2/core.hpp>

#include <memory>
#include <vector>

class QThread;

// Runs the adjustment dialog's steps on the whole page in a worker thread, one
// at a time. A step asked for while another is computing supersedes it: the
// older one stops at its next band and is dropped, and of several waiting
// steps only the newest runs.
class AdjustmentRunner : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool busy READ isBusy)

public:
    explicit AdjustmentRunner(QObject *parent = nullptr);
    // Stops the step being computed and waits for it.
    ~AdjustmentRunner() override;

    // The page the steps start from and the box their picture is shown in.
    // Drops every step not yet delivered; a running one stops.
    void setPage(const cv::Mat &page, cv::Size box);
    void request(const ImageAdjustment &step);
    // Drops every step not yet delivered; a running one stops unseen.
    void cancel();
    // Hands over a page or result the caller no longer needs: freeing one
    // takes a while, so a worker does it (the next step's, or one of its own
    // when there is no page).
    void retire(cv::Mat mat);
    // What was handed over and not yet freed, for a caller that frees it on
    // its own worker before taking more memory.
    std::vector<cv::Mat> takeRetired();
    // A step is computing or waiting, or memory is being freed.
    bool isBusy() const;

signals:
    // The newest step asked for: full is the page's result (what Save
    // writes), shown that result reduced into the box.
    void computed(const ImageAdjustment &step, const cv::Mat &full, const cv::Mat &shown);
    // True with every request, false once nothing is left to compute.
    void busyChanged(bool busy);
    // The newest step could not get its memory; it is dropped.
    void outOfMemory(const ImageAdjustment &step);

private:
    struct Job;
    void startNext();
    void stopRunning();

    cv::Mat m_page;
    cv::Size m_box;
    QThread *m_worker = nullptr;
    std::shared_ptr<Job> m_job;
    std::vector<cv::Mat> m_retired;
    bool m_hasWaiting = false;
    ImageAdjustment m_waiting;
    // Counts requests and drops; a result is delivered only when nothing
    // came after the request that made it.
    quint64 m_generation = 0;
};

#endif
