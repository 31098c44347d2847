// The millimetre ruler and the preview box: the ruler's step, heights that
// give no ruler, the display scale and the selection drawn with the mouse.
#include "preview.h"
#include "previewbox.h"

#include <QSignalSpy>
#include <QtTest>

#include <limits>

namespace {

bool isDark(QRgb p)
{
    return qGray(p) < 128;
}

// Positions of dark pixels along one row (or column) of the ruler.
QList<int> darkAlongRow(const QImage &image, int y, int from, int to)
{
    QList<int> xs;
    for (int x = from; x < to; ++x)
        if (isDark(image.pixel(x, y)))
            xs << x;
    return xs;
}

QList<int> darkAlongColumn(const QImage &image, int x, int from, int to)
{
    QList<int> ys;
    for (int y = from; y < to; ++y)
        if (isDark(image.pixel(x, y)))
            ys << y;
    return ys;
}

QImage rulerFor(float height)
{
    PreView ruler;
    ruler.resize(400, 600);
    ruler.setMaxHeight(height);
    return ruler.grab().toImage();
}

} // namespace

class TestPreview : public QObject
{
    Q_OBJECT
private slots:
    void rulerStep_data();
    void rulerStep();
    void heightWithoutRuler_data();
    void heightWithoutRuler();
    void previewIsShown315Wide_data();
    void previewIsShown315Wide();
    void selectionByMouse_data();
    void selectionByMouse();
};

void TestPreview::rulerStep_data()
{
    QTest::addColumn<float>("height");
    QTest::addColumn<int>("step");
    QTest::newRow("A4 297 mm") << 297.0f << 30;
    QTest::newRow("400 mm") << 400.0f << 20;
    QTest::newRow("250 mm raised") << 250.0f << 35;
    QTest::newRow("356 mm") << 356.0f << 25;
    QTest::newRow("2000 mm") << 2000.0f << 5;
    // 8000 / h below 1 would give a step of 0.
    QTest::newRow("taller than 8000 mm") << 9000.0f << 5;
}

void TestPreview::rulerStep()
{
    QFETCH(float, height);
    QFETCH(int, step);
    const QImage image = rulerFor(height);

    // Only the 20-mm ticks reach above y 26 (left of x 31): the first two
    // sit one and two steps from the origin (35, 30).
    const QList<int> across = darkAlongRow(image, 24, 36, 36 + 2 * step + 1);
    QCOMPARE(across, QList<int>({35 + step, 35 + 2 * step}));
    const QList<int> down = darkAlongColumn(image, 29, 31, 31 + 2 * step);
    QCOMPARE(down, QList<int>({30 + step, 30 + 2 * step}));
    // The 4-mm ticks divide a step into five.
    QVERIFY(isDark(image.pixel(35 + step / 5, 28)));
}

void TestPreview::heightWithoutRuler_data()
{
    QTest::addColumn<float>("height");
    QTest::newRow("zero lines") << 0.0f;
    QTest::newRow("negative") << -3.0f;
    QTest::newRow("not a number") << std::numeric_limits<float>::quiet_NaN();
}

void TestPreview::heightWithoutRuler()
{
    QFETCH(float, height);
    // Nothing before the first ruler...
    QVERIFY(darkAlongRow(rulerFor(height), 5, 0, 400).isEmpty());

    // ...and a refused height keeps the ruler already drawn.
    PreView ruler;
    ruler.resize(400, 600);
    ruler.setMaxHeight(297);
    ruler.setMaxHeight(height);
    QVERIFY(isDark(ruler.grab().toImage().pixel(65, 24)));
}

void TestPreview::previewIsShown315Wide_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("A4 at 200 dpi") << QSize(1654, 2339);
    QTest::newRow("1700 wide") << QSize(1700, 1000);
    QTest::newRow("narrow") << QSize(420, 300);
}

void TestPreview::previewIsShown315Wide()
{
    QFETCH(QSize, size);
    PreviewBox box;
    box.resize(370, 480);

    QImage none;
    QVERIFY(!box.setImage(none));

    QImage page(size, QImage::Format_RGB888);
    page.fill(Qt::black);
    QVERIFY(box.setImage(page));
    // The box keeps its own pixels.
    page.fill(Qt::white);

    const QImage shown = box.grab().toImage();
    QCOMPARE(darkAlongRow(shown, 10, 0, 370).size(), 315);
    const int expectedHeight = qRound(size.height() * 315.0 / size.width());
    QVERIFY(qAbs(darkAlongColumn(shown, 10, 0, 480).size() - expectedHeight) <= 1);
}

void TestPreview::selectionByMouse_data()
{
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<QRect>("selection");
    // A 1700 x 2200 image is shown 315 x 407.
    QTest::newRow("drag") << QPoint(10, 10) << QPoint(100, 60) << QRect(10, 10, 90, 50);
    QTest::newRow("drag backwards") << QPoint(100, 60) << QPoint(10, 10) << QRect(10, 10, 90, 50);
    QTest::newRow("past the image") << QPoint(10, 10) << QPoint(360, 470) << QRect(10, 10, 305, 397);
    QTest::newRow("click") << QPoint(10, 10) << QPoint(10, 10) << QRect(10, 10, 1, 1);
}

void TestPreview::selectionByMouse()
{
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(QRect, selection);

    PreviewBox box;
    box.resize(370, 480);
    QImage page(1700, 2200, QImage::Format_RGB888);
    page.fill(Qt::gray);
    box.setImage(page);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QSignalSpy spy(&box, &PreviewBox::selected);

    QTest::mousePress(&box, Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(&box, to);
    QTest::mouseRelease(&box, Qt::LeftButton, Qt::NoModifier, to);
    box.repaint();
    QVERIFY(!spy.isEmpty());
    QCOMPARE(spy.last().at(0).toRect(), selection);
    QCOMPARE(spy.last().at(1).toFloat(), 1.5f);

    // The right button drops it: nothing is reported any more.
    QTest::mouseClick(&box, Qt::RightButton, Qt::NoModifier, QPoint(200, 200));
    spy.clear();
    box.repaint();
    QVERIFY(spy.isEmpty());
}

QTEST_MAIN(TestPreview)
#include "tst_preview.moc"
