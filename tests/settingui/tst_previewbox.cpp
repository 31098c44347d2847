// The preview box's selection, driven by real mouse events with the button
// held, against a 600 x 900 image shown with a standard of 35 and a maximum
// height of 297 mm (scale 0.5775: the image covers (0, 0) to (345, 518)).

#include "previewboxui.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// sendEvent delivers synchronously, so the signals a handler emits are already in the spy when
// this returns. The held buttons are passed separately from the button that caused the event,
// which lets a test state a drag exactly.
void send(QWidget *w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons held)
{
    QMouseEvent event(type, QPointF(pos), w->mapToGlobal(QPointF(pos)), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &event);
}

void press(QWidget *w, QPoint p, Qt::MouseButton b = Qt::LeftButton)
{
    send(w, QEvent::MouseButtonPress, p, b, b);
}

void move(QWidget *w, QPoint p, Qt::MouseButtons held = Qt::LeftButton)
{
    // A move is caused by no button, so the drag shows only in the held set.
    send(w, QEvent::MouseMove, p, Qt::NoButton, held);
}

void release(QWidget *w, QPoint p, Qt::MouseButton b = Qt::LeftButton)
{
    // By the time of a release the button has left the held set, hence NoButton there.
    send(w, QEvent::MouseButtonRelease, p, b, Qt::NoButton);
}

// Both corners are inclusive, as QRect stores them: rect({10, 10}, {99, 59}) is 90 x 50 pixels.
QRect rect(QPoint tl, QPoint br)
{
    return QRect(tl, br);
}

} // namespace

class TestPreviewBox : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void drawing_data();
    void drawing();
    void stretching_data();
    void stretching();
    void moving_data();
    void moving();
    void rightPressDropsTheSelection();
    void millimetreCalls();
    void imageScale();
    void contrast_data();
    void contrast();

private:
    // Draws a selection from p to q and lets it be painted.
    void draw(QPoint p, QPoint q);
    // The selection as it stands: a move with the button held and nothing
    // dragged reports it.
    QRect current();

    // Both objects are made in init() and deleted in cleanup(), so they belong to a single data
    // row.
    PreviewBoxUI *m_box = nullptr;
    QSignalSpy *m_spy = nullptr;
};

void TestPreviewBox::init()
{
    // Qt Test runs init() before each test function and each data row, so no selection carries
    // over from one row to the next.
    m_box = new PreviewBoxUI;
    m_box->resize(371, 561);
    m_box->setMaxHeightAndStandrad(297, 35);
    QImage image(600, 900, QImage::Format_RGB32);
    image.fill(QColor(100, 200, 0));
    QVERIFY(m_box->setImage(image));
    m_box->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_box));
    // The spy starts only after the set-up, so signals emitted while the image is loaded or the
    // window shown do not upset the counts.
    m_spy = new QSignalSpy(m_box, &PreviewBoxUI::selected);
}

void TestPreviewBox::cleanup()
{
    delete m_spy;
    delete m_box;
}

void TestPreviewBox::draw(QPoint p, QPoint q)
{
    press(m_box, p);
    move(m_box, q);
    release(m_box, q);
    // repaint() paints at once instead of waiting for the event loop. The box takes a further
    // change only after painting, as millimetreCalls() shows, so the next step depends on it.
    m_box->repaint();
}

QRect TestPreviewBox::current()
{
    // Old reports are dropped first, so an empty spy after the move means that there is no
    // selection. The (-1, -1, 0, 0) returned then cannot be mistaken for a real one.
    m_spy->clear();
    move(m_box, QPoint(0, 0));
    m_box->repaint();
    if (m_spy->isEmpty())
        return QRect(-1, -1, 0, 0);
    return m_spy->last().at(0).toRect();
}

void TestPreviewBox::drawing_data()
{
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<QRect>("expected");
    // The pixel under the end point is left out: dragging from 10 to 100 selects columns 10 to 99.
    QTest::newRow("q is exclusive") << QPoint(10, 10) << QPoint(100, 60) << rect({10, 10}, {99, 59});
    QTest::newRow("drawn backwards") << QPoint(100, 60) << QPoint(10, 10) << rect({10, 10}, {99, 59});
    // The end is cut to the last image pixel, 345 = 346 - 1 and 518 = 519 - 1, from 600 and 900
    // times 0.5775 rounded down.
    QTest::newRow("beyond the image") << QPoint(300, 100) << QPoint(500, 2000) << rect({300, 100}, {345, 518});
    QTest::newRow("beyond the top-left") << QPoint(50, 50) << QPoint(-20, -20) << rect({0, 0}, {49, 49});
}

void TestPreviewBox::drawing()
{
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(QRect, expected);
    press(m_box, from);
    move(m_box, to);
    // Press and move together give one signal; a press that also reported would make it two.
    QCOMPARE(m_spy->size(), 1);
    QCOMPARE(m_spy->last().at(0).toRect(), expected);
    QCOMPARE(m_spy->last().at(1).toInt(), 35);
    release(m_box, to);
    m_box->repaint();
    QCOMPARE(current(), expected);
}

void TestPreviewBox::stretching_data()
{
    // The selection is (50, 50) to (149, 129); its handles sit on its edges.
    QTest::addColumn<QPoint>("grab");
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<QRect>("expected");
    // A stretched edge stops before it crosses the opposite one: 131 to 149 leaves 19 pixels. The
    // corner row below leaves 50 to 67, which is 18.
    QTest::newRow("left edge past the right one") << QPoint(51, 89) << QPoint(300, 89) << rect({131, 50}, {149, 129});
    QTest::newRow("left edge out of the image") << QPoint(51, 89) << QPoint(-30, 89) << rect({0, 50}, {149, 129});
    // Stretching ends one pixel sooner than drawing does: 344 here against 345, and 517 against
    // 518 in the next row.
    QTest::newRow("right edge beyond the image") << QPoint(148, 89) << QPoint(500, 89) << rect({50, 50}, {344, 129});
    QTest::newRow("bottom edge below the image") << QPoint(99, 128) << QPoint(99, 900) << rect({50, 50}, {149, 517});
    QTest::newRow("bottom-right corner over the top-left")
        << QPoint(148, 128) << QPoint(10, 10) << rect({50, 50}, {67, 67});
    QTest::newRow("top-left corner") << QPoint(51, 51) << QPoint(30, 40) << rect({30, 40}, {149, 129});
}

void TestPreviewBox::stretching()
{
    QFETCH(QPoint, grab);
    QFETCH(QPoint, to);
    QFETCH(QRect, expected);
    draw(QPoint(50, 50), QPoint(150, 130));
    // The starting rectangle is checked first, so a later mismatch can only come from the stretch.
    QCOMPARE(current(), rect({50, 50}, {149, 129}));

    press(m_box, grab);
    move(m_box, to);
    // The result is compared twice, while the button is held and after the release, because
    // letting go must not alter it.
    QCOMPARE(m_spy->last().at(0).toRect(), expected);
    release(m_box, to);
    m_box->repaint();
    QCOMPARE(current(), expected);
}

void TestPreviewBox::moving_data()
{
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<QRect>("expected");
    // Grabbed at (100, 90), inside the selection (50, 50) to (149, 129).
    QTest::newRow("within 5 pixels: dropped") << QPoint(104, 93) << rect({50, 50}, {149, 129});
    // The shift is counted from the grab point: 106 - 100 = 6, so both edges move by 6 and the
    // size stays 100 x 80.
    QTest::newRow("6 pixels right: applied") << QPoint(106, 90) << rect({56, 50}, {155, 129});
    QTest::newRow("against the left border") << QPoint(-100, 90) << rect({0, 50}, {99, 129});
    // The move is cut so that the whole rectangle stays inside: the right edge stops at 345 and
    // the left one at 345 - 99 = 246.
    QTest::newRow("against the right border") << QPoint(900, 90) << rect({246, 50}, {345, 129});
    QTest::newRow("against the bottom") << QPoint(100, 900) << rect({50, 439}, {149, 518});
}

void TestPreviewBox::moving()
{
    QFETCH(QPoint, to);
    QFETCH(QRect, expected);
    draw(QPoint(50, 50), QPoint(150, 130));
    press(m_box, QPoint(100, 90));
    move(m_box, to);
    release(m_box, to);
    m_box->repaint();
    QCOMPARE(current(), expected);
}

void TestPreviewBox::rightPressDropsTheSelection()
{
    draw(QPoint(50, 50), QPoint(150, 130));
    // Drawing has already reported, so the spy is emptied to count the right press alone.
    m_spy->clear();
    press(m_box, QPoint(100, 90), Qt::RightButton);
    QCOMPARE(m_spy->size(), 1);
    QVERIFY(m_spy->last().at(0).toRect().isNull());
    QCOMPARE(m_spy->last().at(1).toInt(), 35);
    // Dragging on with the right button held changes nothing.
    move(m_box, QPoint(200, 200), Qt::RightButton);
    QCOMPARE(m_spy->size(), 1);
    QCOMPARE(current(), QRect(-1, -1, 0, 0));
}

void TestPreviewBox::millimetreCalls()
{
    // k = 35 / 20 = 1.75 pixels per millimetre.
    m_box->setRect(0, 0, 0, 0);
    QCOMPARE(current(), QRect(-1, -1, 0, 0));

    // 10 mm is 17.5 pixels, cut to 17, and 30 mm is 52.5, cut to 52. The last pixels are therefore
    // 17 + 70 - 1 = 86 and 35 + 52 - 1 = 86.
    m_box->setRect(10, 20, 40, 30); // (17, 35), 70 x 52
    m_box->repaint();
    QCOMPARE(current(), rect({17, 35}, {86, 86}));

    // Only the corner moves, to 5 x 1.75 = 8.75, cut to 8; the size of 70 x 52 is kept.
    m_box->setMoveRect(5, 5);
    m_box->setMoveRect(50, 50); // before a repaint: ignored
    m_box->repaint();
    QCOMPARE(current(), rect({8, 8}, {77, 59}));

    // The corner stays at (8, 8) and the size becomes 35 x 17, so the last pixel is (42, 24).
    m_box->setSelectedRect(20, 10);
    m_box->repaint();
    QCOMPARE(current(), rect({8, 8}, {42, 24}));

    // While drawing, the fields do not move the rectangle.
    press(m_box, QPoint(200, 200));
    // This call comes between press and move, and the result is still the rectangle dragged from
    // (200, 200).
    m_box->setRect(1, 1, 50, 50);
    move(m_box, QPoint(250, 260));
    QCOMPARE(m_spy->last().at(0).toRect(), rect({200, 200}, {249, 259}));
    release(m_box, QPoint(250, 260));

    m_spy->clear();
    m_box->cancelManualRectSet();
    QCOMPARE(m_spy->size(), 1);
    QVERIFY(m_spy->last().at(0).toRect().isNull());
}

void TestPreviewBox::imageScale()
{
    QImage none;
    // A null image is refused with false, even though the box already holds a valid one.
    QVERIFY(!m_box->setImage(none));
    // A box without an image ignores the mouse.
    PreviewBoxUI empty;
    empty.resize(100, 100);
    QSignalSpy spy(&empty, &PreviewBoxUI::selected);
    press(&empty, QPoint(10, 10));
    move(&empty, QPoint(50, 50));
    release(&empty, QPoint(50, 50));
    QCOMPARE(spy.size(), 0);
}

void TestPreviewBox::contrast_data()
{
    QTest::addColumn<int>("contrast");
    QTest::addColumn<QColor>("shown");
    // The image is (100, 200, 0) and the whole of it is dimmed by
    // black at alpha 100: shown = v * 155 / 255.
    QTest::newRow("0 leaves it") << 0 << QColor(61, 122, 0);
    // Red goes from 100 to 127 - 2 x 27 = 73 and is dimmed to 44. Green would reach 273, is cut to
    // 255 and dimmed to 155.
    QTest::newRow("50 doubles the distance from 127") << 50 << QColor(44, 155, 0);
    // All channels fall to 127, and 127 x 155 / 255 gives 77.
    QTest::newRow("-100 flattens it") << -100 << QColor(77, 77, 77);
}

void TestPreviewBox::contrast()
{
    QFETCH(int, contrast);
    QFETCH(QColor, shown);
    m_box->AdjustContrast(contrast);
    // grab() renders the widget as it now stands, without waiting for a paint event. The point
    // (100, 100) lies well inside the image.
    const QColor got = m_box->grab().toImage().pixelColor(100, 100);
    // One level of difference per channel is allowed for rounding when the dimming is blended.
    QVERIFY2(qAbs(got.red() - shown.red()) <= 1 && qAbs(got.green() - shown.green()) <= 1
                 && qAbs(got.blue() - shown.blue()) <= 1,
             qPrintable(got.name()));
}

QTEST_MAIN(TestPreviewBox)
#include "tst_previewbox.moc"
