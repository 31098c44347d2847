#ifndef PAGELIKE_H
#define PAGELIKE_H

// Synthetic pages for the image tests.
#include <opencv2/imgproc.hpp>

#include <string>
#include <vector>

// A colour page with the detail of a 300-dpi scan: 2-pixel text strokes on
// grainy paper, and a grainy photo with stripes a few dozen pixels wide.
inline cv::Mat pageLike(int width, int height)
{
    cv::RNG rng(13);
    cv::Mat page(height, width, CV_8UC3, cv::Scalar(235, 240, 245));
    const int textEnd = height / 2;
    for (int y = 40; y < textEnd; y += 30)
        for (int x = 20; x < width - 40; x += 18)
            cv::putText(page, std::string(1, char('a' + rng.uniform(0, 26))), cv::Point(x, y),
                        cv::FONT_HERSHEY_SIMPLEX, 0.8, cv::Scalar(30, 25, 20), 2, cv::LINE_AA);

    cv::Mat photo(height - textEnd - 20, width - 40, CV_8UC3);
    for (int y = 0; y < photo.rows; ++y)
        for (int x = 0; x < photo.cols; ++x) {
            const double stripe = 30 * std::sin(x * 2 * CV_PI / 60 + y * 2 * CV_PI / 90);
            photo.at<cv::Vec3b>(y, x) = cv::Vec3b(cv::saturate_cast<uchar>(70 + 100 * x / photo.cols + stripe),
                                                  cv::saturate_cast<uchar>(90 + 80 * y / photo.rows + stripe),
                                                  cv::saturate_cast<uchar>(150 - stripe));
        }
    photo.copyTo(page(cv::Rect(20, textEnd, photo.cols, photo.rows)));

    cv::Mat grain(page.size(), CV_16SC3);
    rng.fill(grain, cv::RNG::NORMAL, 0, 10);
    cv::Mat sum;
    page.convertTo(sum, CV_16SC3);
    sum += grain;
    sum.convertTo(page, CV_8UC3);
    return page;
}

// A white 600 x 600 page with dark boxes at the given centres, sizes and turns.
inline cv::Mat boxesPage(const std::vector<cv::RotatedRect> &boxes)
{
    cv::Mat page(600, 600, CV_8UC3, cv::Scalar::all(255));
    for (const cv::RotatedRect &box : boxes) {
        cv::Point2f corners[4];
        box.points(corners);
        std::vector<cv::Point> polygon;
        for (const cv::Point2f &c : corners)
            polygon.emplace_back(cvRound(c.x), cvRound(c.y));
        cv::fillConvexPoly(page, polygon, cv::Scalar(40, 40, 40));
    }
    return page;
}

#endif
