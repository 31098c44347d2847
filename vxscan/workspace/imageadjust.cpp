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

cv::Mat previewAdjustment(const cv::Mat &page, cv::Size box, const ImageAdjustment &step, cv::Mat &full)
{
    full = applyAdjustment(page, step);
    return reducePage(full, box);
}
