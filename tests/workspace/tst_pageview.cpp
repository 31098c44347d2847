// The page view: fitting and zoom limits, the picks it reports in image
// pixels (rectangle, split line, rotation guide) and panning by drag.
#include "myscrollarea.h"
#include "picturebox.h"

#include <QApplication>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

namespace {

QImage page(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
}

void mouse(QWidget *w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons,
           QPoint global = QPoint(-1, -1))
{
    if (global == QPoint(-1, -1))
        global = w->mapToGlobal(pos);
    QMouseEvent e(type, pos, global, button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// Press at `from`, drag to `to` with the left button, release there.
void drag(QWidget *w, QPoint from, QPoint to)
{
    mouse(w, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    mouse(w, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    mouse(w, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

void rightClick(QWidget *w, QPoint at)
{
    mouse(w, QEvent::MouseButtonPress, at, Qt::RightButton, Qt::RightButton);
    mouse(w, QEvent::MouseButtonRelease, at, Qt::RightButton, Qt::NoButton);
}

// One-pixel detail that any resampling would blur.
QImage checker(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, (x + y) % 2 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    return img;
}

} // namespace

struct PictureBox::TestAccess
{
    static double &scale(PictureBox *box) { return box->m_scale; }
    static int mode(PictureBox *box) { return box->m_mode; }
    static const QImage &display(PictureBox *box) { return box->m_display; }
    static const QImage &image(PictureBox *box) { return box->m_image; }
};

class TestPageView : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void fitPlacesPage_data();
    void fitPlacesPage();
    void rectangleAtZoomedScale();
    void zoomLimits_data();
    void zoomLimits();
    void zoomStartsFromFitAndSurvivesPageChange();
    void reducedCopyMadeOnAWorker();
    void splitPoint_data();
    void splitPoint();
    void abandonedSplitDoesNotSplitLater();
    void rotationGuide_data();
    void rotationGuide();
    void panDeadZone_data();
    void panDeadZone();

private:
    // The page view in its scroll area, as the main window hosts it, with a
    // viewport of exactly `viewport` pixels.
    void host(QSize viewport, const QImage &image);
    double scale() const { return PictureBox::TestAccess::scale(m_box); }
    int mode() const { return PictureBox::TestAccess::mode(m_box); }

    MyScrollArea *m_area = nullptr;
    PictureBox *m_box = nullptr;
};

void TestPageView::init()
{
    m_area = new MyScrollArea;
    m_area->setFrameShape(QFrame::NoFrame);
    m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_box = new PictureBox(m_area);
    m_area->setWidget(m_box);
}

void TestPageView::cleanup()
{
    delete m_area;
    m_area = nullptr;
    m_box = nullptr;
}

void TestPageView::host(QSize viewport, const QImage &image)
{
    m_area->resize(viewport);
    m_area->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_area));
    QCOMPARE(m_area->viewport()->size(), viewport);
    QVERIFY(m_box->setImage(image));
    QTRY_VERIFY(scale() > 0);
}

void TestPageView::fitPlacesPage_data()
{
    QTest::addColumn<QSize>("pageSize");
    QTest::addColumn<double>("fit");
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<QRect>("picked");

    // Viewport 800 x 600; the page is centred on the axis with room to spare.
    QTest::newRow("small page enlarged, margins above and below")
        << QSize(400, 200) << 2.0 << QPoint(21, 141) << QPoint(181, 221) << QRect(QPoint(10, 20), QPoint(90, 60));
    QTest::newRow("wide page shrunk")
        << QSize(2000, 1000) << 0.4 << QPoint(5, 109) << QPoint(301, 301) << QRect(QPoint(12, 22), QPoint(752, 502));
    QTest::newRow("tall page at scale 1, margins left and right")
        << QSize(300, 600) << 1.0 << QPoint(260, 10) << QPoint(350, 500) << QRect(QPoint(10, 10), QPoint(100, 500));
    QTest::newRow("tall page shrunk")
        << QSize(1000, 2400) << 0.25 << QPoint(300, 10) << QPoint(500, 590)
        << QRect(QPoint(100, 40), QPoint(900, 2360));
}

void TestPageView::fitPlacesPage()
{
    QFETCH(QSize, pageSize);
    QFETCH(double, fit);
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(QRect, picked);

    host(QSize(800, 600), page(pageSize.width(), pageSize.height()));
    QCOMPARE(scale(), fit);
    QCOMPARE(m_box->size(), QSize(800, 600));

    QSignalSpy spy(m_box, &PictureBox::selected);
    m_box->setRipewhiteEnable(IMAGECUT);
    drag(m_box, from, to);
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(0).toRect(), picked);
    QCOMPARE(spy.at(0).at(1).toInt(), int(IMAGECUT));
}

// At a fixed scale, with the page wider than the viewport, each rectangle
// tool reports once in image pixels, whichever way the drag went.
void TestPageView::rectangleAtZoomedScale()
{
    host(QSize(800, 600), page(2000, 1000));
    QCOMPARE(scale(), 0.4);
    m_box->zoomout();
    QCOMPARE(scale(), 0.5);
    // Only the height fits: the view spans the viewport's height, page centred.
    QTRY_COMPARE(m_box->size(), QSize(1000, 600));

    QSignalSpy spy(m_box, &PictureBox::selected);
    const QRect expected(QPoint(402, 102), QPoint(1202, 702));
    for (IMAGE_OPTION tool : {RIPEWHITE, REMOVEBL, IMAGECUT}) {
        spy.clear();
        m_box->setRipewhiteEnable(tool);
        drag(m_box, QPoint(601, 401), QPoint(201, 101));
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.at(0).at(0).toRect(), expected);
        QCOMPARE(spy.at(0).at(1).toInt(), int(tool));

        // The tool is spent.
        drag(m_box, QPoint(100, 100), QPoint(300, 300));
        QCOMPARE(spy.size(), 1);
    }

    // A right-button release ends the tool without a pick.
    m_box->setRipewhiteEnable(RIPEWHITE);
    rightClick(m_box, QPoint(300, 300));
    drag(m_box, QPoint(100, 100), QPoint(300, 300));
    QCOMPARE(spy.size(), 1);
}

void TestPageView::zoomLimits_data()
{
    QTest::addColumn<double>("from");
    QTest::addColumn<bool>("enlarge");
    QTest::addColumn<bool>("withImage");
    QTest::addColumn<double>("expected");

    QTest::newRow("enlarge below the limit") << 2.85 << true << true << 2.95;
    QTest::newRow("enlarge to 3.05 refused") << 2.95 << true << true << 2.95;
    QTest::newRow("shrink above the limit") << 0.15 << false << true << 0.05;
    QTest::newRow("shrink to 0 refused") << 0.1 << false << true << 0.1;
    QTest::newRow("shrink below 0 refused") << 0.05 << false << true << 0.05;
    QTest::newRow("enlarge without a page") << 1.0 << true << false << 1.0;
    QTest::newRow("shrink without a page") << 1.0 << false << false << 1.0;
}

void TestPageView::zoomLimits()
{
    QFETCH(double, from);
    QFETCH(bool, enlarge);
    QFETCH(bool, withImage);
    QFETCH(double, expected);

    host(QSize(800, 600), page(400, 200));
    m_box->setMode(PictureBox::AUTO_SIZE);
    PictureBox::TestAccess::scale(m_box) = from;
    if (!withImage)
        m_box->clearpaint();
    const QSize before = m_box->size();

    enlarge ? m_box->zoomout() : m_box->zoomin();
    QCOMPARE(scale(), expected);
    if (qFuzzyCompare(from, expected))
        QCOMPARE(m_box->size(), before);
    else
        QCOMPARE(m_box->size(), QSize(qRound(400 * expected), qRound(200 * expected)));
}

void TestPageView::zoomStartsFromFitAndSurvivesPageChange()
{
    host(QSize(800, 600), page(400, 200));
    QCOMPARE(scale(), 2.0);

    m_box->zoomout();
    QCOMPARE(mode(), int(PictureBox::AUTO_SIZE));
    QCOMPARE(scale(), 2.1);
    QTRY_COMPARE(m_box->size(), QSize(840, 600));

    // A new page keeps the zoom; a null one is refused. Above scale 1 the
    // page is shown as it is, without a resampled copy at the zoomed size.
    const QImage next = checker(300, 300);
    QVERIFY(m_box->setImage(next));
    QCOMPARE(mode(), int(PictureBox::AUTO_SIZE));
    QCOMPARE(scale(), 2.1);
    QCOMPARE(PictureBox::TestAccess::display(m_box).convertToFormat(QImage::Format_RGB32), next);
    QTRY_COMPARE(m_box->size(), QSize(800, 630));
    QVERIFY(!m_box->setImage(QImage()));
    QCOMPARE(PictureBox::TestAccess::image(m_box).size(), QSize(300, 300));

    m_box->setautosize();
    QCOMPARE(mode(), int(PictureBox::AUTO_ZOOM));
    QTRY_COMPARE(scale(), 2.0);
    QCOMPARE(m_box->size(), QSize(800, 600));

    // A fit scale of 3 or more leaves no room to enlarge.
    QVERIFY(m_box->setImage(page(100, 100)));
    QTRY_COMPARE(scale(), 6.0);
    m_box->zoomout();
    QCOMPARE(scale(), 6.0);
    QCOMPARE(mode(), int(PictureBox::AUTO_ZOOM));
}

// A zoom step or a new window size has its reduced copy made by a worker:
// the view paints the copy it has until the worker's signal.
void TestPageView::reducedCopyMadeOnAWorker()
{
    host(QSize(800, 600), checker(2000, 1000));
    auto display = [this] { return PictureBox::TestAccess::display(m_box).size(); };
    QCOMPARE(scale(), 0.4);
    QCOMPARE(display(), QSize(800, 400));
    QSignalSpy made(m_box, &PictureBox::displayUpdated);

    m_box->zoomout();
    QCOMPARE(scale(), 0.5);
    QCOMPARE(display(), QSize(800, 400));
    QVERIFY(made.wait());
    QCOMPARE(display(), QSize(1000, 500));
    // Smoothly reduced: the one-pixel checker turns grey.
    const QColor grey = PictureBox::TestAccess::display(m_box).pixelColor(500, 250);
    QVERIFY2(grey.red() > 60 && grey.red() < 200, qPrintable(grey.name()));

    // Fitted again into a smaller window.
    m_box->setautosize();
    m_area->resize(400, 300);
    QTRY_COMPARE(scale(), 0.2);
    QCOMPARE(display(), QSize(1000, 500));
    QVERIFY(made.wait());
    QCOMPARE(display(), QSize(400, 200));

    // From scale 1 up the page itself is painted: no copy is made.
    made.clear();
    m_box->setMode(PictureBox::AUTO_SIZE);
    PictureBox::TestAccess::scale(m_box) = 0.95;
    m_box->zoomout();
    QVERIFY(made.wait());
    QCOMPARE(display(), QSize(2000, 1000));
    QCOMPARE(PictureBox::TestAccess::display(m_box), PictureBox::TestAccess::image(m_box));
}

void TestPageView::splitPoint_data()
{
    QTest::addColumn<int>("direction");
    QTest::addColumn<bool>("toolFirst");
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<QPoint>("picked");

    // Page 400 x 200 at scale 2, 100 pixels of margin above and below.
    QTest::newRow("top and bottom") << 1 << false << QPoint(101, 351) << QPoint(50, 125);
    QTest::newRow("below the page, unclamped") << 1 << false << QPoint(101, 551) << QPoint(50, 225);
    QTest::newRow("left and right, above the page") << 2 << true << QPoint(301, 51) << QPoint(150, -25);
}

void TestPageView::splitPoint()
{
    QFETCH(int, direction);
    QFETCH(bool, toolFirst);
    QFETCH(QPoint, to);
    QFETCH(QPoint, picked);

    host(QSize(800, 600), page(400, 200));
    QCOMPARE(scale(), 2.0);

    QSignalSpy spy(m_box, &PictureBox::selected_split_point);
    QSignalSpy rects(m_box, &PictureBox::selected);
    if (toolFirst) {
        m_box->setRipewhiteEnable(SPLITIMAGE);
        m_box->setSplitImage(direction);
    } else {
        m_box->setSplitImage(direction);
        m_box->setRipewhiteEnable(SPLITIMAGE);
    }
    drag(m_box, QPoint(101, 301), to);
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(0).toPoint(), picked);
    QCOMPARE(spy.at(0).at(1).toInt(), direction);
    QCOMPARE(rects.size(), 0);

    drag(m_box, QPoint(101, 301), to);
    QCOMPARE(spy.size(), 1);
}

// A split chosen and then dismissed with the right button must not turn the
// next rectangle pick into a page split.
void TestPageView::abandonedSplitDoesNotSplitLater()
{
    host(QSize(800, 600), page(400, 200));
    QSignalSpy splits(m_box, &PictureBox::selected_split_point);
    QSignalSpy rects(m_box, &PictureBox::selected);

    m_box->setSplitImage(1);
    m_box->setRipewhiteEnable(SPLITIMAGE);
    mouse(m_box, QEvent::MouseButtonPress, QPoint(101, 301), Qt::LeftButton, Qt::LeftButton);
    mouse(m_box, QEvent::MouseMove, QPoint(101, 351), Qt::NoButton, Qt::LeftButton);
    mouse(m_box, QEvent::MouseButtonRelease, QPoint(101, 351), Qt::RightButton, Qt::LeftButton);
    mouse(m_box, QEvent::MouseButtonRelease, QPoint(101, 351), Qt::LeftButton, Qt::NoButton);
    QCOMPARE(splits.size(), 0);

    m_box->setRipewhiteEnable(RIPEWHITE);
    drag(m_box, QPoint(21, 141), QPoint(181, 221));
    QCOMPARE(rects.size(), 1);
    QCOMPARE(splits.size(), 0);
}

void TestPageView::rotationGuide_data()
{
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<int>("angle");

    // Pressed at the page's centre (view 401, 301); scale 2.
    QTest::newRow("up and right") << QPoint(421, 281) << 45;
    QTest::newRow("straight up") << QPoint(401, 261) << 90;
    QTest::newRow("up and left, steep") << QPoint(391, 261) << 105;
    QTest::newRow("left") << QPoint(381, 301) << 180;
    QTest::newRow("down and left") << QPoint(361, 321) << 206;
    QTest::newRow("straight down") << QPoint(401, 341) << 270;
    QTest::newRow("down and right") << QPoint(421, 321) << 315;
    QTest::newRow("right") << QPoint(441, 301) << 0;
    QTest::newRow("above the page, clamped to its top") << QPoint(799, 1) << 26;
}

void TestPageView::rotationGuide()
{
    QFETCH(QPoint, to);
    QFETCH(int, angle);

    host(QSize(800, 600), page(400, 200));
    QSignalSpy spy(m_box, &PictureBox::mimagemagick);
    m_box->setRipewhiteEnable(IMAGEMAGICK);
    drag(m_box, QPoint(401, 301), to);
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), angle);
}

void TestPageView::panDeadZone_data()
{
    QTest::addColumn<bool>("panMode");
    QTest::addColumn<QList<QPoint>>("moves");
    QTest::addColumn<QPoint>("scrolled");

    // Moves are relative to the first move of the drag.
    QTest::newRow("within 9 pixels") << true << QList<QPoint>{{9, 9}, {-9, -9}, {0, 9}, {-9, 0}} << QPoint(0, 0);
    QTest::newRow("10 pixels right") << true << QList<QPoint>{{5, 0}, {10, 0}} << QPoint(-10, 0);
    QTest::newRow("10 pixels up") << true << QList<QPoint>{{0, -10}} << QPoint(0, 10);
    QTest::newRow("then every pixel counts") << true << QList<QPoint>{{10, 0}, {11, 1}, {9, 2}} << QPoint(-9, -2);
    QTest::newRow("pan mode off") << false << QList<QPoint>{{30, 30}, {60, 60}} << QPoint(0, 0);
}

void TestPageView::panDeadZone()
{
    QFETCH(bool, panMode);
    QFETCH(QList<QPoint>, moves);
    QFETCH(QPoint, scrolled);

    // A page larger than the viewport on both axes.
    host(QSize(300, 300), page(1000, 1000));
    m_box->zoomout();
    QTRY_COMPARE(m_box->size(), QSize(400, 400));
    QScrollBar *h = m_area->horizontalScrollBar();
    QScrollBar *v = m_area->verticalScrollBar();
    QTRY_COMPARE(h->maximum(), 100);
    QCOMPARE(v->maximum(), 100);
    h->setValue(50);
    v->setValue(50);
    m_area->setMouseMoveEnable(panMode);

    // Drags land on the page view, which covers the viewport.
    const QPoint local(150, 150);
    const QPoint start(1000, 1000);
    mouse(m_box, QEvent::MouseButtonPress, local, Qt::LeftButton, Qt::LeftButton, start);
    mouse(m_box, QEvent::MouseMove, local, Qt::NoButton, Qt::LeftButton, start);
    for (const QPoint &d : moves)
        mouse(m_box, QEvent::MouseMove, local + d, Qt::NoButton, Qt::LeftButton, start + d);
    mouse(m_box, QEvent::MouseButtonRelease, local, Qt::LeftButton, Qt::NoButton, start + moves.last());
    QCOMPARE(QPoint(h->value(), v->value()) - QPoint(50, 50), scrolled);

    // A new drag starts with a dead zone again.
    if (panMode) {
        const QPoint base(h->value(), v->value());
        mouse(m_box, QEvent::MouseButtonPress, local, Qt::LeftButton, Qt::LeftButton, start);
        mouse(m_box, QEvent::MouseMove, local, Qt::NoButton, Qt::LeftButton, start);
        mouse(m_box, QEvent::MouseMove, local, Qt::NoButton, Qt::LeftButton, start + QPoint(5, 5));
        mouse(m_box, QEvent::MouseButtonRelease, local, Qt::LeftButton, Qt::NoButton, start + QPoint(5, 5));
        QCOMPARE(QPoint(h->value(), v->value()), base);
    }
}

QTEST_MAIN(TestPageView)
#include "tst_pageview.moc"
