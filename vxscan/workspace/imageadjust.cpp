#include "imageadjust.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace {

BandObserver bandObserver;

// Work of one core per band, in pixels times the samples each takes (about
// 40 ms on this machine for any step): a stop is heard within a band's time.
constexpr double kBandWorkPerCore = 6.0e6;
// Tiles per core in a band: a core that another program slows down holds
// back only a small part of the band.
constexpr int kTilesPerCore = 4;

double samplesPerPixel(const ImageAdjustment &step)
{
    switch (step.kind) {
    case ImageAdjustment::Sharpen:
        return 3.0;
    case ImageAdjustment::Blur:
        return 8.0;
    case ImageAdjustment::Bilateral:
        return 16.0 + 0.8 * step.value * step.value;
    default:
        return 1.0;
    }
}

cv::Mat gammaTable(float fGamma)
{
    cv::Mat table(1, 256, CV_8UC1);
    for (int i = 0; i < 256; ++i)
        table.at<uchar>(i) = cv::saturate_cast<uchar>(std::pow(i / 255.0f, fGamma) * 255.0f);
    return table;
}

// One tile: in is a part of the source, so the filters read the pixels
// around it as they would in one pass (OpenCV looks past a part's edge into
// its parent unless told BORDER_ISOLATED), and reflect only at the page's
// own edges.
void applyTile(const cv::Mat &in, cv::Mat out, const ImageAdjustment &step, const cv::Mat &table)
{
    switch (step.kind) {
    case ImageAdjustment::BrightnessContrast:
        in.convertTo(out, -1, (step.value2 + 100) / 100.0f, step.value);
        break;
    case ImageAdjustment::Gamma:
        cv::LUT(in, table, out);
        break;
    case ImageAdjustment::Sharpen: {
        const cv::Mat kernel = (cv::Mat_<float>(3, 3) << 0, -1, 0, -1, 5 + 0.2f * step.value, -1, 0, -1, 0);
        cv::filter2D(in, out, in.depth(), kernel, cv::Point(-1, -1), 0, cv::BORDER_REFLECT_101);
        break;
    }
    case ImageAdjustment::Blur: {
        const int side = std::abs(step.value);
        cv::blur(in, out, cv::Size(side, side), cv::Point(-1, -1), cv::BORDER_REFLECT_101);
        break;
    }
    case ImageAdjustment::Bilateral:
        cv::bilateralFilter(in, out, step.value, 2.0 * step.value, step.value / 2, cv::BORDER_REFLECT_101);
        break;
    case ImageAdjustment::None:
        in.copyTo(out);
        break;
    }
}

cv::Mat resized(const cv::Mat &src, cv::Size size)
{
    if (src.size() == size)
        return src;
    cv::Mat dst;
    cv::resize(src, dst, size, 0, 0, cv::INTER_AREA);
    return dst;
}

} // namespace

cv::Mat applyAdjustment(const cv::Mat &src, const ImageAdjustment &step, const StopCheck &stopped, int bandRows)
{
    CV_Assert(!src.empty() && src.depth() == CV_8U);
    const int cores = std::max(1, cv::getNumThreads());
    if (bandRows <= 0)
        bandRows = int(cores * kBandWorkPerCore / samplesPerPixel(step) / src.cols);
    // Tiles of at least two rows and columns: OpenCV places an even box
    // filter's window differently on a part one pixel high at the top.
    bandRows = std::clamp(bandRows, std::min(2, src.rows), src.rows);
    const cv::Mat table = step.kind == ImageAdjustment::Gamma ? gammaTable(step.gamma) : cv::Mat();
    cv::Mat dst(src.size(), src.type());
    for (int y = 0, band = 0; y < src.rows; y += bandRows, ++band) {
        if (bandObserver)
            bandObserver(step, band, stopped);
        if (stopped && stopped())
            return cv::Mat();
        const int rows = std::min(src.rows, y + bandRows) - y;
        const int tiles = cores * kTilesPerCore;
        const int across = std::clamp(rows / 2, 1, tiles);
        const int along = std::clamp((tiles + across - 1) / across, 1, std::max(1, src.cols / 2));
        // Each tile runs on one core (OpenCV runs nested loops serially).
        cv::parallel_for_(cv::Range(0, across * along), [&](const cv::Range &range) {
            for (int i = range.start; i < range.end; ++i) {
                const int r = i / along, c = i % along;
                const cv::Range part(y + rows * r / across, y + rows * (r + 1) / across);
                const cv::Range width(src.cols * c / along, src.cols * (c + 1) / along);
                applyTile(src(part, width), dst(part, width), step, table);
            }
        }, across * along);
    }
    return dst;
}

cv::Mat reducePage(const cv::Mat &page, cv::Size box)
{
    const double scale = std::min({1.0, double(box.width) / page.cols, double(box.height) / page.rows});
    if (scale >= 1.0)
        return page;
    return resized(page, cv::Size(std::max(1, int(page.cols * scale)), std::max(1, int(page.rows * scale))));
}

cv::Mat previewAdjustment(const cv::Mat &page, cv::Size box, const ImageAdjustment &step, cv::Mat &full,
                          const StopCheck &stopped)
{
    full = applyAdjustment(page, step, stopped);
    if (full.empty())
        return cv::Mat();
    return reducePage(full, box);
}

void setBandObserver(BandObserver observer)
{
    bandObserver = std::move(observer);
}
