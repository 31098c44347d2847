#ifndef IMAGEADJUST_H
#define IMAGEADJUST_H

#include <opencv2/core.hpp>

// One tone or filter step of the adjustment dialog. The dialog runs it on a
// reduced picture while the user moves a slider and on the page itself when
// the result is saved, so both come from the same code.
struct ImageAdjustment
{
    enum Kind {
        None,               // the source unchanged
        BrightnessContrast, // value = brightness -100..100, value2 = contrast -100..100
        Gamma,              // gamma = 0.1..2.0
        Sharpen,            // value = 1..5
        Blur,               // value = -1..-5
        Bilateral,          // value = 1..20
    };
    Kind kind = None;
    int value = 0;
    int value2 = 0;
    float gamma = 1.0f;
};

// A new matrix; src is never changed. Raises cv::Exception on an empty
// source or one that is not 8 bits per channel.
cv::Mat applyAdjustment(const cv::Mat &src, const ImageAdjustment &step);

// The page reduced to fit into box (never enlarged): the picture a slider
// works on. The page itself when it fits.
cv::Mat reducePage(const cv::Mat &page, cv::Size box);

// What the dialog shows for step: the page's result as reducePage would
// reduce it, given reduced = reducePage(page, ...). Sharpen and blur have
// small filters, cheap on the whole page, so they run there; their result
// comes back in full (else full is released) and the picture is exactly the
// reduction of what Save writes. Noise removal is too slow on the whole page:
// it runs on reduced with its radius and space sigma shrunk by the
// reduction, as they are measured in page pixels. The tone steps act pixel by
// pixel and run on reduced.
cv::Mat previewAdjustment(const cv::Mat &page, const cv::Mat &reduced, const ImageAdjustment &step, cv::Mat &full);

#endif
