#ifndef IMAGEADJUST_H
#define IMAGEADJUST_H

#include <opencv2/core.hpp>

#include <functional>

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

// Asked before each tile of a step, on any core: true ends the step
// unfinished.
using StopCheck = std::function<bool()>;

// A new matrix; src is never changed. Computed in tiles of whole rows on
// every core, with a stop check before each; every tile reads the rows
// around it, so the result is the same as one pass over the whole page.
// Empty when stopped. tileRows 0 sizes the tiles by the step's cost; tiles
// have at least two rows. Raises cv::Exception on an empty source or one
// that is not 8 bits per channel.
cv::Mat applyAdjustment(const cv::Mat &src, const ImageAdjustment &step, const StopCheck &stopped = {},
                        int tileRows = 0);

// A failed allocation, as OpenCV reports it.
bool isOutOfMemory(const cv::Exception &e);

// The page reduced to fit into box (never enlarged): the picture the dialog
// shows. The page itself when it fits.
cv::Mat reducePage(const cv::Mat &page, cv::Size box);

// What the dialog shows for step: the page's result (returned in full, what
// Save writes) reduced into box. Tone steps are not linear, so they too run
// on the whole page: reduced first, a thin rule can fade where the page keeps
// it. Empty when stopped.
cv::Mat previewAdjustment(const cv::Mat &page, cv::Size box, const ImageAdjustment &step, cv::Mat &full,
                          const StopCheck &stopped = {});

// Called before each tile's stop check, on the core that computes it; the
// first tile of a step is computed before any other starts. Lets a test hold
// a step part-way. Set only while no step computes.
using TileObserver = std::function<void(const ImageAdjustment &step, int tile, const StopCheck &stopped)>;
void setTileObserver(TileObserver observer);

#endif
