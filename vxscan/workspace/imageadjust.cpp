#include "imageadjust.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace {

cv::Mat brightnessContrast(const cv::Mat &src, int brightValue, int contrastValue)
{
    const float alpha = (contrastValue + 100) / 100.0f;
    cv::Mat dst;
    src.convertTo(dst, -1, alpha, brightValue);
    return dst;
}

cv::Mat gammaCorrected(const cv::Mat &src, float fGamma)
{
    cv::Mat table(1, 256, CV_8UC1);
    for (int i = 0; i < 256; ++i)
        table.at<uchar>(i) = cv::saturate_cast<uchar>(std::pow(i / 255.0f, fGamma) * 255.0f);
    cv::Mat dst;
    cv::LUT(src, table, dst);
    return dst;
}

cv::Mat sharpened(const cv::Mat &src, int ken)
{
    const cv::Mat kernel = (cv::Mat_<float>(3, 3) << 0, -1, 0, -1, 5 + 0.2f * ken, -1, 0, -1, 0);
    cv::Mat dst;
    cv::filter2D(src, dst, src.depth(), kernel, cv::Point(-1, -1), 0, cv::BORDER_REFLECT_101);
    return dst;
}

cv::Mat blurred(const cv::Mat &src, int s)
{
    const int side = std::abs(s);
    cv::Mat dst;
    cv::blur(src, dst, cv::Size(side, side), cv::Point(-1, -1), cv::BORDER_REFLECT_101);
    return dst;
}

cv::Mat smoothed(const cv::Mat &src, int s)
{
    cv::Mat dst;
    cv::bilateralFilter(src, dst, s, 2.0 * s, s / 2, cv::BORDER_REFLECT_101);
    return dst;
}

// Spread along one axis (variance, in pixels squared) of the space weights
// OpenCV's bilateral filter uses: a Gaussian of sigma on the disc of radius.
double spaceSpread(int radius, double sigma)
{
    double weights = 0.0;
    double moment = 0.0;
    for (int i = -radius; i <= radius; ++i)
        for (int j = -radius; j <= radius; ++j) {
            if (i * i + j * j > radius * radius)
                continue;
            const double w = std::exp(-(i * i + j * j) / (2 * sigma * sigma));
            weights += w;
            moment += w * i * i;
        }
    return moment / weights;
}

// The noise step on a picture reduced by scale from the page it is set for.
// On the page the space weights have radius max(1, s / 2) and sigma
// max(1, s / 2) (OpenCV raises both to 1). Here they spread over the same
// part of the page: the same spread, shrunk by scale^2, on a disc shrunk by
// scale (rounded up, so that the disc can hold that spread). The colour sigma
// is a tone distance and stays.
cv::Mat smoothedReduced(const cv::Mat &src, int s, double scale)
{
    const int pageRadius = std::max(1, s / 2);
    const double target = spaceSpread(pageRadius, pageRadius) * scale * scale;
    const int radius = std::max(1, int(std::ceil(pageRadius * scale)));
    // The spread grows with sigma; halve the interval until it is matched.
    double low = 1e-3;
    double high = 4.0 * radius;
    for (int i = 0; i < 40; ++i) {
        const double mid = (low + high) / 2;
        (spaceSpread(radius, mid) < target ? low : high) = mid;
    }
    cv::Mat dst;
    cv::bilateralFilter(src, dst, 2 * radius + 1, 2.0 * s, (low + high) / 2, cv::BORDER_REFLECT_101);
    return dst;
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

cv::Mat applyAdjustment(const cv::Mat &src, const ImageAdjustment &step)
{
    CV_Assert(!src.empty() && src.depth() == CV_8U);
    switch (step.kind) {
    case ImageAdjustment::BrightnessContrast:
        return brightnessContrast(src, step.value, step.value2);
    case ImageAdjustment::Gamma:
        return gammaCorrected(src, step.gamma);
    case ImageAdjustment::Sharpen:
        return sharpened(src, step.value);
    case ImageAdjustment::Blur:
        return blurred(src, step.value);
    case ImageAdjustment::Bilateral:
        return smoothed(src, step.value);
    case ImageAdjustment::None:
        break;
    }
    return src.clone();
}

cv::Mat reducePage(const cv::Mat &page, cv::Size box)
{
    const double scale = std::min({1.0, double(box.width) / page.cols, double(box.height) / page.rows});
    if (scale >= 1.0)
        return page;
    return resized(page, cv::Size(std::max(1, int(page.cols * scale)), std::max(1, int(page.rows * scale))));
}

cv::Mat previewAdjustment(const cv::Mat &page, const cv::Mat &reduced, const ImageAdjustment &step, cv::Mat &full)
{
    full.release();
    switch (step.kind) {
    case ImageAdjustment::Sharpen:
    case ImageAdjustment::Blur:
    {
        full = applyAdjustment(page, step);
        const cv::Mat shown = resized(full, reduced.size());
        return shown.data == full.data ? shown.clone() : shown;
    }
    case ImageAdjustment::Bilateral:
        if (reduced.size() != page.size()) {
            CV_Assert(!reduced.empty() && reduced.depth() == CV_8U);
            const double scale = (double(reduced.cols) / page.cols + double(reduced.rows) / page.rows) / 2;
            return smoothedReduced(reduced, step.value, scale);
        }
        break;
    default:
        break;
    }
    return applyAdjustment(reduced, step);
}
