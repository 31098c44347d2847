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

#endif
