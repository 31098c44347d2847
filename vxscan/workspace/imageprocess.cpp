/*
 * Finds page regions in a scan by thresholding it, tracing contours and boxing them, then hands
 * out the regions as cropped copies or judges their size. Buffer routines first check the geometry
 * and turn the bytes into a matrix, from which a black and white mask is made. The boxes pass
 * through normalisedBox before their angles are used, since straightened and the size check choose
 * a side by comparing with 45 degrees. MatToByte ends the cropping paths by copying the rectangle
 * into new[] memory. Unless a caller passes its own geometry, that step also overwrites the scan
 * engine's page parameters.
 */
#include "imageprocess.h"

#include <QDebug>

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <vector>

namespace {

using Contours = std::vector<std::vector<cv::Point>>;

void traceBox(const cv::RotatedRect &box)
{
    std::cout << "angle: " << box.angle << ";maxRect.x: " << box.center.x << ";maxRect.y: " << box.center.y
              << ";height:" << box.size.height << ";width:" << box.size.width << std::endl;
}

// The largest minimum-area box; the first of equal ones stays.
bool largestBox(const Contours &contours, cv::RotatedRect &best)
{
    // Starting below zero lets a one-point contour, whose box has area 0, still count as found.
    // The result is therefore false only for an empty contour list, and callers must test for a
    // minimum area themselves.
    float bestArea = -1.0f;
    for (const auto &contour : contours) {
        const cv::RotatedRect box = normalisedBox(cv::minAreaRect(contour));
        const float area = box.size.width * box.size.height;
        if (area > bestArea) {
            bestArea = area;
            best = box;
        }
    }
    return bestArea >= 0.0f;
}

// Turns image so that box stands upright (a box past 45 degrees is taken
// on its other side) and gives the box's rectangle in the turned image,
// clipped to it.
cv::Rect straightened(const cv::Mat &image, const cv::RotatedRect &box, cv::Mat &turned)
{
    // An upright page 200 wide and 300 high arrives as angle -90, width 300, height 200. The sides
    // are swapped back to 200 x 300 and the angle becomes 0, so nothing is turned. A box at -80 is
    // turned by 10 degrees rather than by -80.
    float angle = box.angle;
    int width, height;
    if (std::fabs(angle) > 45.0f) {
        height = int(box.size.width);
        width = int(box.size.height);
        angle += 90.0f;
    } else {
        height = int(box.size.height);
        width = int(box.size.width);
    }
    // The turn below is made about the box's centre, which therefore stays where it is. That is
    // why the corner can be worked out from the unturned box.
    const int x = std::max(0, int(box.center.x - width / 2));
    const int y = std::max(0, int(box.center.y - height / 2));
    std::printf("x %d, y %d, width %d, height %d\n", x, y, width, height);

    std::printf("=>计算旋转 \n ");
    const cv::Mat turn = cv::getRotationMatrix2D(box.center, angle, 1.0);
    std::printf("=>仿射变换 \n ");
    // The turned image keeps the size of the input: corners that swing outside are lost, and bared
    // areas are filled with black.
    cv::warpAffine(image, turned, turn, image.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar::all(0));
    std::printf("仿射变换 \n ");

    return cv::Rect(x, y, width, height) & cv::Rect(0, 0, turned.cols, turned.rows);
}

bool bufferFits(unsigned char *src, int width, int height, int byteline, int bpp)
{
    // Any depth other than 24 and 8 counts as 1 bit, rounded up to whole bytes: 10 pixels need (10
    // + 7) / 8 = 2 bytes. Rows may be longer than needed, but not shorter. The buffer's total
    // length is not known here, so the caller answers for height x byteline bytes.
    const int rowBytes = bpp == 24 ? width * 3 : bpp == 8 ? width : (width + 7) / 8;
    return src && width > 0 && height > 0 && byteline >= rowBytes;
}

// A buffer of bpp 8 or 1 (a set bit black, a clear one white) as one grey
// channel, copied.
cv::Mat greyFromBuffer(unsigned char *src, int width, int height, int byteline, int bpp)
{
    // A matrix built on a foreign pointer does not own the pixels; the clone keeps the result
    // valid after the caller releases src.
    if (bpp == 8)
        return cv::Mat(height, width, CV_8UC1, src, size_t(byteline)).clone();
    cv::Mat grey(height, width, CV_8UC1);
    // The leftmost pixel sits in the highest bit of its byte: column 10 is read from byte 1 with
    // the mask 0x80 >> 2 = 0x20.
    for (int y = 0; y < height; ++y) {
        const unsigned char *row = src + size_t(byteline) * y;
        uchar *out = grey.ptr(y);
        for (int x = 0; x < width; ++x)
            out[x] = (row[x / 8] & (0x80 >> (x % 8))) ? 0 : 255;
    }
    return grey;
}

// The buffer as an 8-bit three-channel image (blue-green-red for 24 bits),
// copied. Empty when the geometry does not fit the buffer.
cv::Mat colourFromBuffer(unsigned char *src, int width, int height, int byteline, int bpp)
{
    if (!bufferFits(src, width, height, byteline, bpp))
        return cv::Mat();
    if (bpp == 24)
        return cv::Mat(height, width, CV_8UC3, src, size_t(byteline)).clone();
    cv::Mat colour;
    cv::cvtColor(greyFromBuffer(src, width, height, byteline, bpp), colour, cv::COLOR_GRAY2BGR);
    return colour;
}

// The darkest channel of image as one grey channel.
cv::Mat lowestGrey(const cv::Mat &image)
{
    // togray does not allocate its target, so the matrix must have its size and type beforehand.
    // The three channels come out equal, so the conversion to grey afterwards keeps their value.
    cv::Mat lowest(image.size(), CV_8UC3);
    togray(image, lowest);
    cv::Mat grey;
    cv::cvtColor(lowest, grey, cv::COLOR_BGR2GRAY);
    return grey;
}

} // namespace

cv::RotatedRect normalisedBox(cv::RotatedRect box)
{
    // A quarter turn is the same box with its sides swapped; an upright box
    // (OpenCV 4.5 and later: 90) ends at -90, its width on the vertical side.
    while (box.angle >= 0.0f) {
        // Each quarter turn must swap the sides, or the box would describe another rectangle: 400
        // x 100 at 30 degrees becomes 100 x 400 at -60. An angle of 0 also goes round once and
        // ends at -90.
        box.angle -= 90.0f;
        std::swap(box.size.width, box.size.height);
    }
    while (box.angle < -90.0f) {
        box.angle += 90.0f;
        std::swap(box.size.width, box.size.height);
    }
    return box;
}

cv::Mat darkPartsMask(const cv::Mat &image)
{
    // Taking the lowest channel makes strong colours count as dark: pure red has a lowest channel
    // of 0, so it turns black in the mask. The threshold keeps 128 itself on the black side; white
    // starts at 129.
    cv::Mat mask = lowestGrey(image);
    cv::threshold(mask, mask, 128, 255, cv::THRESH_BINARY);
    return mask;
}

void togray(cv::Mat mat_CV_8UC3, cv::Mat &mat_dst)
{
    qDebug() << "togray1";
    // A mismatch throws cv::Exception instead of returning an error. The target may share its
    // pixels with the source, because the three channels are read before they are overwritten.
    CV_Assert(mat_CV_8UC3.type() == CV_8UC3 && mat_dst.type() == CV_8UC3 && mat_dst.size() == mat_CV_8UC3.size());
    for (int y = 0; y < mat_CV_8UC3.rows; ++y) {
        const cv::Vec3b *in = mat_CV_8UC3.ptr<cv::Vec3b>(y);
        cv::Vec3b *out = mat_dst.ptr<cv::Vec3b>(y);
        for (int x = 0; x < mat_CV_8UC3.cols; ++x) {
            const uchar low = std::min({in[x][0], in[x][1], in[x][2]});
            out[x] = cv::Vec3b(low, low, low);
        }
    }
}

void MatToByte(cv::Mat srcImg, unsigned char **pdst, cv::Rect rect, SANE_Parameters *geometry)
{
    qDebug() << "mattobyte1";
    // The rectangle has to lie wholly inside the matrix, as nothing is clipped here; straightened
    // and FindROI_2 clip theirs beforehand. An empty rectangle at the origin passes and yields a
    // buffer of zero bytes.
    CV_Assert(srcImg.depth() == CV_8U && (rect & cv::Rect(0, 0, srcImg.cols, srcImg.rows)) == rect);
    const int channels = srcImg.channels();
    const size_t rowBytes = size_t(rect.width) * channels;
    if (geometry) {
        geometry->lines = rect.height;
        geometry->pixels_per_line = rect.width;
        geometry->bytes_per_line = int(rowBytes);
    }
    auto *buffer = new unsigned char[rowBytes * rect.height];
    // Copying row by row drops the stride of the matrix, which may be a view or padded. The result
    // is packed tightly: 101 colour pixels take 303 bytes, with no alignment.
    for (int y = 0; y < rect.height; ++y)
        std::memcpy(buffer + rowBytes * y, srcImg.ptr(rect.y + y) + size_t(rect.x) * channels, rowBytes);
    *pdst = buffer;
}

int FindROI_1(cv::Mat srcImg, cv::Mat &srcImg1, unsigned char **pdst, cv::Rect &rec, SANE_Parameters *geometry)
{
    // The black parts are wanted; the caller's mask stays as it was.
    cv::Mat inverted;
    // findContours traces white regions on black, so the dark parts have to be made white first.
    // Working on a separate matrix matters because autoCropDeskew gives the same mask to FindROI_2
    // if this search fails.
    cv::bitwise_not(srcImg1, inverted);
    std::printf("bitwise_not end ");
    Contours contours;
    cv::findContours(inverted, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
    std::printf("contours.size() %d \n", int(contours.size()));

    cv::RotatedRect box;
    if (!largestBox(contours, box))
        return -1;
    traceBox(box);
    // Anything below 1000 pixels is taken for a speck. The failure returns leave pdst, rec and
    // geometry untouched, so another search can follow.
    if (box.size.width * box.size.height < 1000.0f)
        return -1;

    cv::Mat turned;
    const cv::Rect crop = straightened(srcImg, box, turned);
    if (crop.empty())
        return -1;
    MatToByte(turned, pdst, crop, geometry);
    rec = crop;
    return 0;
}

int FindROI_2(cv::Mat srcImg, cv::Mat &binImg, unsigned char **pdst, cv::Rect &rec, SANE_Parameters *geometry)
{
    Contours contours;
    std::vector<cv::Vec4i> hierarchy;
    // The mask is not inverted here, so light regions are traced. The tree mode also lists nested
    // contours, which finds a light area enclosed by a dark one.
    cv::findContours(binImg, contours, hierarchy, cv::RETR_TREE, cv::CHAIN_APPROX_SIMPLE);
    std::cout << contours.size() << std::endl;

    const int minw = int(binImg.cols * 0.5);
    const int minh = int(binImg.rows * 0.5);
    bool found = false;
    cv::Rect crop;
    // A later match replaces an earlier one, so the order of the contours decides, not their area.
    for (const auto &contour : contours) {
        const cv::RotatedRect box = normalisedBox(cv::minAreaRect(contour));
        if (box.size.width > minw && box.size.height > minh && box.size.width < binImg.cols - 5) {
            std::printf("current angle : %f\n", std::fabs(box.angle));
            // The crop is the upright rectangle around the contour; the box's angle is only
            // printed and the picture is not turned.
            crop = cv::boundingRect(contour);
            found = true;
        }
    }
    if (!found)
        return -1;

    cv::Mat part;
    if (crop.width > 0 && crop.height > 0)
        part = srcImg(crop & cv::Rect(0, 0, srcImg.cols, srcImg.rows));
    // rec is given in the coordinates of the cropped part, so it starts at 0, 0 and does not tell
    // where the part lay in srcImg.
    const cv::Rect whole(0, 0, part.cols, part.rows);
    MatToByte(part, pdst, whole, geometry);
    rec = whole;
    return 0;
}

int autoCut(cv::Mat &src, cv::Mat &dst, int type)
{
    qDebug() << "autocut_gray1";
    if (type == CV_8UC3)
        cv::cvtColor(src, dst, cv::COLOR_RGB2GRAY);
    else
        dst = src;
    cv::threshold(dst, dst, 80, 200, cv::THRESH_BINARY);

    Contours contours;
    cv::findContours(dst, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
    cv::Rect best;
    for (const auto &contour : contours) {
        const cv::Rect r = cv::boundingRect(contour);
        if (r.area() > best.area())
            best = r;
    }
    // best starts out empty, so this also catches a picture without contours. A region needs at
    // least 1000 pixels in its upright rectangle.
    if (best.area() <= 999)
        return -1;
    // This is a window on the pixels of src, not a copy: writing to one changes the other.
    dst = src(best);
    return 0;
}

int autoCropDeskew(unsigned char *src, unsigned char **pdst, int width, int height, int byteline, int bpp,
                   SANE_Parameters *geometry)
{
    const cv::Mat image = colourFromBuffer(src, width, height, byteline, bpp);
    if (image.empty())
        return -1;
    cv::Mat mask = darkPartsMask(image);
    std::printf("to gray end\n");
    std::printf("threshold end\n");
    cv::Rect rec;
    // The second search runs only when the first has failed, so at most one of them allocates a
    // buffer. rec is dropped; the caller learns the size from geometry.
    if (FindROI_1(image, mask, pdst, rec, geometry) == -1 && FindROI_2(image, mask, pdst, rec, geometry) == -1)
        return -1;
    std::printf("111111111111111111111\n");
    return 0;
}

int multiImageCrop(unsigned char *src, unsigned char ***pdst, int width, int height, int byteline, int bpp,
                   std::vector<cv::Rect> &regions, SANE_Parameters *geometry)
{
    qDebug() << "mtimgcrop1";
    const cv::Mat image = colourFromBuffer(src, width, height, byteline, bpp);
    if (image.empty())
        return -1;
    cv::Mat mask = lowestGrey(image);
    // Inverting before the threshold shifts the limit: a lowest channel of 126 becomes 129 and
    // counts as dark, while 127 becomes 128 and does not. darkPartsMask still counts 128 as dark.
    cv::bitwise_not(mask, mask);
    cv::threshold(mask, mask, 128, 255, cv::THRESH_BINARY);
    Contours contours;
    cv::findContours(mask, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
    std::printf("contours.size() %d\n", int(contours.size()));

    std::vector<cv::RotatedRect> boxes;
    for (const auto &contour : contours) {
        const cv::RotatedRect box = normalisedBox(cv::minAreaRect(contour));
        if (box.size.width * box.size.height >= 1000.0f)
            boxes.push_back(box);
    }
    if (boxes.empty()) {
        std::printf("\n 0 个区域");
        return -1;
    }

    auto *buffers = new unsigned char *[boxes.size()];
    std::vector<cv::Rect> crops;
    // Each region is turned in its own copy of the whole page, so the rectangles do not share one
    // coordinate system. An empty crop still takes its slot, which keeps buffers and regions
    // paired by index.
    for (size_t i = 0; i < boxes.size(); ++i) {
        traceBox(boxes[i]);
        cv::Mat turned;
        const cv::Rect crop = straightened(image, boxes[i], turned);
        MatToByte(turned, &buffers[i], crop, geometry);
        crops.push_back(crop);
    }
    *pdst = buffers;
    regions = crops;
    return 0;
}

int autoLengthDetection(unsigned char *src, int width, int height, int byteline, int bpp, int length_detection,
                        int width_detection)
{
    // A buffer that does not hold the page has no region to speak of.
    if (!bufferFits(src, width, height, byteline, bpp))
        return 0;
    // The mask comes from ordinary grey here, not from the lowest channel. The 24-bit matrix can
    // sit directly on the caller's buffer because the conversion only reads it and writes to mask.
    cv::Mat mask;
    if (bpp == 24)
        cv::cvtColor(cv::Mat(height, width, CV_8UC3, src, size_t(byteline)), mask, cv::COLOR_BGR2GRAY);
    else
        mask = greyFromBuffer(src, width, height, byteline, bpp);
    cv::threshold(mask, mask, 128, 255, cv::THRESH_BINARY);
    cv::bitwise_not(mask, mask);
    Contours contours;
    cv::findContours(mask, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);

    cv::RotatedRect box;
    if (!largestBox(contours, box))
        return 0;
    // Past 45 degrees the box's width is its vertical side, so the swap makes w the horizontal and
    // h the vertical extent before they are compared with the expected sizes.
    int w = int(box.size.width), h = int(box.size.height);
    if (std::fabs(box.angle) > 45.0f)
        std::swap(w, h);
    if (w * h <= 1000)
        return 0;
    // For an expected length of 1000 this accepts heights from 910, as 910 x 1.1 is 1001, up to
    // 1100. Both directions have to fit.
    const bool heightFits = h * 1.1f >= length_detection && h <= length_detection * 1.1f;
    const bool widthFits = w * 1.1f >= width_detection && w <= width_detection * 1.1f;
    if (heightFits && widthFits)
        return 0;
    qDebug().nospace() << "[ERROR] error area, w " << w << ", h " << h;
    return -1;
}

void SaveImageFileAsPnm(const char *filename, int width, int height, int bpp, unsigned char *data, int totalsize)
{
    qDebug() << "savepnm1";
    std::cout << "width:" << width << ";height: " << height << ";bpp:" << bpp << ";totalsize:" << totalsize
              << std::endl;
    FILE *file = std::fopen(filename, "wb");
    if (!file)
        return;
    const char *format = bpp == 1 ? "P4\n%d %d\n" : bpp == 8 ? "P5\n%d %d\n255\n" : bpp == 24 ? "P6\n%d %d\n255\n"
                                                                                          : nullptr;
    if (format) {
        std::fprintf(file, format, width, height);
        // A 1-bit row of 100 pixels counts as (100 + 31) / 32 * 4 = 16 bytes. The data is written
        // exactly as it lies in memory, so a nonzero totalsize must not exceed the buffer.
        const size_t size = totalsize ? size_t(totalsize) : size_t(height) * ((size_t(width) * bpp + 31) / 32 * 4);
        std::fwrite(data, 1, size, file);
    }
    std::fclose(file);
}
