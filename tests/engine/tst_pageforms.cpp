// Colour detection and the multi-stream forms of a page, as tables over
// small synthetic pages.
#include "pageforms.h"

#include <QtTest>

#include <cstdlib>
#include <vector>

namespace {

// A colour page of width x height, light grey, with `coloured` red pixels
// and one pixel of the given grey at (0, 0).
std::vector<unsigned char> colourPage(int width, int height, int coloured, int firstGrey, SANE_Parameters *p)
{
    *p = SANE_Parameters{SANE_FRAME_RGB, SANE_TRUE, width * 3, width, height, 8};
    std::vector<unsigned char> page(size_t(width) * height * 3, 220);
    page[0] = page[1] = page[2] = static_cast<unsigned char>(firstGrey);
    for (int k = 0; k < coloured; ++k) {
        // Starts at pixel 1 so that the grey pixel at (0, 0) survives; coloured must therefore
        // stay below width * height.
        unsigned char *px = &page[3 * size_t(k + 1)];
        px[0] = 230;
        px[1] = px[2] = 200;
    }
    return page;
}

// Reads a one-bit page, where a set bit is black and the leftmost pixel is the highest bit: x = 15
// is mask 0x01 of the row's second byte. p must already describe the converted page.
bool black(const unsigned char *page, const SANE_Parameters &p, int x, int y)
{
    return page[size_t(y) * p.bytes_per_line + x / 8] & (0x80 >> (x % 8));
}

} // namespace

// Both conversions update the SANE_Parameters in place and return a new buffer that the caller
// frees with std::free(), or null when there is no new form.
class TestPageForms : public QObject
{
    Q_OBJECT
private slots:
    void colourDetection_data();
    void colourDetection();
    void multiStream();
};

void TestPageForms::colourDetection_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("coloured");
    QTest::addColumn<int>("firstGrey");
    QTest::addColumn<bool>("becomesBlackAndWhite");
    QTest::addColumn<bool>("firstBlack");
    // 100 x 100 pages: 10 coloured pixels are 0.1 %, 20 are 0.2 %.
    QTest::newRow("0.1 % coloured") << 100 << 10 << 150 << true << true;
    // The page stays in colour here, so the test returns before it looks at firstBlack.
    QTest::newRow("0.2 % coloured") << 100 << 20 << 150 << false << false;
    // A width divisible by 8 shows the spare byte per row: 16 / 8 + 1 = 3, although two bytes
    // would hold the pixels.
    QTest::newRow("width 16, grey 200 stays white") << 16 << 0 << 200 << true << false;
    QTest::newRow("width 16, grey 150 turns black") << 16 << 0 << 150 << true << true;
}

void TestPageForms::colourDetection()
{
    QFETCH(int, width);
    QFETCH(int, coloured);
    QFETCH(int, firstGrey);
    QFETCH(bool, becomesBlackAndWhite);
    QFETCH(bool, firstBlack);
    SANE_Parameters p;
    const std::vector<unsigned char> page = colourPage(width, 100, coloured, firstGrey, &p);
    unsigned char *bw = ColorDetectionForm(page.data(), &p, 2);
    QCOMPARE(bw != nullptr, becomesBlackAndWhite);
    if (!bw) {
        // A null result must leave the parameters alone, since they still describe the colour
        // page.
        QCOMPARE(p.format, SANE_FRAME_RGB);
        QCOMPARE(p.bytes_per_line, width * 3);
        return;
    }
    QCOMPARE(p.format, SANE_FRAME_GRAY);
    QCOMPARE(p.depth, 1);
    QCOMPARE(p.bytes_per_line, width / 8 + 1);
    QCOMPARE(black(bw, p, 0, 0), firstBlack);
    // The last pixel is light grey; a wrong row length would make this read land elsewhere.
    QVERIFY(!black(bw, p, width - 1, 99));
    std::free(bw);
}

void TestPageForms::multiStream()
{
    // Greys 150 and 180 on each side of 168; the colour pixel's grey is
    // 0.3 * 250 + 0.59 * 100 + 0.11 * 10 = 135.1.
    SANE_Parameters p{SANE_FRAME_RGB, SANE_TRUE, 16 * 3 + 4, 16, 2, 8};
    // Rows are 52 bytes long but use only 48, so the conversion has to step by bytes_per_line and
    // drop the padding.
    std::vector<unsigned char> page(size_t(p.bytes_per_line) * 2, 250);
    auto set = [&](int x, int y, int r, int g, int b) {
        unsigned char *px = &page[size_t(y) * p.bytes_per_line + 3 * x];
        px[0] = r, px[1] = g, px[2] = b;
    };
    set(0, 0, 150, 150, 150);
    set(1, 0, 180, 180, 180);
    set(15, 1, 250, 100, 10);

    unsigned char *grey = MultiStreamForm(page.data(), &p);
    QVERIFY(grey);
    QCOMPARE(p.format, SANE_FRAME_GRAY);
    QCOMPARE(p.depth, 8);
    QCOMPARE(p.bytes_per_line, 16);
    QCOMPARE(int(grey[0]), 150);
    QCOMPARE(int(grey[1]), 180);
    // Row 1 starts at byte 16 of the grey page; 135.1 is stored as 135.
    QCOMPARE(int(grey[16 + 15]), 135);

    // The first call left p describing an 8-bit grey page, and that makes this second call produce
    // the one-bit form. Against 168, greys 150 and 135 turn black while 180 and 250 stay white.
    unsigned char *bw = MultiStreamForm(grey, &p);
    QVERIFY(bw);
    QCOMPARE(p.depth, 1);
    QCOMPARE(p.bytes_per_line, 3);
    QVERIFY(black(bw, p, 0, 0));
    QVERIFY(!black(bw, p, 1, 0));
    QVERIFY(black(bw, p, 15, 1));
    QVERIFY(!black(bw, p, 2, 0));

    // One bit is the last form, so a third call returns null.
    QCOMPARE(MultiStreamForm(bw, &p), nullptr);
    // Each call allocated its own buffer and did not free its input, so both are released here.
    std::free(grey);
    std::free(bw);
}

QTEST_GUILESS_MAIN(TestPageForms)
#include "tst_pageforms.moc"
