// The tone and filter steps of the adjustment dialog and the region, buffer
// and PNM routines, on tiny matrices and synthetic pages.
#include "scanstate.h"
#include "adjustmentrunner.h"
#include "advanceimageprocessing.h"
#include "imageadjust.h"
#include "imageprocess.h"
#include "pagelike.h"

#include <QTemporaryDir>
#include <QtTest>

#include <opencv2/imgproc.hpp>

#include <atomic>

// Registers the type with QVariant, which is how the test tables carry it from addColumn and
// newRow to QFETCH.
Q_DECLARE_METATYPE(cv::Mat)
Q_DECLARE_METATYPE(ImageAdjustment)
Q_DECLARE_METATYPE(cv::Size)

namespace {

// Fills the matrix row by row from a flat list. The values aren't counted against rows * cols, so
// a list that is too short would be read past its end.
cv::Mat grey(int rows, int cols, std::initializer_list<int> values)
{
    // A freshly allocated matrix has no gaps between its rows, so the flat index i reaches all of
    // it: in a 3 x 3 matrix, index 4 is row 1, column 1.
    cv::Mat m(rows, cols, CV_8UC1);
    auto it = values.begin();
    for (int i = 0; i < rows * cols; ++i)
        m.data[i] = uchar(*it++);
    return m;
}

// Builds a step in one expression for the table rows. For BrightnessContrast, value is the
// brightness and value2 the contrast; Gamma rows pass 0, 0 and set the last argument.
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
    // The page is 600 x 600 so that a 300 x 100 box turned about the centre stays clear of the
    // edges at any angle.
    cv::Mat upright(600, 600, CV_8UC3, cv::Scalar::all(255));
    const cv::Rect area(cv::Point(300 - box.width / 2, 300 - box.height / 2), box);
    cv::rectangle(upright, area, cv::Scalar::all(40), cv::FILLED);
    // Boxes narrower than 100 pixels get no mark, so markAt gives (-1, -1) for them. In a 300 x
    // 100 box the mark's centre is about 15 pixels in from both sides, which is (0.05, 0.15) as
    // fractions.
    if (box.width >= 100)
        cv::rectangle(upright, cv::Rect(area.x + 5, area.y + 5, 20, 20), cv::Scalar(0, 0, 255), cv::FILLED);
    if (turn == 0.0) {
        page = upright;
    } else {
        // A positive angle turns counter-clockwise in OpenCV, with the origin at the top left.
        const cv::Mat m = cv::getRotationMatrix2D(cv::Point2f(300, 300), turn, 1.0);
        // Nearest-neighbour sampling keeps the colours unmixed, so box, mark and paper stay
        // separable by value. The corners that turn into view are filled white; the default black
        // would join the box as dark regions in the mask.
        cv::warpAffine(upright, page, m, upright.size(), cv::INTER_NEAREST, cv::BORDER_CONSTANT,
                       cv::Scalar::all(255));
    }
    // Pure red has a grey value of about 76, below the threshold of 128. The mark therefore turns
    // black with the box around it, and the mask shows one solid region without a hole.
    cv::cvtColor(page, mask, cv::COLOR_BGR2GRAY);
    cv::threshold(mask, mask, 128, 255, cv::THRESH_BINARY);
}

// Share of the region that is box (not white), and where the red mark sits,
// as fractions of the region's width and height.
double boxShare(const cv::Mat &region)
{
    // The red mark counts as box here too, since its grey value of about 76 is under 128.
    cv::Mat g;
    cv::cvtColor(region, g, cv::COLOR_BGR2GRAY);
    return double(cv::countNonZero(g < 128)) / g.total();
}

QPointF markAt(const cv::Mat &region)
{
    cv::Mat red;
    // The bounds are in blue, green, red order: little blue and green, at least 150 of red. White
    // fails on blue and green, the box's grey of 40 fails on red.
    cv::inRange(region, cv::Scalar(0, 0, 150), cv::Scalar(100, 100, 255), red);
    // With the binary flag a matching pixel weighs 1 whatever its value, so m00 is the pixel count
    // and m10 / m00 the mean column.
    const cv::Moments m = cv::moments(red, true);
    // No red pixel at all: the division below would be by zero, so a point outside the 0 to 1
    // range stands for "no mark".
    if (m.m00 == 0)
        return QPointF(-1, -1);
    return QPointF(m.m10 / m.m00 / region.cols, m.m01 / m.m00 / region.rows);
}

// The page as a scanner buffer of bpp 24, 8 or 1 (set bits black), with
// rows padded to 4 bytes beyond their width.
std::vector<unsigned char> asBuffer(const cv::Mat &page, int bpp, int &byteline)
{
    cv::Mat grey;
    cv::cvtColor(page, grey, cv::COLOR_BGR2GRAY);
    // One-bit rows are rounded up to whole bytes: 600 columns take 75 bytes, which makes byteline
    // 79.
    const int rowBytes = bpp == 24 ? page.cols * 3 : bpp == 8 ? page.cols : (page.cols + 7) / 8;
    byteline = rowBytes + 4;
    // The padding keeps this fill value, which is neither all black nor all white in any depth. A
    // routine that took the row width for the stride would read it as picture.
    std::vector<unsigned char> bytes(size_t(byteline) * page.rows, 0xA5);
    for (int y = 0; y < page.rows; ++y) {
        unsigned char *row = bytes.data() + size_t(byteline) * y;
        if (bpp == 24) {
            std::memcpy(row, page.ptr(y), size_t(rowBytes));
        } else if (bpp == 8) {
            std::memcpy(row, grey.ptr(y), size_t(rowBytes));
        } else {
            // The pixels below are set by OR-ing bits in, so the fill value has to be cleared
            // first. The four padding bytes after rowBytes keep theirs.
            std::memset(row, 0, size_t(rowBytes));
            // The leftmost pixel is the highest bit: x = 10 lands in byte 1 with the mask 0x80 >>
            // 2, which is 0x20.
            for (int x = 0; x < page.cols; ++x)
                if (grey.at<uchar>(y, x) < 128)
                    row[x / 8] |= uchar(0x80 >> (x % 8));
        }
    }
    return bytes;
}

// The depths a scanner buffer comes in.
void bufferDepths()
{
    // Called from the _data slots of both crop tests, so the two run over the same depths. The
    // column name must match the QFETCH in each of them.
    QTest::addColumn<int>("bpp");
    QTest::newRow("24 bit") << 24;
    QTest::newRow("8 bit") << 8;
    QTest::newRow("1 bit") << 1;
}

} // namespace

// Qt Test calls the private slots by name. A slot ending in _data fills the table for the slot of
// the same name without the ending, which then runs once per row. A renamed pair member or column
// breaks that link at run time, not at compile time.
class TestImageProcess : public QObject
{
    Q_OBJECT
private slots:
    void adjustments_data();
    void adjustments();
    void emptySourceRaises();
    void tilesMatchOnePass_data();
    void tilesMatchOnePass();
    void stopEndsTheStepBetweenTiles();
    void previewIsTheSavedPageReduced_data();
    void previewIsTheSavedPageReduced();
    void findRoi1_data();
    void findRoi1();
    void findRoi2_data();
    void findRoi2();
    void autoCutTakesTheLargestBrightRegion_data();
    void autoCutTakesTheLargestBrightRegion();
    void matToByte();
    void autoCropDeskewOnItsBuffer_data();
    void autoCropDeskewOnItsBuffer();
    void multiImageCropHandsOverEveryRegion_data();
    void multiImageCropHandsOverEveryRegion();
    void qimageWrappedAsMatrix();
    void newerStepSupersedesOlder();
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

    // At contrast 0 the brightness is added; at 100 the tones are doubled, so 200 becomes 400 and
    // is clamped to 255; at -100 the source drops out and the brightness alone remains, with -50
    // clamped to 0.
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

    // The expected tones are 255 * (v / 255) ^ gamma, rounded. At gamma 0.1, tone 1 becomes 146.5
    // and so 147; at gamma 2.0, tone 128 becomes 64.25 and so 64. Black stays black at both.
    const cv::Mat tones = grey(1, 4, {0, 1, 128, 254});
    QTest::newRow("gamma 0.1 brightens") << step(ImageAdjustment::Gamma, 0, 0, 0.1f) << tones
                                         << grey(1, 4, {0, 147, 238, 255});
    QTest::newRow("gamma 1.0 is the identity") << step(ImageAdjustment::Gamma, 0, 0, 1.0f) << tones << tones;
    QTest::newRow("gamma 2.0 darkens") << step(ImageAdjustment::Gamma, 0, 0, 2.0f) << tones
                                       << grey(1, 4, {0, 0, 64, 253});

    // Centre 20 on 10: the kernel centre is 5 + 0.2 k, borders reflect-101.
    const cv::Mat spot = grey(3, 3, {10, 10, 10, 10, 20, 10, 10, 10, 10});
    // The four direct neighbours weigh -1. Middle: 20 * 5.2 - 40 = 64. Corner: 10 * 5.2 - 40 = 12.
    // On an edge the reflected border shows the bright centre twice, so 52 - 60 = -8 is clamped to
    // 0.
    QTest::newRow("sharpen 1, centre 5.2") << step(ImageAdjustment::Sharpen, 1) << spot
                                           << grey(3, 3, {12, 0, 12, 0, 64, 0, 12, 0, 12});
    QTest::newRow("sharpen 5, centre 6.0") << step(ImageAdjustment::Sharpen, 5) << spot
                                           << grey(3, 3, {20, 0, 20, 0, 80, 0, 20, 0, 20});

    // With the border reflected about the edge pixel, the 3 x 3 window meets the spike once from
    // the centre, twice from an edge and four times from a corner: 90 / 9 = 10, 180 / 9 = 20 and
    // 360 / 9 = 40.
    const cv::Mat spike = grey(3, 3, {0, 0, 0, 0, 90, 0, 0, 0, 0});
    QTest::newRow("blur -1 changes nothing") << step(ImageAdjustment::Blur, -1) << spike << spike;
    QTest::newRow("blur -3 is a 3x3 box, reflect-101")
        << step(ImageAdjustment::Blur, -3) << spike << grey(3, 3, {40, 20, 40, 20, 10, 20, 40, 20, 40});

    // Noise of 90 to 109 with a jump of 100 between columns 5 and 6: the filter has both something
    // to smooth and an edge to keep.
    cv::Mat noisy(12, 12, CV_8UC3);
    cv::randu(noisy, 90, 110);
    noisy.colRange(6, 12) += cv::Scalar::all(100);
    cv::Mat reference1, reference6;
    cv::bilateralFilter(noisy, reference1, 1, 2, 0, cv::BORDER_REFLECT_101);
    QTest::newRow("noise 1: diameter 1, colour sigma 2, space sigma 0")
        << step(ImageAdjustment::Bilateral, 1) << noisy << reference1;
    // The space sigma is half the value in whole numbers, 6 / 2 = 3 here and 1 / 2 = 0 in the row
    // above. Diameter and colour sigma are the value and twice the value.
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
    // A real copy is needed: a plain assignment would share the pixels and could not reveal a step
    // that writes into its source.
    const cv::Mat before = source.clone();
    const cv::Mat out = applyAdjustment(source, adjustment);
    // Type and size are compared first because cv::norm raises an exception on matrices that
    // differ in either.
    QCOMPARE(out.type(), expected.type());
    QCOMPARE(out.size(), expected.size());
    // The infinity norm is the largest single difference, so 0 means that all pixels agree
    // exactly.
    QCOMPARE(cv::norm(out, expected, cv::NORM_INF), 0.0);
    QCOMPARE(cv::norm(source, before, cv::NORM_INF), 0.0);
    // Holds for the steps that change nothing as well: the result has its own pixels, and writing
    // to it cannot alter the page.
    QVERIFY(out.data != source.data);
}

void TestImageProcess::emptySourceRaises()
{
    // An empty result is what a stopped step returns, so an empty source has to be told apart from
    // it by an exception.
    QVERIFY_THROWS_EXCEPTION(cv::Exception, applyAdjustment(cv::Mat(), step(ImageAdjustment::Gamma, 0, 0, 0.5f)));
}

void TestImageProcess::tilesMatchOnePass_data()
{
    QTest::addColumn<ImageAdjustment>("adjustment");
    QTest::addColumn<int>("channels");
    // The filters read rows beyond a tile; the smallest tiles, tiles that
    // leave a last one of one row, on odd sizes, grey and colour.
    QTest::newRow("contrast") << step(ImageAdjustment::BrightnessContrast, -30, 60) << 3;
    QTest::newRow("gamma 0.4") << step(ImageAdjustment::Gamma, 0, 0, 0.4f) << 3;
    QTest::newRow("sharpen 5") << step(ImageAdjustment::Sharpen, 5) << 3;
    QTest::newRow("sharpen 2, grey") << step(ImageAdjustment::Sharpen, 2) << 1;
    QTest::newRow("blur -5") << step(ImageAdjustment::Blur, -5) << 3;
    QTest::newRow("blur -4, grey") << step(ImageAdjustment::Blur, -4) << 1;
    QTest::newRow("blur -2") << step(ImageAdjustment::Blur, -2) << 3;
    QTest::newRow("noise 20") << step(ImageAdjustment::Bilateral, 20) << 3;
    QTest::newRow("noise 7, grey") << step(ImageAdjustment::Bilateral, 7) << 1;
    QTest::newRow("none") << ImageAdjustment() << 3;
}

void TestImageProcess::tilesMatchOnePass()
{
    QFETCH(ImageAdjustment, adjustment);
    QFETCH(int, channels);
    // cv::Size is width first: the pages are 53 and 67 rows high. The second is wide, which gives
    // a row many more pixels for the same number of tiles.
    for (const cv::Size size : {cv::Size(37, 53), cv::Size(1001, 67)}) {
        cv::Mat page(size, CV_8UC(channels));
        // The generator is seeded on the spot, so the page is the same in all runs and a failing
        // row can be repeated.
        cv::RNG(5).fill(page, cv::RNG::UNIFORM, 0, 256);
        // The last argument is the number of rows in a tile. With the full height there is a
        // single tile and no seam, which makes this the reference.
        const cv::Mat onePass = applyAdjustment(page, adjustment, {}, page.rows);
        // On 53 rows, tiles of 2, 13 and 52 leave a last tile of one row; on 67 rows, tiles of 2
        // and 3 do. A filter that didn't read rows beyond its tile would differ at the seams.
        for (int rows : {1, 2, 3, 5, 8, 13, 52}) {
            const cv::Mat tiled = applyAdjustment(page, adjustment, {}, rows);
            QVERIFY2(cv::norm(tiled, onePass, cv::NORM_INF) == 0.0,
                     qPrintable(QString("%1 wide, tiles of %2").arg(size.width).arg(rows)));
        }
        // Sized by the step's cost, as the dialog does.
        QCOMPARE(cv::norm(applyAdjustment(page, adjustment), onePass, cv::NORM_INF), 0.0);
    }
}

void TestImageProcess::stopEndsTheStepBetweenTiles()
{
    // 400 rows in tiles of 2 make the 200 tiles; a matrix takes rows before columns.
    cv::Mat page(400, 30, CV_8UC3);
    cv::randu(page, 0, 256);
    // Stopped at the third check of 200 tiles: no tile starts once the
    // stop is heard, only those already asking on the other cores.
    std::atomic<int> asked{0};
    // Both counters are atomic because tiles run on several threads at once, and the observer and
    // the stop check are called from them.
    std::atomic<int> tiles{0};
    // The observer stays set after the call it is meant for.
    setTileObserver([&](const ImageAdjustment &, int, const StopCheck &) { ++tiles; });
    const cv::Mat stopped = applyAdjustment(page, step(ImageAdjustment::Bilateral, 9),
                                            [&] { return ++asked >= 3; }, 2);
    // Must come before the function ends: the observer holds a reference to the local counter, and
    // later tests run tiles too.
    setTileObserver({});
    QVERIFY(stopped.empty());
    // Two checks can pass before the stop is heard; beyond that, the bound allows for tiles in
    // progress on the other threads.
    QVERIFY2(tiles <= 3 + cv::getNumThreads(), qPrintable(QString("%1 tiles").arg(tiles.load())));
    cv::Mat full;
    // With a stop that is true from the start, the preview comes back empty and the page result is
    // left empty too, so a caller can't take half a step for a finished one.
    QVERIFY(previewAdjustment(page, cv::Size(10, 10), step(ImageAdjustment::Blur, -3), full, [] { return true; })
                .empty());
    QVERIFY(full.empty());
}

void TestImageProcess::previewIsTheSavedPageReduced_data()
{
    // The box is the side of the square the preview has to fit into: 100 is a tenth of the
    // 1000-pixel page, 330 about a third.
    QTest::addColumn<ImageAdjustment>("adjustment");
    QTest::addColumn<int>("box");

    // A 1000-pixel page shown 100 pixels wide is a 300-dpi page in the
    // dialog. Tone steps are not linear: reduced before or after differ.
    QTest::newRow("contrast 20, a tenth") << step(ImageAdjustment::BrightnessContrast, 0, 20) << 100;
    QTest::newRow("contrast 100, brightness -30, a third")
        << step(ImageAdjustment::BrightnessContrast, -30, 100) << 330;
    QTest::newRow("gamma 0.3, a tenth") << step(ImageAdjustment::Gamma, 0, 0, 0.3f) << 100;
    QTest::newRow("gamma 2.0, a third") << step(ImageAdjustment::Gamma, 0, 0, 2.0f) << 330;
    QTest::newRow("blur -5, a tenth") << step(ImageAdjustment::Blur, -5) << 100;
    QTest::newRow("sharpen 5, a tenth") << step(ImageAdjustment::Sharpen, 5) << 100;
    QTest::newRow("noise 20, a tenth") << step(ImageAdjustment::Bilateral, 20) << 100;
    QTest::newRow("noise 6, a third") << step(ImageAdjustment::Bilateral, 6) << 330;
    QTest::newRow("none, a tenth") << ImageAdjustment() << 100;
}

void TestImageProcess::previewIsTheSavedPageReduced()
{
    QFETCH(ImageAdjustment, adjustment);
    QFETCH(int, box);
    // Built as a page rather than as pure noise, and used for both paths, so a difference between
    // them comes from the processing.
    const cv::Mat page = pageLike(1000, 1000);
    const cv::Mat saved = applyAdjustment(page, adjustment);
    // The reference takes the long way: the step at full size, then the reduction. A preview that
    // reduced first would be off wherever the step isn't linear.
    const cv::Mat expected = reducePage(saved, cv::Size(box, box));
    QCOMPARE(expected.cols, box);

    cv::Mat full;
    const cv::Mat preview = previewAdjustment(page, cv::Size(box, box), adjustment, full);
    QCOMPARE(preview.size(), expected.size());
    // The preview may be off by 2 grey levels in any channel. The page result in full gets no such
    // allowance and has to match exactly.
    const double worst = cv::norm(preview, expected, cv::NORM_INF);
    QVERIFY2(worst <= 2.0, qPrintable(QString("max %1").arg(worst)));
    // The page result handed back is what Save writes.
    QCOMPARE(cv::norm(full, saved, cv::NORM_INF), 0.0);
}

void TestImageProcess::findRoi1_data()
{
    // The turn is how far the box is rotated counter-clockwise, while size and mark describe the
    // region expected after straightening. They are compared with a tolerance, of 2 pixels and
    // 0.1.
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
    // 40 x 25 is 1000. The box is under 100 pixels wide and carries no mark, so the expected place
    // is the value markAt gives when it finds none.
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
    // The caller's mask has to survive the search, as checked below whether or not a region was
    // found.
    const cv::Mat maskBefore = mask.clone();
    unsigned char *buffer = nullptr;
    // Values a found region can't have, so an untouched rectangle can be recognised in the failing
    // case.
    cv::Rect rec(-1, -1, -1, -1);
    SANE_Parameters geometry{};
    QCOMPARE(FindROI_1(page, mask, &buffer, rec, &geometry), result);
    QCOMPARE(cv::norm(mask, maskBefore, cv::NORM_INF), 0.0);
    // On failure neither the buffer pointer nor the rectangle is written, and there is nothing to
    // free.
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
    // Rows in the handed-over buffer follow one another without padding, at 3 bytes a pixel.
    QCOMPARE(geometry.bytes_per_line, rec.width * 3);
    // A view on the buffer, not a copy. It relies on the unpadded rows and must not be used after
    // the delete below.
    const cv::Mat region(rec.height, rec.width, CV_8UC3, buffer);
    // Straightened, the crop is the box itself: all but a rim.
    QVERIFY2(boxShare(region) > 0.95, qPrintable(QString::number(boxShare(region))));
    // Size and share would also fit a crop turned by 180 degrees; the place of the mark rules that
    // out.
    const QPointF at = markAt(region);
    QVERIFY2(qAbs(at.x() - mark.x()) < 0.1 && qAbs(at.y() - mark.y()) < 0.1,
             qPrintable(QString("mark at %1, %2").arg(at.x()).arg(at.y())));
    // The buffer belongs to the caller and is an array, so it needs delete[].
    delete[] buffer;
}

void TestImageProcess::findRoi2_data()
{
    // Sizes are width by height. A null crop rectangle means that no region qualifies and the call
    // must return -1.
    QTest::addColumn<cv::Size>("maskSize");
    QTest::addColumn<QList<QRect>>("blocks");
    QTest::addColumn<QRect>("crop");

    // A region qualifies when its box (angle in [-90, 0), an upright box -90
    // with its width on the vertical side) is wider than half the columns,
    // higher than half the rows and narrower than the columns less 5.
    QTest::newRow("small region only") << cv::Size(200, 100) << QList<QRect>{QRect(175, 5, 15, 10)} << QRect();
    // The reported width is the vertical side, 299, which is over half of 200 columns. The
    // reported height is the horizontal side, 149, which is not over half of 400 rows.
    QTest::newRow("upright 150 x 300 in 200 x 400: horizontal side too short")
        << cv::Size(200, 400) << QList<QRect>{QRect(20, 50, 150, 300)} << QRect();
    // 179 is over 150, 119 is over 100, and 179 is below 295, so all three conditions hold.
    QTest::newRow("upright 120 x 180 in 300 x 200")
        << cv::Size(300, 200) << QList<QRect>{QRect(20, 10, 120, 180)} << QRect(20, 10, 120, 180);
    // 295 rows of pixels are a box side of 294.
    QTest::newRow("vertical side 294 < 300 - 5")
        << cv::Size(300, 400) << QList<QRect>{QRect(20, 20, 250, 295)} << QRect(20, 20, 250, 295);
    QTest::newRow("vertical side 297 is not < 300 - 5")
        << cv::Size(300, 400) << QList<QRect>{QRect(20, 20, 250, 298)} << QRect();
    // OpenCV lists the region it meets first from the top last.
    QTest::newRow("the last qualifying region")
        << cv::Size(300, 200) << QList<QRect>{QRect(160, 25, 130, 170), QRect(10, 5, 130, 170)}
        << QRect(10, 5, 130, 170);
}

void TestImageProcess::findRoi2()
{
    QFETCH(cv::Size, maskSize);
    QFETCH(QList<QRect>, blocks);
    QFETCH(QRect, crop);

    // White parts of the mask are searched.
    cv::Mat page(maskSize, CV_8UC3);
    // Random pixels make a crop taken from the wrong place, or with the wrong stride, differ from
    // the expected area.
    cv::randu(page, 0, 255);
    cv::Mat mask(maskSize, CV_8UC1, cv::Scalar(0));
    for (const QRect &b : blocks)
        cv::rectangle(mask, cv::Rect(b.x(), b.y(), b.width(), b.height()), cv::Scalar(255), cv::FILLED);
    unsigned char *buffer = nullptr;
    cv::Rect rec(-1, -1, -1, -1);
    SANE_Parameters geometry{};
    const int result = FindROI_2(page, mask, &buffer, rec, &geometry);
    if (crop.isNull()) {
        QCOMPARE(result, -1);
        QVERIFY(!buffer);
        QCOMPARE(rec, cv::Rect(-1, -1, -1, -1));
        return;
    }
    QCOMPARE(result, 0);
    // The rectangle tells the size and starts at 0, 0; where the region lay on the page isn't
    // reported. The size counts pixels, so it is one more than the box sides used for qualifying.
    QCOMPARE(rec, cv::Rect(0, 0, crop.width(), crop.height()));
    QCOMPARE(geometry.lines, crop.height());
    QCOMPARE(geometry.bytes_per_line, crop.width() * 3);
    const cv::Mat copy(crop.height(), crop.width(), CV_8UC3, buffer);
    QCOMPARE(cv::norm(copy, page(cv::Rect(crop.x(), crop.y(), crop.width(), crop.height())), cv::NORM_INF), 0.0);
    delete[] buffer;
}

void TestImageProcess::autoCutTakesTheLargestBrightRegion_data()
{
    // The matrix type is passed to autoCut beside the source, and decides how the picture is drawn
    // below.
    QTest::addColumn<int>("type");
    QTest::addColumn<QRect>("bright");
    QTest::addColumn<int>("result");
    // Thresholded at 80: the bright rectangles are regions, the largest wins.
    QTest::newRow("colour") << int(CV_8UC3) << QRect(40, 30, 100, 60) << 0;
    QTest::newRow("grey") << int(CV_8UC1) << QRect(40, 30, 100, 60) << 0;
    // 40 x 25 = 1000 is above 999; 37 x 27 = 999 is not.
    QTest::newRow("area 1000 is enough") << int(CV_8UC1) << QRect(40, 30, 40, 25) << 0;
    QTest::newRow("area 999 is too small") << int(CV_8UC1) << QRect(40, 30, 37, 27) << -1;
}

void TestImageProcess::autoCutTakesTheLargestBrightRegion()
{
    QFETCH(int, type);
    QFETCH(QRect, bright);
    QFETCH(int, result);

    cv::Mat src(200, 300, type, cv::Scalar::all(20));
    const cv::Rect big(bright.x(), bright.y(), bright.width(), bright.height());
    // The first channel is weighed as red: 250 there is bright (91), 250 in
    // the last channel would not be (46).
    cv::rectangle(src, big, type == CV_8UC3 ? cv::Scalar(250, 20, 20) : cv::Scalar::all(200), cv::FILLED);
    // A decoy for the channel order: at 140 x 100 it is larger than the expected region, and would
    // win if the last channel were weighed as red.
    if (type == CV_8UC3)
        cv::rectangle(src, cv::Rect(150, 20, 140, 100), cv::Scalar(20, 20, 250), cv::FILLED);
    // Bright in both types, but 30 x 30 is 900 and under the size floor. In the row with area 999
    // it must not be picked in place of the other region.
    cv::rectangle(src, cv::Rect(200, 150, 30, 30), cv::Scalar::all(200), cv::FILLED);
    // Needed for the comparison below, because the crop is a view on the source and would follow
    // any change made to it.
    const cv::Mat before = src.clone();
    cv::Mat dst;
    QCOMPARE(autoCut(src, dst, type), result);
    if (result != 0) {
        // Nothing found: dst keeps the thresholded picture.
        QCOMPARE(dst.size(), src.size());
        // The background of 20 is below the threshold of 80 and so became black.
        QCOMPARE(dst.at<uchar>(0, 0), uchar(0));
        return;
    }
    QCOMPARE(dst.size(), big.size());
    // The crop comes from the picture as it was, not from the thresholded one used for the search.
    QCOMPARE(cv::norm(dst, before(big), cv::NORM_INF), 0.0);
    // The crop shares the source's pixels.
    QCOMPARE(dst.data, src.ptr(big.y) + big.x * src.elemSize());
}

void TestImageProcess::matToByte()
{
    cv::Mat image(100, 300, CV_8UC3);
    cv::randu(image, 0, 255);
    const cv::Rect rect(10, 20, 100, 50);

    // By default the scan engine's page parameters learn the size.
    params = SANE_Parameters{};
    // The depth is set beforehand to show that the call fills in the size fields and leaves this
    // one as it was.
    params.depth = 8;
    unsigned char *buffer = nullptr;
    MatToByte(image, &buffer, rect);
    QCOMPARE(params.lines, 50);
    QCOMPARE(params.pixels_per_line, 100);
    // 100 pixels of 3 bytes. The source rows are 900 bytes long, so the rows have to be copied one
    // at a time and end up packed.
    QCOMPARE(params.bytes_per_line, 300);
    QCOMPARE(params.depth, 8);
    const cv::Mat copy(50, 100, CV_8UC3, buffer);
    QCOMPARE(cv::norm(copy, image(rect), cv::NORM_INF), 0.0);
    // The pointer is overwritten by the next call, so this buffer has to be freed before it.
    delete[] buffer;

    // A caller outside the hand-off leaves them alone.
    params = SANE_Parameters{};
    // With a null geometry the size goes nowhere, and the caller has to know it from the
    // rectangle.
    MatToByte(image, &buffer, rect, nullptr);
    QCOMPARE(params.lines, 0);
    QCOMPARE(params.bytes_per_line, 0);
    delete[] buffer;
}

void TestImageProcess::autoCropDeskewOnItsBuffer_data()
{
    bufferDepths();
}

void TestImageProcess::autoCropDeskewOnItsBuffer()
{
    QFETCH(int, bpp);
    int byteline = 0;
    // An angle of -30 leans the box counter-clockwise. Straightened, it must come back as 300 x
    // 100 in all three depths.
    auto bytes = asBuffer(boxesPage({cv::RotatedRect(cv::Point2f(300, 300), cv::Size2f(300, 100), -30)}), bpp,
                          byteline);
    unsigned char *buffer = nullptr;
    SANE_Parameters geometry{};
    QCOMPARE(autoCropDeskew(bytes.data(), &buffer, 600, 600, byteline, bpp, &geometry), 0);
    QVERIFY(buffer);
    QVERIFY2(qAbs(geometry.pixels_per_line - 300) <= 2 && qAbs(geometry.lines - 100) <= 2,
             qPrintable(QString("%1 x %2").arg(geometry.pixels_per_line).arg(geometry.lines)));
    // The result has 3 bytes a pixel even when the scan came in at 8 bits or 1 bit.
    QCOMPARE(geometry.bytes_per_line, geometry.pixels_per_line * 3);
    const cv::Mat region(geometry.lines, geometry.pixels_per_line, CV_8UC3, buffer);
    QVERIFY2(boxShare(region) > 0.95, qPrintable(QString::number(boxShare(region))));
    delete[] buffer;

    // A blank page has no region: nothing is handed over.
    bytes = asBuffer(boxesPage({}), bpp, byteline);
    // Reset so that the check below can tell that the failing call left the pointer alone.
    buffer = nullptr;
    QCOMPARE(autoCropDeskew(bytes.data(), &buffer, 600, 600, byteline, bpp, nullptr), -1);
    QVERIFY(!buffer);
}

void TestImageProcess::multiImageCropHandsOverEveryRegion_data()
{
    bufferDepths();
}

void TestImageProcess::multiImageCropHandsOverEveryRegion()
{
    QFETCH(int, bpp);
    // Two regions, one turned, and a speck below the size floor.
    int byteline = 0;
    // The speck covers about 400 pixels, so two regions are left of the three.
    auto bytes = asBuffer(boxesPage({cv::RotatedRect(cv::Point2f(300, 120), cv::Size2f(250, 80), 0),
                                     cv::RotatedRect(cv::Point2f(300, 400), cv::Size2f(200, 60), 25),
                                     cv::RotatedRect(cv::Point2f(550, 550), cv::Size2f(20, 20), 0)}),
                          bpp, byteline);
    // An array of buffers, one for a region, with the sizes in the vector at the same index.
    unsigned char **buffers = nullptr;
    std::vector<cv::Rect> regions;
    SANE_Parameters geometry{};
    QCOMPARE(multiImageCrop(bytes.data(), &buffers, 600, 600, byteline, bpp, regions, &geometry), 0);
    QVERIFY(buffers);
    QCOMPARE(regions.size(), size_t(2));
    QList<QSize> sizes;
    for (size_t i = 0; i < regions.size(); ++i) {
        QVERIFY(buffers[i]);
        const cv::Mat region(regions[i].height, regions[i].width, CV_8UC3, buffers[i]);
        // A rim one pixel wide is about 4 percent of a 200 x 60 region but under 3 percent of the
        // 300 x 100 one above, so the bound is lower here.
        QVERIFY2(boxShare(region) > 0.9, qPrintable(QString::number(boxShare(region))));
        sizes.append(QSize(regions[i].width, regions[i].height));
        // Ownership has two levels: the pixel buffers go first, then the array that holds their
        // pointers.
        delete[] buffers[i];
    }
    delete[] buffers;
    // Sorted by width, so the check doesn't depend on the order in which the regions were found.
    std::sort(sizes.begin(), sizes.end(), [](QSize a, QSize b) { return a.width() < b.width(); });
    QVERIFY2(qAbs(sizes[0].width() - 200) <= 2 && qAbs(sizes[0].height() - 60) <= 2
                 && qAbs(sizes[1].width() - 250) <= 2 && qAbs(sizes[1].height() - 80) <= 2,
             qPrintable(QString("%1 x %2, %3 x %4")
                            .arg(sizes[0].width()).arg(sizes[0].height()).arg(sizes[1].width()).arg(sizes[1].height())));
    // The geometry describes the last region.
    QCOMPARE(geometry.pixels_per_line, regions.back().width);
    QCOMPARE(geometry.lines, regions.back().height);

    // A blank page: -1, and nothing handed over.
    bytes = asBuffer(boxesPage({}), bpp, byteline);
    buffers = nullptr;
    // Three placeholders, a number the blank page can't produce: their survival shows that a
    // failing call leaves the vector untouched.
    regions.assign(3, cv::Rect());
    QCOMPARE(multiImageCrop(bytes.data(), &buffers, 600, 600, byteline, bpp, regions, nullptr), -1);
    QVERIFY(!buffers);
    QCOMPARE(regions.size(), size_t(3));
}

void TestImageProcess::qimageWrappedAsMatrix()
{
    // 3 pixels of 3 bytes: rows padded to 12 bytes.
    QImage rgb(3, 2, QImage::Format_RGB888);
    rgb.fill(QColor(10, 20, 30));
    rgb.setPixelColor(1, 1, QColor(200, 100, 50));
    cv::Mat m = QImage2cvMat(rgb);
    QCOMPARE(m.type(), CV_8UC3);
    QCOMPARE(m.size(), cv::Size(3, 2));
    // The matrix has to take over the image's stride: a row has 9 bytes of pixels but takes 12,
    // and a packed matrix would read row 1 from the wrong place.
    QCOMPARE(m.step[0], size_t(rgb.bytesPerLine()));
    // The pixels are shared, not copied, so the matrix is valid just as long as the image keeps
    // this buffer. constBits is used because bits could detach the image.
    QCOMPARE(static_cast<const void *>(m.data), static_cast<const void *>(rgb.constBits()));
    // The channels keep the image's order, red first, whereas OpenCV's colour routines mostly
    // assume blue first.
    QCOMPARE(m.at<cv::Vec3b>(1, 1), cv::Vec3b(200, 100, 50));

    QImage indexed(5, 3, QImage::Format_Indexed8);
    // The value is a colour table index; the matrix shows the index itself, not a colour. The 5
    // pixels are padded to 8 bytes.
    indexed.fill(7);
    m = QImage2cvMat(indexed);
    QCOMPARE(m.type(), CV_8UC1);
    QCOMPARE(m.step[0], size_t(indexed.bytesPerLine()));
    QCOMPARE(m.at<uchar>(2, 4), uchar(7));

    for (QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32}) {
        QImage wide(4, 2, format);
        wide.fill(QColor(1, 2, 3));
        m = QImage2cvMat(wide);
        QCOMPARE(m.type(), CV_8UC4);
        QCOMPARE(static_cast<const void *>(m.data), static_cast<const void *>(wide.constBits()));
    }
    // A format with no matching matrix type and a null image both give an empty matrix, which
    // callers have to check for.
    QVERIFY(QImage2cvMat(QImage(8, 8, QImage::Format_Mono)).empty());
    QVERIFY(QImage2cvMat(QImage()).empty());
}

void TestImageProcess::newerStepSupersedesOlder()
{
    // Large enough for the slow filter below to be still at work when the next requests arrive.
    cv::Mat page(1500, 1500, CV_8UC3);
    cv::randu(page, 0, 255);
    AdjustmentRunner runner;
    runner.setPage(page, cv::Size(100, 100));
    QList<ImageAdjustment> delivered;
    cv::Mat lastShown;
    // The handler collects all deliveries, so a superseded result that slipped through would show
    // up in the count.
    connect(&runner, &AdjustmentRunner::computed, this,
            [&](const ImageAdjustment &s, const cv::Mat &, const cv::Mat &shown) {
                delivered.append(s);
                lastShown = shown;
            });

    // A slow step, then two more while it computes: only the newest shows.
    runner.request(step(ImageAdjustment::Bilateral, 20));
    runner.request(step(ImageAdjustment::Sharpen, 3));
    runner.request(step(ImageAdjustment::Blur, -5));
    // The event loop hasn't run since the first request, so no result can have been delivered yet.
    QVERIFY(runner.isBusy());
    // This wait runs the event loop, without which results from another thread couldn't arrive.
    QTRY_VERIFY_WITH_TIMEOUT(!runner.isBusy(), 60000);
    QCOMPARE(delivered.size(), 1);
    QCOMPARE(delivered.at(0).kind, ImageAdjustment::Blur);
    // The reference is computed directly at full size and then reduced. The match is exact because
    // runner and reference handle the same page and box.
    const cv::Mat expected = reducePage(applyAdjustment(page, step(ImageAdjustment::Blur, -5)), cv::Size(100, 100));
    QCOMPARE(cv::norm(lastShown, expected, cv::NORM_INF), 0.0);

    // Dropped steps and those of a page given up never show.
    runner.request(step(ImageAdjustment::Sharpen, 3));
    // Comes straight after the request, with no chance for a result to be delivered in between.
    runner.cancel();
    runner.request(step(ImageAdjustment::Sharpen, 4));
    // An empty page takes back the request just made as well; its result would belong to a page no
    // longer shown.
    runner.setPage(cv::Mat(), cv::Size());
    QTRY_VERIFY_WITH_TIMEOUT(!runner.isBusy(), 60000);
    // Still the one delivery from the first part.
    QCOMPARE(delivered.size(), 1);
}

void TestImageProcess::lowestChannelGrey()
{
    const cv::Mat colour(1, 2, CV_8UC3, cv::Scalar(90, 20, 200));
    // Filled with another value so that the write is visible. The output has three channels, and
    // all three receive the lowest one.
    cv::Mat out(1, 2, CV_8UC3, cv::Scalar::all(7));
    togray(colour, out);
    // The lowest of 90, 20 and 200. The usual weighted grey would be about 82.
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
    // Ten percent off 230 leaves 207, more than the 199 measured; for 210 it is 189, which passes.
    QTest::newRow("8 bit, too short") << 8 << 230 << 105 << -1;
    // Ten percent off 120 leaves 108, more than the 99 measured; for 105 it is 94.5, which passes.
    QTest::newRow("8 bit, too narrow") << 8 << 210 << 120 << -1;
    QTest::newRow("24 bit, within 10 %") << 24 << 210 << 105 << 0;
    QTest::newRow("1 bit, within 10 %") << 1 << 210 << 105 << 0;
    QTest::newRow("1 bit, too short") << 1 << 230 << 105 << -1;
    // Negative: 8 bits, the region turned. Leaning 20 degrees from upright
    // its box is reported at -70, past 45, and is taken on its other side:
    // still 99 wide and 199 high. Leaning 70 degrees it lies: 199 x 99.
    QTest::newRow("leaning 20, within 10 %") << -20 << 210 << 105 << 0;
    QTest::newRow("leaning 20, too short") << -20 << 230 << 105 << -1;
    QTest::newRow("leaning 70, lying") << -70 << 105 << 210 << 0;
    QTest::newRow("leaning 70, not upright") << -70 << 210 << 105 << -1;
}

void TestImageProcess::lengthDetection()
{
    QFETCH(int, bpp);
    QFETCH(int, expectedLength);
    QFETCH(int, expectedWidth);
    QFETCH(int, result);

    // The angle has to be taken from bpp before the line below replaces it: -20 becomes a turn of
    // 20 at 8 bits.
    const double turn = bpp < 0 ? -bpp : 0.0;
    if (bpp < 0)
        bpp = 8;
    cv::Mat page(300, 200, CV_8UC1, cv::Scalar(255));
    cv::rectangle(page, cv::Rect(50, 40, 100, 200), cv::Scalar(0), cv::FILLED);
    if (turn != 0.0)
        cv::cvtColor(boxesPage({cv::RotatedRect(cv::Point2f(300, 300), cv::Size2f(99, 199), turn)}), page,
                     cv::COLOR_BGR2GRAY);
    // Read after the turned page may have replaced the 200 x 300 one, because the two differ in
    // size.
    const int width = page.cols, height = page.rows;
    std::vector<unsigned char> bytes;
    int byteline = 0;
    if (bpp == 24) {
        cv::Mat colour;
        cv::cvtColor(page, colour, cv::COLOR_GRAY2BGR);
        // 200 columns of 3 bytes, with no padding.
        byteline = 600;
        bytes.assign(colour.data, colour.data + colour.total() * 3);
    } else if (bpp == 8) {
        byteline = width;
        bytes.assign(page.data, page.data + page.total());
    } else {
        // 200 columns of one bit. The fixed sizes here and in the loop hold because turned pages
        // are 8 bit and don't reach this branch.
        byteline = 25; // set bit = black
        bytes.assign(size_t(byteline) * 300, 0);
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 200; ++x)
                if (page.at<uchar>(y, x) == 0)
                    bytes[size_t(y) * byteline + x / 8] |= uchar(0x80 >> (x % 8));
    }
    QCOMPARE(autoLengthDetection(bytes.data(), width, height, byteline, bpp, expectedLength, expectedWidth), result);
}

void TestImageProcess::pnm_data()
{
    // A totalsize of 0 leaves the amount of data to the writer, which takes rows padded to 4
    // bytes: 3 pixels need 1, 3 or 9 bytes and so 4, 4 or 12, times 2 rows.
    QTest::addColumn<int>("bpp");
    QTest::addColumn<int>("totalsize");
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<int>("dataBytes");
    QTest::newRow("P4, 1 bit") << 1 << 0 << QByteArray("P4\n3 2\n") << 8;
    QTest::newRow("P5, 8 bit") << 8 << 0 << QByteArray("P5\n3 2\n255\n") << 8;
    QTest::newRow("P6, 24 bit, rows from the size") << 24 << 0 << QByteArray("P6\n3 2\n255\n") << 24;
    // 18 is 3 x 2 pixels of 3 bytes without padding. A given size is written as it is.
    QTest::newRow("P6, given size") << 24 << 18 << QByteArray("P6\n3 2\n255\n") << 18;
    // An unsupported depth still creates the file, but puts neither header nor data into it.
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
    // More than the 24 bytes the largest row of the table writes, so the writer stays inside the
    // buffer.
    std::vector<unsigned char> pixels(64);
    // Values from 1 to 64 without repeats, so skipped, repeated or reordered bytes show in the
    // comparison.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uchar(i + 1);
    SaveImageFileAsPnm(QFile::encodeName(path).constData(), 3, 2, bpp, pixels.data(), totalsize);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray all = file.readAll();
    QCOMPARE(all.left(header.size()), header);
    // Checks that nothing follows the data, which the comparison of the header and the data alone
    // would miss.
    QCOMPARE(all.size(), header.size() + dataBytes);
    // The bytes go out in memory order, row padding included; the rows aren't packed on the way.
    QCOMPARE(all.mid(header.size()), QByteArray(reinterpret_cast<const char *>(pixels.data()), dataBytes));

    // An unwritable path writes nothing and does not fail loudly.
    SaveImageFileAsPnm(QFile::encodeName(dir.filePath("missing/page.pnm")).constData(), 3, 2, bpp, pixels.data(), 0);
    // The folder doesn't exist, and the call must not create it or the file.
    QVERIFY(!QFile::exists(dir.filePath("missing/page.pnm")));
}

// Runs without a display but still sets up a QCoreApplication, whose event loop the runner test
// needs. The moc file below is included because the class with Q_OBJECT is declared in this source
// file.
QTEST_GUILESS_MAIN(TestImageProcess)
#include "tst_imageprocess.moc"
