#ifndef IMAGEADJUST_H
#define IMAGEADJUST_H

#include <opencv2/core.hpp>

// One tone or filter step of the adjustment dialog.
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

// The page reduced to fit into box (never enlarged): the picture the dialog
// shows. The page itself when it fits.
cv::Mat reducePage(const cv::Mat &page, cv::Size box);

// What the dialog shows for step: the page's result (returned in full, what
// Save writes) reduced into box. Tone steps are not linear, so they too run
// on the whole page: reduced first, a thin rule can fade where the page keeps
// it.
cv::Mat previewAdjustment(const cv::Mat &page, cv::Size box, const ImageAdjustment &step, cv::Mat &full);

#endif
