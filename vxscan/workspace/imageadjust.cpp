#include "imageadjust.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

TileObserver tileObserver;

// Work of one tile, in pixels times the samples each takes: about 40 ms of
// one core for any step, so a stop is heard that soon.
constexpr double kTileWork = 6.0e6;
// Tiles per core at least: a core that another program slows down holds
// back only a small part of the page.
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

// One tile: in is a row range of the source, so the filters read the rows
// around it as they would in one pass (OpenCV looks past a part's edge into
// its parent unless told BORDER_ISOLATED), and reflect only at the page's
// own edges. Tiles span the whole width: a filter takes the pixels at a
// row's end on another code path, whose rounding may differ.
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

cv::Mat applyAdjustment(const cv::Mat &src, const ImageAdjustment &step, const StopCheck &stopped, int tileRows)
{
    CV_Assert(!src.empty() && src.depth() == CV_8U);
    if (tileRows <= 0) {
        const int cores = std::max(1, cv::getNumThreads());
        tileRows = std::min(int(kTileWork / samplesPerPixel(step) / src.cols),
                            (src.rows + cores * kTilesPerCore - 1) / (cores * kTilesPerCore));
    }
    // At least two rows: OpenCV places an even box filter's window
    // differently on a first tile one row high.
    tileRows = std::clamp(tileRows, std::min(2, src.rows), src.rows);
    const int tiles = (src.rows + tileRows - 1) / tileRows;
    const cv::Mat table = step.kind == ImageAdjustment::Gamma ? gammaTable(step.gamma) : cv::Mat();
    cv::Mat dst(src.size(), src.type());
    std::atomic<bool> stop{false};
    const auto tile = [&](int i) {
        if (stop)
            return;
        if (tileObserver)
            tileObserver(step, i, stopped);
        if (stopped && stopped()) {
            stop = true;
            return;
        }
        const cv::Range rows(i * tileRows, std::min(src.rows, (i + 1) * tileRows));
        applyTile(src.rowRange(rows), dst.rowRange(rows), step, table);
    };
    // The first tile alone, then the others on every core, each tile on one
    // (OpenCV runs nested loops serially), taken as cores come free.
    tile(0);
    if (tiles > 1)
        cv::parallel_for_(
            cv::Range(1, tiles),
            [&](const cv::Range &range) {
                for (int i = range.start; i < range.end; ++i)
                    tile(i);
            },
            tiles - 1);
    if (stop)
        return cv::Mat();
    return dst;
}

bool isOutOfMemory(const cv::Exception &e)
{
    // A failure inside a parallel loop comes back as a general error with
    // the original text.
    return e.code == cv::Error::StsNoMem || e.msg.find("bad_alloc") != std::string::npos
        || e.msg.find("Failed to allocate") != std::string::npos;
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

void setTileObserver(TileObserver observer)
{
    tileObserver = std::move(observer);
}
