// The millimetre ruler: its standard for a maximum height and the ticks it
// draws; the bare frame for heights that give no scale. The framed panel's
// outline.

#include "mywidget.h"
#include "previewui.h"

#include <QtTest>

namespace {

// A grey threshold instead of an exact colour lets a softened line still count as drawn.
bool dark(const QImage &img, int x, int y)
{
    return qGray(img.pixel(x, y)) < 128;
}

} // namespace

class TestRuler : public QObject
{
    Q_OBJECT

private slots:
    void standard_data();
    void standard();
    void ticksOf297mm();
    void redrawReplacesTheScale();
    void noScaleDrawsTheFrameOnly_data();
    void noScaleDrawsTheFrameOnly();
    void nothingBeforeTheFirstHeight();
    void panelFrameIsEven();
};

void TestRuler::standard_data()
{
    QTest::addColumn<float>("mm");
    QTest::addColumn<int>("standard");
    // The rows follow 10000 / mm, cut to a whole number and raised to a multiple of 5: 10000 / 297
    // gives 33, raised to 35, while 10000 / 400 is exactly 25.
    QTest::newRow("297 raised to 35") << 297.0f << 35;
    QTest::newRow("355.6 raised to 30") << 355.6f << 30;
    QTest::newRow("500 stays 20") << 500.0f << 20;
    QTest::newRow("400 stays 25") << 400.0f << 25;
    QTest::newRow("10000 gives 1, raised to 5") << 10000.0f << 5;
    // 10000 / 20000 is cut to 0, and 0 is not raised to 5: it means that there is no scale.
    QTest::newRow("20000 mm") << 20000.0f << 0;
    QTest::newRow("0 mm") << 0.0f << 0;
    QTest::newRow("negative") << -5.0f << 0;
}

void TestRuler::standard()
{
    QFETCH(float, mm);
    QFETCH(int, standard);
    PreViewUI ruler;
    ruler.setMaxHeight(mm);
    QCOMPARE(ruler.getStandard(), standard);
}

void TestRuler::ticksOf297mm()
{
    PreViewUI ruler;
    // The size leaves room for one more step than the scale has, at x = 385 and y = 555, so a
    // missing tick there is not just clipped away.
    ruler.resize(400, 600);
    ruler.setMaxHeight(297);
    // grab() renders the ruler although it was never shown.
    const QImage img = ruler.grab().toImage();
    // Nine major steps across, fourteen down, each 35 pixels from (35, 30).
    for (int i = 1; i <= 9; ++i)
        QVERIFY2(dark(img, 35 + 35 * i, 23), qPrintable(QString::number(i)));
    QVERIFY(!dark(img, 35 + 35 * 10, 23));
    for (int i = 1; i <= 14; ++i)
        QVERIFY2(dark(img, 28, 30 + 35 * i), qPrintable(QString::number(i)));
    QVERIFY(!dark(img, 28, 30 + 35 * 15));
    // Minor ticks every 7 pixels reach only 4 pixels up.
    QVERIFY(dark(img, 42, 27));
    // Row 23 is 7 pixels above the axis at y = 30, beyond a minor tick but still within a major
    // one. That is why the major ticks are probed there.
    QVERIFY(!dark(img, 42, 23));
}

void TestRuler::redrawReplacesTheScale()
{
    PreViewUI ruler;
    ruler.resize(400, 600);
    ruler.setMaxHeight(297);
    ruler.setMaxHeight(400);
    QCOMPARE(ruler.getStandard(), 25);
    const QImage img = ruler.grab().toImage();
    // With a standard of 25 the first major tick stands at 35 + 25 = 60.
    QVERIFY(dark(img, 60, 23));
    QVERIFY(!dark(img, 70, 23)); // the first major tick of 297 mm is gone
}

void TestRuler::noScaleDrawsTheFrameOnly_data()
{
    QTest::addColumn<float>("mm");
    QTest::newRow("20000 mm") << 20000.0f;
    QTest::newRow("0 mm") << 0.0f;
}

void TestRuler::noScaleDrawsTheFrameOnly()
{
    QFETCH(float, mm);
    PreViewUI ruler;
    ruler.resize(400, 600);
    ruler.setMaxHeight(mm);
    const QImage img = ruler.grab().toImage();
    QVERIFY(dark(img, 5, 100));   // frame
    QVERIFY(dark(img, 200, 30));  // horizontal axis
    QVERIFY(dark(img, 35, 300));  // vertical axis
    // The scan starts just past the vertical axis at x = 35 and stops short of the right edge, so
    // neither axis nor frame is taken for a tick.
    for (int x = 36; x < 390; ++x)
        QVERIFY2(!dark(img, x, 23), qPrintable(QString::number(x)));
    for (int y = 31; y < 590; ++y)
        QVERIFY2(!dark(img, 28, y), qPrintable(QString::number(y)));
}

// Before setMaxHeight() is called even the frame is absent, unlike after a height that gives no
// scale. Both probes are points that are dark in that other case.
void TestRuler::nothingBeforeTheFirstHeight()
{
    PreViewUI ruler;
    ruler.resize(400, 600);
    const QImage img = ruler.grab().toImage();
    QVERIFY(!dark(img, 200, 30));
    QVERIFY(!dark(img, 5, 100));
}

void TestRuler::panelFrameIsEven()
{
    QWidget window;
    // A parent's style sheet also applies to its children, so the panel is rendered on white
    // without a style of its own.
    window.setStyleSheet(QStringLiteral("background-color: white;"));
    MyWidget panel(&window);
    panel.setGeometry(10, 10, 60, 40);
    window.resize(80, 60);
    const QImage img = panel.grab().toImage();
    const QRgb frame = qRgb(216, 216, 216);
    const QRgb inside = qRgb(255, 255, 255);
    // The alpha byte is masked off on both sides of the comparison, since only the colour matters
    // and qRgb() sets alpha to 255.
    const auto pixel = [&img](int x, int y) { return img.pixel(x, y) & 0xffffff; };
    // One pixel of the line on each side, the other half outside.
    for (int y : {0, 20, 39}) {
        QCOMPARE(pixel(0, y), frame & 0xffffff);
        QCOMPARE(pixel(59, y), frame & 0xffffff);
    }
    for (int x : {0, 30, 59}) {
        QCOMPARE(pixel(x, 0), frame & 0xffffff);
        QCOMPARE(pixel(x, 39), frame & 0xffffff);
    }
    // The second pixel from each side must already be background, which catches a line two pixels
    // wide or one smeared by smoothing.
    QCOMPARE(pixel(1, 20), inside & 0xffffff);
    QCOMPARE(pixel(58, 20), inside & 0xffffff);
    QCOMPARE(pixel(30, 1), inside & 0xffffff);
    QCOMPARE(pixel(30, 38), inside & 0xffffff);
}

QTEST_MAIN(TestRuler)
#include "tst_ruler.moc"
