// The tone and filter steps of the adjustment dialog and the region, buffer
// and PNM routines, on tiny matrices and synthetic pages.
#include "scanstate.h"
#include "imageadjust.h"
#include "imageprocess.h"

#include <QTemporaryDir>
#include <QtTest>

#include <opencv2/imgproc.hpp>

Q_DECLARE_METATYPE(cv::Mat)
Q_DECLARE_METATYPE(ImageAdjustment)
Q_DECLARE_METATYPE(cv::Size)

namespace {

cv::Mat grey(int rows, int cols, std::initializer_list<int> values)
{
    cv::Mat m(rows, cols, CV_8UC1);
    auto it = values.begin();
    for (int i = 0; i < rows * cols; ++i)
        m.data[i] = uchar(*it++);
    return m;
}

ImageAdjustment step(ImageAdjustment::Kind kind, int value = 0, int value2 = 0, float gamma = 1.0f)
{
    ImageAdjustment s;
    s.kind = kind;
    s.value = value;
    s.value2 = value2;
    s.gamma = gamma;
    return s;
}

// A white page with a dark box, upright, with a red mark in the box's
// top-left corner, then turned counter-clockwise by turn degrees; and the
// one-channel mask the routines search (the box is black in it).
void turnedBox(double turn, cv::Size box, cv::Mat &page, cv::Mat &mask)
{
    cv::Mat upright(600, 600, CV_8UC3, cv::Scalar::all(255));
    const cv::Rect area(cv::Point(300 - box.width / 2, 300 - box.height / 2), box);
    cv::rectangle(upright, area, cv::Scalar::all(40), cv::FILLED);
    if (box.width >= 100)
        cv::rectangle(upright, cv::Rect(area.x + 5, area.y + 5, 20, 20), cv::Scalar(0, 0, 255), cv::FILLED);
    if (turn == 0.0) {
        page = upright;
    } else {
        const cv::Mat m = cv::getRotationMatrix2D(cv::Point2f(300, 300), turn, 1.0);
        cv::warpAffine(upright, page, m, upright.size(), cv::INTER_NEAREST, cv::BORDER_CONSTANT,
                       cv::Scalar::all(255));
    }
    cv::cvtColor(page, mask, cv::COLOR_BGR2GRAY);
    cv::threshold(mask, mask, 128, 255, cv::THRESH_BINARY);
}

// Share of the region that is box (not white), and where the red mark sits,
// as fractions of the region's width and height.
double boxShare(const cv::Mat &region)
{
    cv::Mat g;
    cv::cvtColor(region, g, cv::COLOR_BGR2GRAY);
    return double(cv::countNonZero(g < 128)) / g.total();
}

QPointF markAt(const cv::Mat &region)
{
    cv::Mat red;
    cv::inRange(region, cv::Scalar(0, 0, 150), cv::Scalar(100, 100, 255), red);
    const cv::Moments m = cv::moments(red, true);
    if (m.m00 == 0)
        return QPointF(-1, -1);
    return QPointF(m.m10 / m.m00 / region.cols, m.m01 / m.m00 / region.rows);
}

} // namespace

class TestImageProcess : public QObject
{
    Q_OBJECT
private slots:
    void adjustments_data();
    void adjustments();
    void emptySourceRaises();
    void findRoi1_data();
    void findRoi1();
    void findRoi2();
    void matToByte();
    void lowestChannelGrey();
    void lengthDetection_data();
    void lengthDetection();
    void pnm_data();
    void pnm();
};

void TestImageProcess::adjustments_data()
{
    QTest::addColumn<ImageAdjustment>("adjustment");
    QTest::addColumn<cv::Mat>("source");
    QTest::addColumn<cv::Mat>("expected");

    const cv::Mat ramp = grey(1, 3, {0, 100, 200});
    QTest::newRow("contrast -100 flattens to the brightness")
        << step(ImageAdjustment::BrightnessContrast, 50, -100) << ramp << grey(1, 3, {50, 50, 50});
    QTest::newRow("contrast -100, negative brightness is black")
        << step(ImageAdjustment::BrightnessContrast, -50, -100) << ramp << grey(1, 3, {0, 0, 0});
    QTest::newRow("contrast 100 doubles, clamped")
        << step(ImageAdjustment::BrightnessContrast, 0, 100) << ramp << grey(1, 3, {0, 200, 255});
    QTest::newRow("brightness 100 clamps")
        << step(ImageAdjustment::BrightnessContrast, 100, 0) << ramp << grey(1, 3, {100, 200, 255});
    QTest::newRow("brightness and contrast 0 change nothing")
        << step(ImageAdjustment::BrightnessContrast, 0, 0) << ramp << ramp;
    QTest::newRow("brightness on every colour channel")
        << step(ImageAdjustment::BrightnessContrast, 100, 0) << cv::Mat(1, 1, CV_8UC3, cv::Scalar(10, 20, 200))
        << cv::Mat(1, 1, CV_8UC3, cv::Scalar(110, 120, 255));

    const cv::Mat tones = grey(1, 4, {0, 1, 128, 254});
    QTest::newRow("gamma 0.1 brightens") << step(ImageAdjustment::Gamma, 0, 0, 0.1f) << tones
                                         << grey(1, 4, {0, 147, 238, 255});
    QTest::newRow("gamma 1.0 is the identity") << step(ImageAdjustment::Gamma, 0, 0, 1.0f) << tones << tones;
    QTest::newRow("gamma 2.0 darkens") << step(ImageAdjustment::Gamma, 0, 0, 2.0f) << tones
                                       << grey(1, 4, {0, 0, 64, 253});

    // Centre 20 on 10: the kernel centre is 5 + 0.2 k, borders reflect-101.
    const cv::Mat spot = grey(3, 3, {10, 10, 10, 10, 20, 10, 10, 10, 10});
    QTest::newRow("sharpen 1, centre 5.2") << step(ImageAdjustment::Sharpen, 1) << spot
                                           << grey(3, 3, {12, 0, 12, 0, 64, 0, 12, 0, 12});
    QTest::newRow("sharpen 5, centre 6.0") << step(ImageAdjustment::Sharpen, 5) << spot
                                           << grey(3, 3, {20, 0, 20, 0, 80, 0, 20, 0, 20});

    const cv::Mat spike = grey(3, 3, {0, 0, 0, 0, 90, 0, 0, 0, 0});
    QTest::newRow("blur -1 changes nothing") << step(ImageAdjustment::Blur, -1) << spike << spike;
    QTest::newRow("blur -3 is a 3x3 box, reflect-101")
        << step(ImageAdjustment::Blur, -3) << spike << grey(3, 3, {40, 20, 40, 20, 10, 20, 40, 20, 40});

    cv::Mat noisy(12, 12, CV_8UC3);
    cv::randu(noisy, 90, 110);
    noisy.colRange(6, 12) += cv::Scalar::all(100);
    cv::Mat reference1, reference6;
    cv::bilateralFilter(noisy, reference1, 1, 2, 0, cv::BORDER_REFLECT_101);
    QTest::newRow("noise 1: diameter 1, colour sigma 2, space sigma 0")
        << step(ImageAdjustment::Bilateral, 1) << noisy << reference1;
    cv::bilateralFilter(noisy, reference6, 6, 12, 3, cv::BORDER_REFLECT_101);
    QTest::newRow("noise 6: diameter 6, colour sigma 12, space sigma 3")
        << step(ImageAdjustment::Bilateral, 6) << noisy << reference6;
    QTest::newRow("none copies the source") << ImageAdjustment() << spike << spike;
}

void TestImageProcess::adjustments()
{
    QFETCH(ImageAdjustment, adjustment);
    QFETCH(cv::Mat, source);
    QFETCH(cv::Mat, expected);
    const cv::Mat before = source.clone();
    const cv::Mat out = applyAdjustment(source, adjustment);
    QCOMPARE(out.type(), expected.type());
    QCOMPARE(out.size(), expected.size());
    QCOMPARE(cv::norm(out, expected, cv::NORM_INF), 0.0);
    QCOMPARE(cv::norm(source, before, cv::NORM_INF), 0.0);
    QVERIFY(out.data != source.data);
}

void TestImageProcess::emptySourceRaises()
{
    QVERIFY_THROWS_EXCEPTION(cv::Exception, applyAdjustment(cv::Mat(), step(ImageAdjustment::Gamma, 0, 0, 0.5f)));
}

void TestImageProcess::findRoi1_data()
{
    QTest::addColumn<double>("turn");
    QTest::addColumn<cv::Size>("box");
    QTest::addColumn<int>("result");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPointF>("mark");

    // Reported as -30 (OpenCV 4.6: 60 with the sides swapped): turned back
    // by -30 degrees, sizes kept, the mark top-left again.
    QTest::newRow("turned -30") << 30.0 << cv::Size(300, 100) << 0 << QSize(300, 100) << QPointF(0.05, 0.15);
    // Reported as -80: the sides swap and the image turns by +10 degrees,
    // a quarter turn to the left in all; the mark ends bottom-left.
    QTest::newRow("turned -80") << 80.0 << cv::Size(300, 100) << 0 << QSize(100, 300) << QPointF(0.15, 0.95);
    // Upright (OpenCV 4.6: 90): nothing to turn.
    QTest::newRow("upright") << 0.0 << cv::Size(300, 100) << 0 << QSize(300, 100) << QPointF(0.05, 0.15);
    // A box of 31 x 31 pixels is a 30 x 30 rectangle to OpenCV: area 900.
    QTest::newRow("area 900 is too small") << 0.0 << cv::Size(31, 31) << -1 << QSize() << QPointF();
    QTest::newRow("area 1000 is enough") << 0.0 << cv::Size(41, 26) << 0 << QSize(40, 25) << QPointF(-1, -1);
}

void TestImageProcess::findRoi1()
{
    QFETCH(double, turn);
    QFETCH(cv::Size, box);
    QFETCH(int, result);
    QFETCH(QSize, size);
    QFETCH(QPointF, mark);

    cv::Mat page, mask;
    turnedBox(turn, box, page, mask);
    const cv::Mat maskBefore = mask.clone();
    unsigned char *buffer = nullptr;
    cv::Rect rec(-1, -1, -1, -1);
    SANE_Parameters geometry{};
    QCOMPARE(FindROI_1(page, mask, &buffer, rec, &geometry), result);
    QCOMPARE(cv::norm(mask, maskBefore, cv::NORM_INF), 0.0);
    if (result != 0) {
        QVERIFY(!buffer);
        QCOMPARE(rec, cv::Rect(-1, -1, -1, -1));
        return;
    }
    QVERIFY(buffer);
    QVERIFY2(qAbs(rec.width - size.width()) <= 2 && qAbs(rec.height - size.height()) <= 2,
             qPrintable(QString("%1 x %2").arg(rec.width).arg(rec.height)));
    QCOMPARE(geometry.lines, rec.height);
    QCOMPARE(geometry.pixels_per_line, rec.width);
    QCOMPARE(geometry.bytes_per_line, rec.width * 3);
    const cv::Mat region(rec.height, rec.width, CV_8UC3, buffer);
    // Straightened, the crop is the box itself: all but a rim.
    QVERIFY2(boxShare(region) > 0.95, qPrintable(QString::number(boxShare(region))));
    const QPointF at = markAt(region);
    QVERIFY2(qAbs(at.x() - mark.x()) < 0.1 && qAbs(at.y() - mark.y()) < 0.1,
             qPrintable(QString("mark at %1, %2").arg(at.x()).arg(at.y())));
    delete[] buffer;
}

void TestImageProcess::findRoi2()
{
    // White parts of the mask are searched; a small one does not qualify.
    cv::Mat page(100, 200, CV_8UC3);
    cv::randu(page, 0, 255);
    cv::Mat mask(100, 200, CV_8UC1, cv::Scalar(0));
    cv::rectangle(mask, cv::Rect(175, 5, 15, 10), cv::Scalar(255), cv::FILLED);
    unsigned char *buffer = nullptr;
    cv::Rect rec;
    QCOMPARE(FindROI_2(page, mask, &buffer, rec, nullptr), -1);
    QVERIFY(!buffer);

    cv::rectangle(mask, cv::Rect(20, 25, 150, 70), cv::Scalar(255), cv::FILLED);
    QCOMPARE(FindROI_2(page, mask, &buffer, rec, nullptr), 0);
    QCOMPARE(rec, cv::Rect(0, 0, 150, 70));
    const cv::Mat crop(70, 150, CV_8UC3, buffer);
    QCOMPARE(cv::norm(crop, page(cv::Rect(20, 25, 150, 70)), cv::NORM_INF), 0.0);
    delete[] buffer;
}

void TestImageProcess::matToByte()
{
    cv::Mat image(100, 300, CV_8UC3);
    cv::randu(image, 0, 255);
    const cv::Rect rect(10, 20, 100, 50);

    // By default the scan engine's page parameters learn the size.
    params = SANE_Parameters{};
    params.depth = 8;
    unsigned char *buffer = nullptr;
    MatToByte(image, &buffer, rect);
    QCOMPARE(params.lines, 50);
    QCOMPARE(params.pixels_per_line, 100);
    QCOMPARE(params.bytes_per_line, 300);
    QCOMPARE(params.depth, 8);
    const cv::Mat copy(50, 100, CV_8UC3, buffer);
    QCOMPARE(cv::norm(copy, image(rect), cv::NORM_INF), 0.0);
    delete[] buffer;

    // A caller outside the hand-off leaves them alone.
    params = SANE_Parameters{};
    MatToByte(image, &buffer, rect, nullptr);
    QCOMPARE(params.lines, 0);
    QCOMPARE(params.bytes_per_line, 0);
    delete[] buffer;
}

void TestImageProcess::lowestChannelGrey()
{
    const cv::Mat colour(1, 2, CV_8UC3, cv::Scalar(90, 20, 200));
    cv::Mat out(1, 2, CV_8UC3, cv::Scalar::all(7));
    togray(colour, out);
    QCOMPARE(out.at<cv::Vec3b>(0, 1), cv::Vec3b(20, 20, 20));
}

void TestImageProcess::lengthDetection_data()
{
    QTest::addColumn<int>("bpp");
    QTest::addColumn<int>("expectedLength");
    QTest::addColumn<int>("expectedWidth");
    QTest::addColumn<int>("result");
    // The black region measures 99 x 199 (pixel centres); 10 % either way.
    QTest::newRow("8 bit, within 10 %") << 8 << 210 << 105 << 0;
    QTest::newRow("8 bit, too short") << 8 << 230 << 105 << -1;
    QTest::newRow("8 bit, too narrow") << 8 << 210 << 120 << -1;
    QTest::newRow("24 bit, within 10 %") << 24 << 210 << 105 << 0;
    QTest::newRow("1 bit, too short") << 1 << 230 << 105 << -1;
}

void TestImageProcess::lengthDetection()
{
    QFETCH(int, bpp);
    QFETCH(int, expectedLength);
    QFETCH(int, expectedWidth);
    QFETCH(int, result);

    cv::Mat page(300, 200, CV_8UC1, cv::Scalar(255));
    cv::rectangle(page, cv::Rect(50, 40, 100, 200), cv::Scalar(0), cv::FILLED);
    std::vector<unsigned char> bytes;
    int byteline = 0;
    if (bpp == 24) {
        cv::Mat colour;
        cv::cvtColor(page, colour, cv::COLOR_GRAY2BGR);
        byteline = 600;
        bytes.assign(colour.data, colour.data + colour.total() * 3);
    } else if (bpp == 8) {
        byteline = 200;
        bytes.assign(page.data, page.data + page.total());
    } else {
        byteline = 25; // set bit = black
        bytes.assign(size_t(byteline) * 300, 0);
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 200; ++x)
                if (page.at<uchar>(y, x) == 0)
                    bytes[size_t(y) * byteline + x / 8] |= uchar(0x80 >> (x % 8));
    }
    QCOMPARE(autoLengthDetection(bytes.data(), 200, 300, byteline, bpp, expectedLength, expectedWidth), result);
}

void TestImageProcess::pnm_data()
{
    QTest::addColumn<int>("bpp");
    QTest::addColumn<int>("totalsize");
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<int>("dataBytes");
    QTest::newRow("P4, 1 bit") << 1 << 0 << QByteArray("P4\n3 2\n") << 8;
    QTest::newRow("P5, 8 bit") << 8 << 0 << QByteArray("P5\n3 2\n255\n") << 8;
    QTest::newRow("P6, 24 bit, rows from the size") << 24 << 0 << QByteArray("P6\n3 2\n255\n") << 24;
    QTest::newRow("P6, given size") << 24 << 18 << QByteArray("P6\n3 2\n255\n") << 18;
    QTest::newRow("other depth: empty file") << 16 << 0 << QByteArray() << 0;
}

void TestImageProcess::pnm()
{
    QFETCH(int, bpp);
    QFETCH(int, totalsize);
    QFETCH(QByteArray, header);
    QFETCH(int, dataBytes);

    QTemporaryDir dir;
    const QString path = dir.filePath("page.pnm");
    std::vector<unsigned char> pixels(64);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uchar(i + 1);
    SaveImageFileAsPnm(QFile::encodeName(path).constData(), 3, 2, bpp, pixels.data(), totalsize);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray all = file.readAll();
    QCOMPARE(all.left(header.size()), header);
    QCOMPARE(all.size(), header.size() + dataBytes);
    QCOMPARE(all.mid(header.size()), QByteArray(reinterpret_cast<const char *>(pixels.data()), dataBytes));

    // An unwritable path writes nothing and does not fail loudly.
    SaveImageFileAsPnm(QFile::encodeName(dir.filePath("missing/page.pnm")).constData(), 3, 2, bpp, pixels.data(), 0);
    QVERIFY(!QFile::exists(dir.filePath("missing/page.pnm")));
}

QTEST_GUILESS_MAIN(TestImageProcess)
#include "tst_imageprocess.moc"
