#ifndef IMAGEPROCESS_H
#define IMAGEPROCESS_H

#include "scanstate.h"

#include <opencv2/core.hpp>

#include <vector>

// Routines on OpenCV matrices and raw page buffers. The int routines return 0
// on success and -1 on failure. Buffers handed out through pdst are allocated
// with new[]; the caller releases them with delete[].
//
// Where a routine takes `geometry`, the size of the buffer it makes is stored
// there (lines, pixels_per_line, bytes_per_line). By default that is the scan
// engine's page parameters; a caller outside the page hand-off (the GUI)
// passes its own struct or nullptr and reads the size from the rectangle.

// Writes the lowest channel of each pixel to all three channels of mat_dst,
// an existing three-channel matrix of the same size.
void togray(cv::Mat mat_CV_8UC3, cv::Mat &mat_dst);

// The mask the region search takes for a three-channel page: the darkest
// channel of each pixel as grey, thresholded at 128, so dark parts are black.
cv::Mat darkPartsMask(const cv::Mat &image);

// Copies rect (inside srcImg) into a new buffer of rect.height rows of
// rect.width x channels bytes.
void MatToByte(cv::Mat srcImg, unsigned char **pdst, cv::Rect rect, SANE_Parameters *geometry = &params);

// Straightens and crops the largest black region of the one-channel mask
// srcImg1 out of srcImg. rec receives the crop in the turned image.
int FindROI_1(cv::Mat srcImg, cv::Mat &srcImg1, unsigned char **pdst, cv::Rect &rec,
              SANE_Parameters *geometry = &params);

// Crops srcImg to the last large white region of the one-channel mask binImg.
int FindROI_2(cv::Mat srcImg, cv::Mat &binImg, unsigned char **pdst, cv::Rect &rec,
              SANE_Parameters *geometry = &params);

// Crops src to its largest bright region; type 16 (CV_8UC3) for colour.
int autoCut(cv::Mat &src, cv::Mat &dst, int type);

// Straightens and crops the page in the buffer (bpp 24 blue-green-red, 8
// grey, else 1 bit with set bits black, byteline bytes a row) to its largest
// dark region, or failing that crops it to its last large light one. The
// crop is three-channel; its size goes to geometry.
int autoCropDeskew(unsigned char *src, unsigned char **pdst, int width, int height, int byteline, int bpp,
                   SANE_Parameters *geometry = &params);

// Straightens and crops every dark region of at least 1000 pixels of the
// page in the buffer (read as by autoCropDeskew). pdst receives an array of
// one three-channel buffer per region, regions their rectangles in their
// turned images, in the same order; its size is the number of buffers.
// geometry describes the last one. On failure nothing is handed over.
int multiImageCrop(unsigned char *src, unsigned char ***pdst, int width, int height, int byteline, int bpp,
                   std::vector<cv::Rect> &regions, SANE_Parameters *geometry = &params);

// 0 when the largest region is within 10 % of the expected size (or there is
// no region to speak of), -1 otherwise.
int autoLengthDetection(unsigned char *src, int width, int height, int byteline, int bpp, int length_detection,
                        int width_detection);

// Writes a P4, P5 or P6 file for bpp 1, 8 or 24. totalsize 0 means height
// rows of 32-bit aligned width x bpp bits.
void SaveImageFileAsPnm(const char *filename, int width, int height, int bpp, unsigned char *data, int totalsize);

// A minAreaRect box with its angle in [-90, 0): the range the routines above
// reason in (OpenCV 4.5 and later report (0, 90]). An upright box is -90,
// its width the vertical side.
cv::RotatedRect normalisedBox(cv::RotatedRect box);

#endif
