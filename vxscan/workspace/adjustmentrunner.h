#ifndef ADJUSTMENTRUNNER_H
#define ADJUSTMENTRUNNER_H

#include "imageadjust.h"

#include <QObject>

#include <opencv2/core.hpp>

#include <vector>

class QThread;

// Runs the adjustment dialog's steps on the whole page in a worker thread, one
// at a time. A step asked for while another is computing supersedes it: the
// older result is dropped, and of several waiting steps only the newest runs.
class AdjustmentRunner : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool busy READ isBusy)

public:
    explicit AdjustmentRunner(QObject *parent = nullptr);
    // Waits for the step being computed.
    ~AdjustmentRunner() override;

    // The page the steps start from and the box their picture is shown in.
    // Drops every step not yet delivered.
    void setPage(const cv::Mat &page, cv::Size box);
    void request(const ImageAdjustment &step);
    // Drops every step not yet delivered; a running one ends unseen.
    void cancel();
    // Hands over a result the caller no longer needs: freeing a large page
    // takes a while, so the next step's worker does it.
    void retire(cv::Mat mat);
    // A step is computing or waiting.
    bool isBusy() const;

signals:
    // The newest step asked for: full is the page's result (what Save
    // writes), shown that result reduced into the box.
    void computed(const ImageAdjustment &step, const cv::Mat &full, const cv::Mat &shown);
    // True with every request, false once nothing is left to compute.
    void busyChanged(bool busy);

private:
    void startNext();

    cv::Mat m_page;
    cv::Size m_box;
    QThread *m_worker = nullptr;
    std::vector<cv::Mat> m_retired;
    bool m_hasWaiting = false;
    ImageAdjustment m_waiting;
    // Counts requests and drops; a result is delivered only when nothing
    // came after the request that made it.
    quint64 m_generation = 0;
};

#endif
