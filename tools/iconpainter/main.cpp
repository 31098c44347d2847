// Paints vxScan's icon bundle and writes it, with its .qrc, into the
// resources folder given on the command line. Everything is drawn here with
// QPainter; the ICO container and the GIF encoder are written by hand so no
// outside image tool is needed to regenerate the bundle.

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// One palette for the whole bundle: slate line work, white paper, one blue.
const QColor kInk(0x33, 0x41, 0x55);
const QColor kInkDark(0x1e, 0x29, 0x3b);
const QColor kInkSoft(0x94, 0xa3, 0xb8);
const QColor kPaper(0xff, 0xff, 0xff);
const QColor kShade(0xe2, 0xe8, 0xf0);
const QColor kAccent(0x25, 0x63, 0xeb);
const QColor kAccentSoft(0x93, 0xc5, 0xfd);

// Outline width in drawing units; render multiplies it by its scale, so a 48 px icon drawn at
// scale 1.5 gets a 2.25 px outline.
constexpr qreal kLine = 1.5;

using PaintFn = std::function<void(QPainter &)>;

// Runs one paint function on a transparent canvas. Width and height are real pixels, while scale
// maps the function's own grid onto them: a 32-unit drawing fills 128 px at scale 4.
QImage render(int w, int h, const PaintFn &paint, qreal scale = 1.0)
{
    // A new QImage holds undefined pixels, so the transparent fill below is required.
    // Premultiplied alpha suits QPainter's blending.
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale, scale);
    paint(p);
    p.end();
    // Back to straight alpha, which is what PNG and the ICO pixel rows store.
    return img.convertToFormat(QImage::Format_ARGB32);
}

QPen pen(const QColor &c, qreal w)
{
    return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// ---------------------------------------------------------------- shapes

void page(QPainter &p, const QRectF &r, qreal fold = 4)
{
    // The outline runs clockwise and cuts the top right corner by fold on both sides. With a fold
    // of 0 the two corner points coincide and a plain rectangle remains.
    QPainterPath path;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right() - fold, r.top());
    path.lineTo(r.right(), r.top() + fold);
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    p.setPen(pen(kInk, kLine));
    p.setBrush(kPaper);
    p.drawPath(path);
    // The crease is left open and unfilled, so just its two inner edges are stroked; the slanted
    // edge already belongs to the page outline.
    if (fold > 0) {
        QPainterPath f;
        f.moveTo(r.right() - fold, r.top());
        f.lineTo(r.right() - fold, r.top() + fold);
        f.lineTo(r.right(), r.top() + fold);
        p.setBrush(Qt::NoBrush);
        p.drawPath(f);
    }
}

// Draws one horizontal rule for each y in ys. Flat caps make it run exactly from x1 to x2; the pen
// stays set on the painter afterwards.
void textLines(QPainter &p, qreal x1, qreal x2, std::initializer_list<qreal> ys,
               const QColor &c = kInkSoft, qreal w = 1.0)
{
    p.setPen(QPen(c, w, Qt::SolidLine, Qt::FlatCap));
    for (qreal y : ys)
        p.drawLine(QPointF(x1, y), QPointF(x2, y));
}

// Fills a triangle whose point is at tip. dir needs no particular length but must not be zero, as
// it is divided by its length. With tip (14.5, 5.5), dir (1, 0), len 4.5 and half 3.5, the base
// centre is (10, 5.5) and the base corners are (10, 9) and (10, 2).
void arrowHead(QPainter &p, QPointF tip, QPointF dir, qreal len, qreal half, const QColor &c)
{
    const qreal n = std::hypot(dir.x(), dir.y());
    const QPointF u = dir / n;
    const QPointF nrm(-u.y(), u.x());
    const QPointF base = tip - u * len;
    p.setPen(pen(c, 1.0));
    p.setBrush(c);
    p.drawPolygon(QPolygonF{tip, base + nrm * half, base - nrm * half});
}

// from and to must differ, because the direction comes from dividing by their distance.
void arrow(QPainter &p, QPointF from, QPointF to, const QColor &c, qreal w = 2.0,
           qreal len = 4.5, qreal half = 3.5)
{
    const QPointF d = to - from;
    const QPointF u = d / std::hypot(d.x(), d.y());
    p.setPen(QPen(c, w, Qt::SolidLine, Qt::FlatCap));
    // The shaft stops at 80% of the head length before the tip. It thus runs a little way under
    // the head, leaving no gap, and its flat end cannot stick out at the point.
    p.drawLine(from, to - u * (len * 0.8));
    arrowHead(p, to, u, len, half, c);
}

// Degrees run counter-clockwise from 3 o'clock as in Qt's arc calls. The sine is subtracted
// because y grows downwards on screen, so 90 gives the top of the circle.
QPointF onCircle(QPointF c, qreal r, qreal deg)
{
    const qreal a = qDegreesToRadians(deg);
    return {c.x() + r * std::cos(a), c.y() - r * std::sin(a)};
}

// Arc in Qt's angle convention (0 = 3 o'clock, positive = counter-clockwise)
// with a head at the end, pointing the way the arc travels.
void arcArrow(QPainter &p, QPointF c, qreal r, qreal startDeg, qreal spanDeg, const QColor &col,
              qreal w = 2.2, qreal len = 5.0, qreal half = 4.0)
{
    const qreal sign = spanDeg > 0 ? 1 : -1;
    // Angle taken up by 80% of the head length along the circle. With len 5 and r 12.5 that is 4 /
    // 12.5 = 0.32 rad, about 18.3 degrees.
    const qreal headDeg = qRadiansToDegrees(len * 0.8 / r);
    const QRectF box(c.x() - r, c.y() - r, 2 * r, 2 * r);
    QPainterPath arc;
    arc.arcMoveTo(box, startDeg);
    // The stroke stops short by the head's angle, so the size of spanDeg must exceed headDeg or
    // the arc would run backwards. A span of 255 with the values above leaves about 236.7 degrees
    // of stroke.
    arc.arcTo(box, startDeg, spanDeg - sign * headDeg);
    p.setPen(QPen(col, w, Qt::SolidLine, Qt::FlatCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(arc);
    const qreal end = startDeg + spanDeg;
    const qreal a = qDegreesToRadians(end);
    // Direction of travel at the nominal end angle: the derivative of onCircle, flipped for
    // clockwise arcs. Using the end angle rather than the base angle turns the head inwards along
    // the curve.
    const QPointF tangent(-std::sin(a) * sign, -std::cos(a) * sign);
    // Tip sits a little past the arc end so the head follows the curve.
    const qreal baseDeg = end - sign * headDeg;
    const QPointF base = onCircle(c, r, baseDeg);
    const QPointF tip = base + tangent * len;
    arrowHead(p, tip, tip - base, len, half, col);
}

// c and r describe the lens. The handle runs down to the right and handleLen counts from the lens
// edge, so its far end is r + handleLen from the centre. The white lens is drawn last and hides
// whatever lies under it.
void magnifier(QPainter &p, QPointF c, qreal r, qreal handleLen, qreal ring = 2.0)
{
    const QPointF u(M_SQRT1_2, M_SQRT1_2);
    p.setPen(QPen(kInk, 4.0, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(c + u * (r + 1.0), c + u * (r + handleLen));
    p.setPen(pen(kInk, ring));
    p.setBrush(kPaper);
    p.drawEllipse(c, r, r);
}

// Rubber end points along -x of the local frame.
void eraser(QPainter &p, QPointF c, qreal angle, qreal len, qreal wid)
{
    // Everything below works in a frame centred on c and turned by angle; the outer save and
    // restore keep that transform from leaking into the caller's drawing.
    p.save();
    p.translate(c);
    p.rotate(angle);
    const QRectF body(-len / 2, -wid / 2, len, wid);
    QPainterPath outline;
    outline.addRoundedRect(body, 1.5, 1.5);
    p.setPen(Qt::NoPen);
    p.setBrush(kAccent);
    p.drawPath(outline);
    const QRectF rubber(-len / 2, -wid / 2, len * 0.4, wid);
    // The same rounded outline is filled again in white under a clip covering the first 40% of the
    // length, so the rubber keeps the body's rounded corners. The inner restore drops the clip
    // before the outline is stroked; otherwise just the rubber end would get its border.
    p.save();
    p.setClipRect(rubber);
    p.setBrush(kPaper);
    p.drawPath(outline);
    p.restore();
    p.setPen(pen(kInk, kLine));
    p.setBrush(Qt::NoBrush);
    p.drawPath(outline);
    p.drawLine(QPointF(rubber.right(), -wid / 2), QPointF(rubber.right(), wid / 2));
    p.restore();
}

// Turns the segment from a to b into a closed shape w wide with round ends, which can be both
// filled and outlined. simplified() merges overlapping pieces so that a pen follows the outer edge
// alone.
QPainterPath capsule(QPointF a, QPointF b, qreal w)
{
    QPainterPath line;
    line.moveTo(a);
    line.lineTo(b);
    QPainterPathStroker s;
    s.setWidth(w);
    s.setCapStyle(Qt::RoundCap);
    return s.createStroke(line).simplified();
}

// ---------------------------------------------------------------- icons

// Scanner body with a sheet feeding out of the top and a glowing light bar.
// Shared by the application icon (drawn on a 32-unit grid, scaled).
void drawScanner(QPainter &p, bool detail)
{
    // The sheet goes down first, since the body, which starts at y 14, has to cover its lower end
    // at y 18. Without detail the fold and the text rules are left out; main asks for that below
    // 32 px.
    page(p, QRectF(8, 2, 16, 16), detail ? 4 : 0);
    if (detail)
        textLines(p, 11, 20, {7.5, 10.5, 13.5});

    QPainterPath body;
    body.addRoundedRect(QRectF(1.5, 14, 29, 14.5), 3.5, 3.5);
    p.setPen(pen(kInkDark, kLine));
    p.setBrush(kInk);
    p.drawPath(body);
    // Lid face, slightly lighter, with the slot the sheet leaves through.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x47, 0x55, 0x69));
    p.drawRoundedRect(QRectF(3, 15.5, 26, 3.5), 1.5, 1.5);
    p.setPen(QPen(kInkDark, 1.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(7, 16.6), QPointF(25, 16.6));
    // Light bar with its halo.
    p.setPen(Qt::NoPen);
    // The halo is a wider, partly transparent bar, so it has to be painted before the solid bar
    // that sits in its middle.
    p.setBrush(QColor(kAccentSoft.red(), kAccentSoft.green(), kAccentSoft.blue(), 170));
    p.drawRoundedRect(QRectF(4, 20.5, 24, 5), 2.5, 2.5);
    p.setBrush(kAccent);
    p.drawRoundedRect(QRectF(5.5, 21.8, 21, 2.4), 1.2, 1.2);
}

void iconScan(QPainter &p)
{
    // The sheet reaches y 19 and the body painted later starts at y 18, which hides the sheet's
    // lower edge. The text rules at 7 and 14 leave room for the beam around y 10.5.
    page(p, QRectF(9.5, 2, 14, 17), 3.5);
    textLines(p, 12, 19, {7, 14});
    // Beam sweeping across the sheet.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(kAccentSoft.red(), kAccentSoft.green(), kAccentSoft.blue(), 150));
    p.drawRect(QRectF(5, 8.8, 23, 3.4));
    p.setPen(QPen(kAccent, 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(5, 10.5), QPointF(28, 10.5));

    QPainterPath body;
    body.addRoundedRect(QRectF(2, 18, 29, 10), 3, 3);
    p.setPen(pen(kInkDark, kLine));
    p.setBrush(kInk);
    p.drawPath(body);
    p.setPen(QPen(kInkDark, 1.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(7, 20.5), QPointF(26, 20.5));
    p.setPen(Qt::NoPen);
    p.setBrush(kAccent);
    p.drawEllipse(QPointF(26.5, 24.5), 1.3, 1.3);
}

void iconSetting(QPainter &p)
{
    // The centre is at x 16.5 because this icon is painted on a canvas 33 px wide.
    const QPointF c(16.5, 16);
    QPainterPath gear;
    gear.addEllipse(c, 10, 10);
    QPainterPath tooth;
    // One tooth, modelled above the origin. It spans 14.5 down to 7.5 units from the centre, so
    // its inner end lies well inside the disc of radius 10 and the union leaves no gap.
    tooth.addRoundedRect(QRectF(-2.8, -14.5, 5.6, 7), 1.2, 1.2);
    for (int i = 0; i < 8; ++i) {
        // QTransform applies the call made last first: the tooth is turned about the origin, then
        // moved to the gear's centre. Swapping the two calls would swing the centre itself around
        // the canvas corner.
        QTransform t;
        t.translate(c.x(), c.y());
        t.rotate(i * 45.0);
        // Merging into one path matters for the outline: separate shapes would show pen lines
        // where each tooth meets the disc.
        gear = gear.united(t.map(tooth));
    }
    QPainterPath hole;
    hole.addEllipse(c, 4.5, 4.5);
    // The hole is cut out of the path, so the background shows through it. The blue ring is then
    // stroked along its edge.
    gear = gear.subtracted(hole);
    p.setPen(pen(kInkDark, 1.0));
    p.setBrush(kInk);
    p.drawPath(gear);
    p.setPen(pen(kAccent, 2.0));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, 4.5, 4.5);
}

// The two arcs mirror each other: an angle a becomes 180 - a, so the start at -50 becomes 230 and
// the span changes sign. Each sweeps 255 degrees and leaves the opening at the bottom.
void iconRotate(QPainter &p, bool counterClockwise)
{
    page(p, QRectF(11, 9, 10, 14), 3);
    textLines(p, 13, 18, {14, 17, 20});
    const QPointF c(16, 16);
    if (counterClockwise)
        arcArrow(p, c, 12.5, -50, 255, kAccent);
    else
        arcArrow(p, c, 12.5, 230, -255, kAccent);
}

void iconWipe(QPainter &p)
{
    page(p, QRectF(4, 3, 17, 25), 4);
    textLines(p, 7, 17, {9, 12});
    textLines(p, 7, 14, {15});
    textLines(p, 7, 10, {18});
    // Swept strokes behind the eraser.
    p.setPen(QPen(kAccentSoft, 1.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(8, 25), QPointF(12, 21));
    p.drawLine(QPointF(7, 22), QPointF(9.5, 19.5));
    // Turned by -45 degrees, the eraser's local -x end, the white rubber, points to the lower
    // left, where the swept strokes are. It comes last so that it covers the page and the text.
    eraser(p, QPointF(20, 20), -45, 16, 7.5);
}

void iconRewipe(QPainter &p)
{
    page(p, QRectF(3, 3, 19, 25), 0);
    // Dark scan border: still there on two sides, already lifted on the others.
    p.setPen(QPen(kInk, 3.0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    // Left and top sides of the border, joined at (7, 7); the dashed line below follows the right
    // and bottom sides.
    QPolygonF kept{{7, 25}, {7, 7}, {19, 7}};
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(kept);
    QPen dashed(kAccent, 1.2, Qt::CustomDashLine, Qt::FlatCap);
    // Dash lengths are multiples of the pen width: at 1.2 these give 2.4 units of line and 1.92 of
    // gap.
    dashed.setDashPattern({2.0, 1.6});
    p.setPen(dashed);
    p.drawPolyline(QPolygonF{{19.5, 7}, {19.5, 25}, {7, 25}});
    textLines(p, 10.5, 16, {11, 14, 17});
    eraser(p, QPointF(22, 21), -45, 14, 7);
}

void iconDrag(QPainter &p)
{
    // Where the page should end up: upright, drawn dashed.
    QPen target(kInkSoft, 1.2, Qt::CustomDashLine, Qt::FlatCap);
    target.setDashPattern({2.0, 1.5});
    p.setPen(target);
    p.setBrush(Qt::NoBrush);
    const QRectF upright(10, 8, 12, 18);
    p.drawRect(upright);

    p.save();
    // Moving the centre to the origin, turning, and moving back rotates the page about its own
    // middle, so it stays centred on the dashed target. The negative angle tips it
    // counter-clockwise.
    p.translate(upright.center());
    p.rotate(-18);
    p.translate(-upright.center());
    page(p, upright, 3.5);
    textLines(p, 12.5, 18.5, {13, 16, 19, 22});
    p.restore();

    // Drawn after restore, so the arrow is not tilted with the page. It runs clockwise from 128 to
    // 50 degrees over the top, the direction that turns the page back onto the dashed outline.
    arcArrow(p, upright.center(), 13.5, 128, -78, kAccent, 2.2, 5.0, 4.0);
}

void iconHand(QPainter &p)
{
    // Parts are laid down twice: a fat dark pass, then a white fill pass.
    // The dark shows only on the silhouette and in the gaps between fingers.
    std::vector<QPainterPath> parts;
    // Finger width. Neighbours stand 3.9 to 4.1 apart, leaving gaps of 0.5 to 0.7 units; that is
    // narrower than the dark pen reaches from both sides, so the gaps fill with ink.
    const qreal fw = 3.4;
    const struct { qreal x, top; } fingers[] = {{11.2, 6.5}, {15.3, 3.5}, {19.4, 5}, {23.3, 9}};
    for (const auto &f : fingers) {
        QPainterPath fp;
        // Whatever its top, each finger ends at y 19, inside the palm that starts at 14.5, so the
        // white pass joins them without a seam.
        fp.addRoundedRect(QRectF(f.x - fw / 2, f.top, fw, 19 - f.top), fw / 2, fw / 2);
        parts.push_back(fp);
    }
    QPainterPath palm;
    palm.addRoundedRect(QRectF(9.3, 14.5, 15.9, 14), 5.5, 5.5);
    parts.push_back(palm);
    parts.push_back(capsule(QPointF(11.5, 22.5), QPointF(5, 14.5), 3.8));

    // The 3.0 pen reaches 1.5 units outside each shape, and that rim is what remains visible. The
    // dark pass must finish for all parts before the white one starts, or the outline of a later
    // part would cut across an earlier one.
    p.setPen(pen(kInk, 3.0));
    p.setBrush(kInk);
    for (const auto &part : parts)
        p.drawPath(part);
    p.setPen(Qt::NoPen);
    p.setBrush(kPaper);
    for (const auto &part : parts)
        p.drawPath(part);
    // Palm crease gives the hand some depth.
    p.setPen(QPen(kInkSoft, 1.0, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    QPainterPath crease;
    crease.moveTo(13, 23);
    crease.quadTo(15, 25.5, 18, 24.5);
    p.drawPath(crease);
}

// Strokes the four corners of r, each with two legs of length arm. Square caps lengthen each leg
// by half the pen width.
void cornerBrackets(QPainter &p, const QRectF &r, qreal arm, const QColor &c, qreal w)
{
    p.setPen(QPen(c, w, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(Qt::NoBrush);
    const qreal l = r.left(), t = r.top(), rr = r.right(), b = r.bottom();
    p.drawPolyline(QPolygonF{{l, t + arm}, {l, t}, {l + arm, t}});
    p.drawPolyline(QPolygonF{{rr - arm, t}, {rr, t}, {rr, t + arm}});
    p.drawPolyline(QPolygonF{{rr, b - arm}, {rr, b}, {rr - arm, b}});
    p.drawPolyline(QPolygonF{{l + arm, b}, {l, b}, {l, b - arm}});
}

void iconAutoZoom(QPainter &p)
{
    cornerBrackets(p, QRectF(3, 3, 26, 26), 6, kAccent, 2.0);
    magnifier(p, QPointF(14.5, 14.5), 5.5, 7.5);
}

void iconZoom(QPainter &p, bool plus)
{
    // The lens sits up and left of the middle to leave room for the handle, which ends near (27,
    // 27).
    const QPointF c(13, 13);
    magnifier(p, c, 9, 11, 2.2);
    p.setPen(QPen(kAccent, 2.4, Qt::SolidLine, Qt::RoundCap));
    // The horizontal bar belongs to both variants; plus adds the upright one. Both reach 4.5 units
    // from the centre, well inside the radius of 9.
    p.drawLine(c - QPointF(4.5, 0), c + QPointF(4.5, 0));
    if (plus)
        p.drawLine(c - QPointF(0, 4.5), c + QPointF(0, 4.5));
}

void iconHistory(QPainter &p, bool back)
{
    // The forward arrow is the back arrow mirrored: x becomes 32 - x, so the tip at 2.5 lands on
    // 29.5. The transform is not undone, which works because render discards the painter after
    // each icon.
    if (!back) {
        p.translate(32, 0);
        p.scale(-1, 1);
    }
    QPainterPath path;
    path.moveTo(10, 11);
    path.lineTo(18, 11);
    path.cubicTo(24.5, 11, 28.5, 14.5, 28.5, 19);
    path.cubicTo(28.5, 23.5, 24.5, 27, 18, 27);
    path.lineTo(12, 27);
    p.setPen(QPen(kAccent, 3.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    // The head's base lies at x 11 while the shaft begins at 10, so the shaft's round end is
    // hidden under the head.
    arrowHead(p, QPointF(2.5, 11), QPointF(-1, 0), 8.5, 6.0, kAccent);
}

void iconSave(QPainter &p)
{
    QPainterPath body;
    // Clockwise outline with three corners rounded by 2 units and the top right one cut off by 5,
    // as on a diskette.
    body.moveTo(6, 4);
    body.lineTo(23, 4);
    body.lineTo(28, 9);
    body.lineTo(28, 26);
    body.quadTo(28, 28, 26, 28);
    body.lineTo(6, 28);
    body.quadTo(4, 28, 4, 26);
    body.lineTo(4, 6);
    body.quadTo(4, 4, 6, 4);
    p.setPen(pen(kInkDark, kLine));
    p.setBrush(kAccent);
    p.drawPath(body);
    // Metal shutter with its window.
    p.setPen(pen(kInkDark, 1.0));
    p.setBrush(kShade);
    p.drawRect(QRectF(9, 4, 12, 8));
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    p.drawRect(QRectF(16.5, 5.5, 2.5, 5));
    // Label.
    p.setPen(pen(kInkDark, 1.0));
    p.setBrush(kPaper);
    // The label ends at y 28, exactly on the body's bottom edge.
    p.drawRoundedRect(QRectF(8, 16, 16, 12), 1, 1);
    textLines(p, 10.5, 21.5, {20, 23.5});
}

void iconBrightness(QPainter &p)
{
    const QPointF c(16, 16);
    // Rays run from 9.5 to 13.5 units. Their round caps start at about 8.4 and the disc with its
    // outline ends at 6.8, so a clear ring remains between them.
    p.setPen(QPen(kInk, 2.2, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 8; ++i)
        p.drawLine(onCircle(c, 9.5, i * 45.0), onCircle(c, 13.5, i * 45.0));
    p.setPen(pen(kInk, 2.0));
    p.setBrush(kAccent);
    p.drawEllipse(c, 5.8, 5.8);
}

void iconContrast(QPainter &p)
{
    const QPointF c(16, 16);
    const qreal r = 12;
    p.setPen(Qt::NoPen);
    p.setBrush(kPaper);
    p.drawEllipse(c, r, r);
    // arcTo first joins the centre to the top of the circle, then sweeps 180 degrees
    // counter-clockwise, so the closed path is the left half.
    QPainterPath half;
    half.moveTo(c);
    half.arcTo(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), 90, 180);
    half.closeSubpath();
    p.setBrush(kInk);
    p.drawPath(half);
    p.setPen(pen(kInk, 2.0));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, r, r);
}

void iconCut(QPainter &p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(kAccentSoft.red(), kAccentSoft.green(), kAccentSoft.blue(), 110));
    // Tinted square enclosed by the two L-shaped arms, whose lines meet around it at 9.5 and 22.5.
    // The blue arm is drawn second and lies on top at both crossings.
    p.drawRect(QRectF(9.5, 9.5, 13, 13));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kInk, 3.0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    p.drawPolyline(QPolygonF{{9.5, 2}, {9.5, 22.5}, {30, 22.5}});
    p.setPen(QPen(kAccent, 3.0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    p.drawPolyline(QPolygonF{{2, 9.5}, {22.5, 9.5}, {22.5, 30}});
}

// Four-pointed star reaching r from its centre.
void sparkle(QPainter &p, QPointF c, qreal r, const QColor &col)
{
    // The control points lie this close to the centre and pull the sides inwards; with r 5.5 the
    // offset is 1.54. A smaller factor makes the points thinner.
    const qreal k = r * 0.28;
    QPainterPath s;
    s.moveTo(c.x(), c.y() - r);
    s.quadTo(c.x() + k, c.y() - k, c.x() + r, c.y());
    s.quadTo(c.x() + k, c.y() + k, c.x(), c.y() + r);
    s.quadTo(c.x() - k, c.y() + k, c.x() - r, c.y());
    s.quadTo(c.x() - k, c.y() - k, c.x(), c.y() - r);
    p.setPen(Qt::NoPen);
    p.setBrush(col);
    p.drawPath(s);
}

void iconSharpen(QPainter &p)
{
    const QPolygonF tri{{15, 4}, {27, 28}, {3, 28}};
    p.setPen(Qt::NoPen);
    p.setBrush(kPaper);
    p.drawPolygon(tri);
    p.save();
    // The clip ends at x 15, directly below the apex, so just the left half turns dark. It has to
    // be lifted before the outline is drawn around the whole triangle.
    p.setClipRect(QRectF(0, 0, 15, 32));
    p.setBrush(kInk);
    p.drawPolygon(tri);
    p.restore();
    p.setPen(QPen(kInkDark, 1.8, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPolygon(tri);
    sparkle(p, QPointF(25.5, 7.5), 5.5, kAccent);
}

void iconGamma(QPainter &p)
{
    p.setPen(pen(kInk, kLine));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF{{4, 3}, {4, 28}, {29, 28}});
    QPainterPath curve;
    curve.moveTo(4, 28);
    // Plots y = t^(1/2.2) inside the axes in 40 straight steps. Halfway, t = 0.5 gives about 0.73,
    // so the point is near (16, 11.2), well above the diagonal. t = 0 is already covered by the
    // moveTo.
    for (int i = 1; i <= 40; ++i) {
        const qreal t = i / 40.0;
        curve.lineTo(4 + 24 * t, 28 - 23 * std::pow(t, 1 / 2.2));
    }
    p.setPen(pen(kAccent, 2.2));
    p.drawPath(curve);
    // Lower-case gamma: two arms meeting above a small loop.
    QPainterPath g;
    g.moveTo(16.5, 15.5);
    g.cubicTo(19, 13.8, 20.3, 17, 22, 20.5);
    g.cubicTo(23.8, 24, 24.6, 27.5, 22, 27.5);
    g.cubicTo(19.4, 27.5, 20.2, 24, 22, 20.5);
    g.lineTo(27, 14);
    p.setPen(pen(kInk, 1.9));
    p.drawPath(g);
}

void iconDenoise(QPainter &p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    const QPointF dots[] = {{4, 5},   {9, 3.5}, {5.5, 10}, {11, 8.5}, {3.5, 16}, {8.5, 14},
                            {14, 4},  {3.5, 23}, {8, 20},  {4.5, 28.5}, {17.5, 7.5}};
    for (const QPointF &d : dots)
        p.drawEllipse(d, 1.35, 1.35);
    // Cleared trail left by the brush.
    p.setPen(QPen(kAccentSoft, 1.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(12, 28), QPointF(16, 24));
    p.drawLine(QPointF(15.5, 29.5), QPointF(19, 26));
    p.drawLine(QPointF(11, 24.5), QPointF(13.5, 22));

    // The brush is modelled upright around the origin, handle up and bristles down, then turned 45
    // degrees so that the bristles point to the lower left, towards the cleared trail.
    p.save();
    p.translate(23, 10);
    p.rotate(45);
    p.setPen(pen(kInkDark, 1.0));
    p.setBrush(kInk);
    p.drawRoundedRect(QRectF(-1.6, -10, 3.2, 9), 1.6, 1.6);
    p.setBrush(kAccent);
    // The blue band overlaps the end of the handle by half a unit and meets the bristles at y 2.
    p.drawRect(QRectF(-3.2, -1.5, 6.4, 3.5));
    QPainterPath bristles;
    bristles.moveTo(-3.2, 2);
    bristles.lineTo(3.2, 2);
    bristles.lineTo(4.6, 10);
    bristles.quadTo(0, 11.5, -4.6, 10);
    bristles.closeSubpath();
    p.setPen(pen(kInk, 1.2));
    p.setBrush(kShade);
    p.drawPath(bristles);
    p.setPen(QPen(kInkSoft, 0.9));
    p.drawLine(QPointF(-1.5, 3.5), QPointF(-2.2, 9.5));
    p.drawLine(QPointF(0, 3.5), QPointF(0, 10));
    p.drawLine(QPointF(1.5, 3.5), QPointF(2.2, 9.5));
    p.restore();
}

void cutLine(QPainter &p, QPointF a, QPointF b)
{
    QPen dashed(kAccent, 1.6, Qt::CustomDashLine, Qt::FlatCap);
    // In multiples of the 1.6 pen width: 3.2 units of line, 2.4 of gap.
    dashed.setDashPattern({2.0, 1.5});
    p.setPen(dashed);
    p.drawLine(a, b);
}

void iconSplit(QPainter &p, bool topBottom)
{
    if (!topBottom) {
        // Same drawing turned a quarter: the page halves then sit side by side.
        p.translate(32, 0);
        // Together with the shift this maps (x, y) to (32 - y, x). The upper page becomes the
        // right one, and the cut line at y 16 becomes an upright line at x 16.
        p.rotate(90);
    }
    page(p, QRectF(7, 2.5, 18, 10.5), 0);
    page(p, QRectF(7, 19, 18, 10.5), 0);
    cutLine(p, QPointF(2, 16), QPointF(30, 16));
    // Both arrows start inside a page near the cut and point away from it.
    arrow(p, QPointF(16, 11.5), QPointF(16, 4.5), kInk, 2.0, 4, 3.2);
    arrow(p, QPointF(16, 20.5), QPointF(16, 27.5), kInk, 2.0, 4, 3.2);
}

void iconMerge(QPainter &p, bool leftRight)
{
    // The two layouts are drawn separately instead of being turned, which keeps pages and text
    // rules upright. In both, the arrows run inwards and their tips stop at 14.5 and 17.5, level
    // with the facing page edges.
    if (leftRight) {
        page(p, QRectF(3, 12, 11.5, 17), 3);
        page(p, QRectF(17.5, 12, 11.5, 17), 3);
        textLines(p, 5.5, 10, {18, 21, 24});
        textLines(p, 20, 24.5, {18, 21, 24});
        arrow(p, QPointF(3, 5.5), QPointF(14.5, 5.5), kAccent);
        arrow(p, QPointF(29, 5.5), QPointF(17.5, 5.5), kAccent);
    } else {
        page(p, QRectF(12, 3, 17, 11.5), 3);
        page(p, QRectF(12, 17.5, 17, 11.5), 3);
        textLines(p, 15, 23, {7.5, 10.5});
        textLines(p, 15, 23, {22, 25});
        arrow(p, QPointF(5.5, 3), QPointF(5.5, 14.5), kAccent);
        arrow(p, QPointF(5.5, 29), QPointF(5.5, 17.5), kAccent);
    }
}

void iconScrollArrow(QPainter &p, bool left)
{
    // Coordinates fit the 16 px canvas these icons use; the right arrow is the left one mirrored
    // about x 8.
    const QPolygonF tri = left ? QPolygonF{{11, 3}, {4.5, 8}, {11, 13}}
                               : QPolygonF{{5, 3}, {11.5, 8}, {5, 13}};
    p.setPen(pen(kInk, 1.2));
    p.setBrush(kInk);
    p.drawPolygon(tri);
}

// ---------------------------------------------------------------- ICO

void putLe16(QByteArray &b, quint16 v)
{
    // Low byte first, the order both ICO and GIF use for their numbers.
    b.append(char(v & 0xff));
    b.append(char(v >> 8));
}

void putLe32(QByteArray &b, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b.append(char((v >> (8 * i)) & 0xff));
}

// Classic 32-bit DIB entry: BGRA rows bottom-up, then the 1-bit AND mask.
// Old shells that ignore alpha still get a usable mask from it.
QByteArray icoDib(const QImage &src)
{
    // The loops below read pixels as QRgb, which needs this 32-bit format whatever the caller
    // passes.
    const QImage img = src.convertToFormat(QImage::Format_ARGB32);
    const int w = img.width(), h = img.height();
    // Mask rows hold one bit per pixel and are padded to whole 4-byte units: 16 and 32 px need 4
    // bytes, 48 px needs 8.
    const int maskStride = ((w + 31) / 32) * 4;
    QByteArray b;
    // The bitmap header begins here; 40 is its own length in bytes.
    putLe32(b, 40);
    putLe32(b, quint32(w));
    putLe32(b, quint32(2 * h)); // XOR image + AND mask
    putLe16(b, 1);
    putLe16(b, 32);
    // Zero means uncompressed pixels.
    putLe32(b, 0);
    // Colour data plus mask. A 32 px image takes 32 * 32 * 4 + 4 * 32 = 4224 bytes.
    putLe32(b, quint32(w * h * 4 + maskStride * h));
    putLe32(b, 0);
    putLe32(b, 0);
    putLe32(b, 0);
    putLe32(b, 0);
    // The positive height in the header means the last row is stored first; the mask loop must use
    // the same order.
    for (int y = h - 1; y >= 0; --y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            b.append(char(qBlue(row[x])));
            b.append(char(qGreen(row[x])));
            b.append(char(qRed(row[x])));
            b.append(char(qAlpha(row[x])));
        }
    }
    for (int y = h - 1; y >= 0; --y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        QByteArray bits(maskStride, '\0');
        // A set bit marks a fully transparent pixel, with the leftmost pixel in the highest bit: x
        // 10 sets 0x20 in byte 1. Partly transparent pixels count as opaque here.
        for (int x = 0; x < w; ++x)
            if (qAlpha(row[x]) == 0)
                bits[x / 8] = char(uchar(bits[x / 8]) | (0x80 >> (x % 8)));
        b.append(bits);
    }
    return b;
}

QByteArray pngBytes(const QImage &img)
{
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return out;
}

// Large sizes go in as PNG (what current Windows expects for them), small ones
// as DIBs so every reader of the format can show them.
QByteArray buildIco(const std::vector<QImage> &images)
{
    // The payloads are encoded first because the directory in front of them has to state each
    // one's length and position.
    std::vector<QByteArray> payloads;
    for (const QImage &img : images)
        payloads.push_back(img.width() >= 64 ? pngBytes(img) : icoDib(img));
    QByteArray out;
    // File header: a reserved zero, type 1 for icons, then the number of images.
    putLe16(out, 0);
    putLe16(out, 1);
    putLe16(out, quint16(images.size()));
    // Data begins after the 6-byte header and one 16-byte entry per image; with five images the
    // first offset is 86.
    quint32 offset = quint32(6 + 16 * images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        const int w = images[i].width(), h = images[i].height();
        // The size fields are single bytes, and the format uses 0 to mean 256.
        out.append(char(w >= 256 ? 0 : w));
        out.append(char(h >= 256 ? 0 : h));
        out.append('\0'); // no palette
        out.append('\0');
        putLe16(out, 1);
        putLe16(out, 32);
        putLe32(out, quint32(payloads[i].size()));
        putLe32(out, offset);
        offset += quint32(payloads[i].size());
    }
    // Must follow the same order as the directory, since the offsets were added up that way.
    for (const QByteArray &p : payloads)
        out.append(p);
    return out;
}

// ---------------------------------------------------------------- GIF

class BitWriter
{
public:
    // Packs codes with the lowest bit first. The code must fit in the given number of bits. Fewer
    // than 8 bits stay behind between calls, so a 12-bit code needs at most 19 of the 32. Putting
    // 4, 1 and 5 at 3 bits each collects 0x14c: byte 0x4c goes out and one bit waits.
    void put(int code, int bits)
    {
        m_acc |= quint32(code) << m_n;
        m_n += bits;
        while (m_n >= 8) {
            m_out.append(char(m_acc & 0xff));
            m_acc >>= 8;
            m_n -= 8;
        }
    }
    // Writes the leftover bits as a last byte, padded with zeros at the top.
    QByteArray finish()
    {
        if (m_n > 0)
            m_out.append(char(m_acc & 0xff));
        m_acc = 0;
        m_n = 0;
        return m_out;
    }

private:
    QByteArray m_out;
    quint32 m_acc = 0;
    int m_n = 0;
};

// Compresses palette indices with GIF's variable-width LZW. px must hold at least one pixel, since
// px[0] is read unconditionally, and its values must be below 1 << minCode.
QByteArray lzw(const std::vector<uchar> &px, int minCode)
{
    const int alphabet = 1 << minCode;
    // With minCode 2 the codes 0 to 3 are colours, 4 clears the table, 5 ends the data, and new
    // strings start at 6 with 3-bit codes.
    const int clear = alphabet, eoi = clear + 1;
    int size = minCode + 1;
    int next = eoi + 1;
    // Cell prefix * alphabet + k holds the code for the string prefix followed by colour k, or -1
    // when it is not known yet. Its size never changes, so the slot reference in the loop stays
    // valid.
    std::vector<int> table(4096 * alphabet, -1);
    BitWriter bw;
    bw.put(clear, size);
    int prefix = px[0];
    // prefix is the code of the longest known string so far. Pixels 2, 2, 2, 2 give: write 2 and
    // add code 6 for "2 2"; extend to 6; write 6 and add code 7; finally write 2. With the clear
    // and end codes the stream is 4, 2, 6, 2, 5.
    for (size_t i = 1; i < px.size(); ++i) {
        const int k = px[i];
        int &slot = table[prefix * alphabet + k];
        if (slot >= 0) {
            prefix = slot;
            continue;
        }
        bw.put(prefix, size);
        // With minCode 2, adding code 8 is what moves the width from 3 to 4 bits.
        const int added = next++;
        slot = added;
        // The decoder learns each entry one code later, so the width grows
        // once the entry just added no longer fits the current width.
        if (added >= (1 << size) && size < 12)
            ++size;
        // 4095 is the largest 12-bit code. The clear code is written at the old width before the
        // width, the table and the counter go back to their starting values, as the decoder resets
        // after reading it.
        if (added == 4095) {
            bw.put(clear, size);
            std::fill(table.begin(), table.end(), -1);
            size = minCode + 1;
            next = eoi + 1;
        }
        prefix = k;
    }
    // The loop ends with one matched string still unsent.
    bw.put(prefix, size);
    bw.put(eoi, size);
    return bw.finish();
}

// Builds a looping GIF in memory. The constructor writes header and colour table, addFrame appends
// one picture at a time in display order, and finish closes the stream once. Indices are stored as
// uchar, so the palette may hold at most 256 colours.
class GifWriter
{
public:
    GifWriter(int w, int h, const QVector<QColor> &palette) : m_w(w), m_h(h)
    {
        // Smallest number of bits, at least 1, that can number the palette; four colours need 2.
        while ((1 << m_bits) < palette.size())
            ++m_bits;
        // GIF does not allow a starting code size below 2, even for two colours.
        m_minCode = std::max(2, m_bits);
        for (int i = 0; i < palette.size(); ++i)
            m_index.insert(palette[i].rgb() | 0xff000000u, uchar(i));

        m_out.append("GIF89a");
        putLe16(m_out, quint16(w));
        putLe16(m_out, quint16(h));
        // The top bit announces a global colour table, and the low bits give its size as 2^(n+1)
        // entries. For four colours the byte is 0x91.
        m_out.append(char(0x80 | ((m_bits - 1) << 4) | (m_bits - 1)));
        m_out.append('\0'); // background index
        m_out.append('\0'); // square pixels
        // The table's declared length is a power of two, so missing entries are filled with black.
        for (int i = 0; i < (1 << m_bits); ++i) {
            const QColor c = i < palette.size() ? palette[i] : QColor(Qt::black);
            m_out.append(char(c.red()));
            m_out.append(char(c.green()));
            m_out.append(char(c.blue()));
        }
        // Loop forever.
        m_out.append("\x21\xff\x0b", 3);
        m_out.append("NETSCAPE2.0");
        // The length is passed explicitly because the data contains zero bytes, at which a plain C
        // string would end. The repeat count of 0 means endless.
        m_out.append("\x03\x01\x00\x00\x00", 5);
    }

    // Frames must use palette colours only. After the first, only the box
    // that changed is stored, drawn over the previous frame.
    bool addFrame(const QImage &frame, int delayCs)
    {
        const QImage img = frame.convertToFormat(QImage::Format_RGB32);
        // The whole frame is translated to indices before anything is written, so a foreign colour
        // returns false with the output and the previous frame unchanged. The image must be at
        // least m_w by m_h.
        std::vector<uchar> idx(size_t(m_w) * m_h);
        for (int y = 0; y < m_h; ++y) {
            const QRgb *row = reinterpret_cast<const QRgb *>(img.constScanLine(y));
            for (int x = 0; x < m_w; ++x) {
                auto it = m_index.constFind(row[x] | 0xff000000u);
                if (it == m_index.constEnd()) {
                    std::fprintf(stderr, "gif frame has a colour outside the palette at %d,%d\n", x, y);
                    return false;
                }
                idx[size_t(y) * m_w + x] = it.value();
            }
        }
        int x0 = 0, y0 = 0, x1 = m_w - 1, y1 = m_h - 1;
        if (!m_prev.empty()) {
            // Starts as an inverted box that the first differing pixel replaces through min and
            // max. If nothing differs, x1 stays at -1.
            x0 = m_w; y0 = m_h; x1 = -1; y1 = -1;
            for (int y = 0; y < m_h; ++y)
                for (int x = 0; x < m_w; ++x)
                    if (idx[size_t(y) * m_w + x] != m_prev[size_t(y) * m_w + x]) {
                        x0 = std::min(x0, x); x1 = std::max(x1, x);
                        y0 = std::min(y0, y); y1 = std::max(y1, y);
                    }
            // An unchanged frame still stores the pixel at (0, 0): its delay is kept and lzw gets
            // the non-empty input it needs.
            if (x1 < 0) { x0 = y0 = x1 = y1 = 0; }
        }
        std::vector<uchar> sub;
        sub.reserve(size_t(x1 - x0 + 1) * (y1 - y0 + 1));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                sub.push_back(idx[size_t(y) * m_w + x]);

        // Graphic control block, which carries the timing for the image that follows.
        m_out.append("\x21\xf9\x04", 3);
        // Later frames store just their changed box, so the earlier picture has to remain on
        // screen.
        m_out.append(char(1 << 2)); // disposal: leave in place
        // Hundredths of a second: 10 shows the frame for 0.1 s.
        putLe16(m_out, quint16(delayCs));
        m_out.append('\0');
        m_out.append('\0');

        // Image descriptor: left, top, width and height of the box. The bounds are inclusive,
        // hence the + 1.
        m_out.append(char(0x2c));
        putLe16(m_out, quint16(x0));
        putLe16(m_out, quint16(y0));
        putLe16(m_out, quint16(x1 - x0 + 1));
        putLe16(m_out, quint16(y1 - y0 + 1));
        m_out.append('\0');

        m_out.append(char(m_minCode));
        const QByteArray data = lzw(sub, m_minCode);
        // Compressed data is split into blocks of at most 255 bytes, each led by its length; 600
        // bytes become 255, 255 and 90. The zero byte after the loop ends the chain.
        for (int i = 0; i < data.size(); i += 255) {
            const int n = std::min(255, int(data.size()) - i);
            m_out.append(char(n));
            m_out.append(data.constData() + i, n);
        }
        m_out.append('\0');
        // Keeps the full frame, not just the stored box, for the next comparison.
        m_prev = std::move(idx);
        return true;
    }

    QByteArray finish()
    {
        m_out.append(char(0x3b));
        return m_out;
    }

private:
    int m_w, m_h;
    int m_bits = 1;
    int m_minCode = 2;
    // Opaque RGB value to palette index. The alpha byte is forced to 0xff on insert and on lookup
    // so both sides match.
    QHash<QRgb, uchar> m_index;
    QByteArray m_out;
    // Index map of the last stored frame; empty until the first one, which is how addFrame knows
    // to store a full picture.
    std::vector<uchar> m_prev;
};

// The sole colours a GIF frame may contain; a frame using another one makes addFrame fail. It
// copies the colours above during start-up, so it has to stay below them in the source.
const QVector<QColor> kGifPalette{kPaper, kShade, kAccent, kInk};

// No antialiasing: every pixel must land exactly on a palette entry.
QImage gifCanvas(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(kPaper);
    return img;
}

QByteArray gifLoading(int s)
{
    GifWriter gif(s, s, kGifPalette);
    const QPointF c(s / 2.0, s / 2.0);
    const qreal ring = s * 0.33, dot = s * 0.06;
    for (int f = 0; f < 8; ++f) {
        QImage img = gifCanvas(s, s);
        QPainter p(&img);
        p.setPen(Qt::NoPen);
        for (int i = 0; i < 8; ++i) {
            p.setBrush(i == f ? kAccent : kShade);
            // Dots are placed clockwise from the top, and frame f colours dot f blue, so the
            // highlight goes round in eight steps of 0.1 s.
            p.drawEllipse(onCircle(c, ring, 90 - i * 45.0), dot, dot);
        }
        p.end();
        // The empty result tells main that the animation failed; the other GIF functions report it
        // in the same way.
        if (!gif.addFrame(img, 10))
            return {};
    }
    return gif.finish();
}

QByteArray gifScanBar(int s)
{
    GifWriter gif(s, s, kGifPalette);
    const QRectF sheet(s * 0.3, s * 0.2, s * 0.4, s * 0.6);
    for (int f = 0; f < 6; ++f) {
        QImage img = gifCanvas(s, s);
        QPainter p(&img);
        p.setPen(QPen(kInk, s * 0.012));
        p.setBrush(kPaper);
        p.drawRect(sheet);
        p.setPen(Qt::NoPen);
        p.setBrush(kShade);
        for (int i = 0; i < 8; ++i)
            p.drawRect(QRectF(sheet.left() + s * 0.05, sheet.top() + s * (0.06 + i * 0.065),
                              sheet.width() - s * 0.1, s * 0.018));
        p.setBrush(kAccent);
        // Six positions in five equal steps, from 0.02 to 0.56 of s below the sheet's top. The
        // sheet is 0.6 of s high, so the bar stays within it at the end.
        const qreal y = sheet.top() + s * 0.02 + f * (sheet.height() - s * 0.06) / 5.0;
        p.drawRect(QRectF(sheet.left() - s * 0.04, y, sheet.width() + s * 0.08, s * 0.022));
        p.end();
        if (!gif.addFrame(img, 12))
            return {};
    }
    return gif.finish();
}

QByteArray gifSpinner(int s)
{
    GifWriter gif(s, s, kGifPalette);
    const qreal r = s * 0.34, w = s * 0.08;
    const QRectF box(s / 2.0 - r, s / 2.0 - r, 2 * r, 2 * r);
    for (int f = 0; f < 8; ++f) {
        QImage img = gifCanvas(s, s);
        QPainter p(&img);
        p.setPen(QPen(kShade, w, Qt::SolidLine, Qt::FlatCap));
        p.drawEllipse(box);
        p.setPen(QPen(kAccent, w, Qt::SolidLine, Qt::FlatCap));
        // drawArc takes sixteenths of a degree. The blue quarter starts 45 degrees further
        // clockwise in each frame, so eight frames make a full turn.
        p.drawArc(box, int((90 - f * 45) * 16), 90 * 16);
        p.end();
        if (!gif.addFrame(img, 10))
            return {};
    }
    return gif.finish();
}

QByteArray gifLamp(int s)
{
    GifWriter gif(s, s, kGifPalette);
    const QPointF c(s / 2.0, s * 0.44);
    const qreal r = s * 0.2;
    for (int f = 0; f < 4; ++f) {
        QImage img = gifCanvas(s, s);
        QPainter p(&img);
        p.setPen(Qt::NoPen);
        p.setBrush(kInk);
        // The base is drawn before the bulb, which covers its upper edge.
        p.drawRect(QRectF(c.x() - r * 0.45, c.y() + r * 0.85, r * 0.9, r * 0.7));
        p.setBrush(f % 2 ? kAccent : kShade);
        p.drawEllipse(c, r, r);
        // Rays grow over the first frames, then the lamp dims.
        if (f > 0) {
            p.setPen(QPen(kAccent, s * 0.03, Qt::SolidLine, Qt::FlatCap));
            for (int i = 0; i < 5; ++i) {
                const qreal a = 180 - i * 45.0;
                // Ray ends grow from 1.65 to 2.15 times r. At 200 px r is 40 and the centre is at
                // y 88, so the longest upright ray stops 2 px below the top edge; longer rays
                // would be cut off.
                p.drawLine(onCircle(c, r * 1.3, a), onCircle(c, r * (1.4 + 0.25 * f), a));
            }
        }
        p.end();
        if (!gif.addFrame(img, 15))
            return {};
    }
    return gif.finish();
}

QByteArray gifSearching(int w, int h)
{
    GifWriter gif(w, h, kGifPalette);
    // Out and back without repeating either end position, so the loop moves evenly and closes
    // after ten frames.
    const int steps[] = {0, 1, 2, 3, 4, 5, 4, 3, 2, 1};
    for (int f : steps) {
        QImage img = gifCanvas(w, h);
        QPainter p(&img);
        p.setPen(Qt::NoPen);
        p.setBrush(kShade);
        for (int i = 0; i < 6; ++i)
            p.drawRect(QRectF(w * 0.12, h * (0.2 + i * 0.11), w * (i % 2 ? 0.62 : 0.76), h * 0.04));
        // The lens centre moves between 25% and 75% of the width in steps of a tenth.
        const QPointF c(w * (0.25 + f * 0.1), h * 0.42);
        const qreal r = h * 0.13;
        p.setPen(QPen(kInk, h * 0.05, Qt::SolidLine, Qt::FlatCap));
        const QPointF u(M_SQRT1_2, M_SQRT1_2);
        p.drawLine(c + u * r, c + u * (r * 2.2));
        p.setPen(QPen(kAccent, h * 0.03));
        p.setBrush(kPaper);
        p.drawEllipse(c, r, r);
        p.end();
        if (!gif.addFrame(img, 10))
            return {};
    }
    return gif.finish();
}

// ---------------------------------------------------------------- output

struct PngIcon {
    // File name inside the output folder; it also goes into the .qrc entry.
    const char *name;
    int w, h;
    PaintFn paint;
};

// Replaces an existing file. A write that takes fewer bytes than given counts as a failure, just
// like a file that cannot be opened.
bool writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

// Reads a file back through Qt's own plugins and returns the size of every
// image in it, so an encoder slip shows up here rather than as a blank button.
QList<QSize> readBack(const QString &path)
{
    QImageReader r(path);
    QList<QSize> sizes;
    if (r.format() == "gif") {
        // Animation frames come out full-size one after another.
        while (r.canRead()) {
            const QImage img = r.read();
            if (img.isNull())
                break;
            sizes << img.size();
        }
        return sizes;
    }
    // A reader may report 0 when it cannot tell the number of images; one read is still tried
    // then.
    const int count = std::max(1, r.imageCount());
    for (int i = 0; i < count; ++i) {
        // The reader already stands on the first image. When a jump or a read fails the list stays
        // shorter, which expect then reports as a mismatch.
        if (i > 0 && !r.jumpToImage(i))
            break;
        const QImage img = r.read();
        if (img.isNull())
            break;
        sizes << img.size();
    }
    return sizes;
}

// Compares sizes in order and prints what was really read when they differ.
bool expect(const QString &path, const QList<QSize> &got, const QList<QSize> &want)
{
    if (got == want)
        return true;
    QStringList g;
    for (const QSize &s : got)
        g << QStringLiteral("%1x%2").arg(s.width()).arg(s.height());
    std::fprintf(stderr, "%s: read back as [%s]\n", qPrintable(path), qPrintable(g.join(u' ')));
    return false;
}

} // namespace

// Exit codes: 2 for wrong usage, 1 when a file cannot be made or reads back wrongly, 0 otherwise.
// A failed write ends the run at once, while a wrong size just clears ok so the remaining files
// are still checked.
int main(int argc, char **argv)
{
    // Has to happen before QGuiApplication is created, which picks its platform then. It lets the
    // tool run without a display, and a value set by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: iconpainter <vxscan/resources>\n");
        return 2;
    }
    const QDir resources(QString::fromLocal8Bit(argv[1]));
    // Also used as the path prefix in the .qrc, whose entries are relative to the resources folder
    // where that file is placed.
    const QString sub = QStringLiteral("picture/tessaro");
    if (!resources.mkpath(sub)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(resources.filePath(sub)));
        return 1;
    }
    const QDir out(resources.filePath(sub));

    const std::vector<PngIcon> pngs = {
        {"tessaro_scan.png", 33, 32, iconScan},
        {"tessaro-setting.png", 33, 32, iconSetting},
        {"tessaro_leftrotate.png", 32, 32, [](QPainter &p) { iconRotate(p, true); }},
        {"tessaro_rightrotate.png", 32, 32, [](QPainter &p) { iconRotate(p, false); }},
        {"tessaro_wipe.png", 32, 32, iconWipe},
        {"tessaro_rewipe.png", 32, 32, iconRewipe},
        {"tessaro_drag.png", 32, 32, iconDrag},
        {"hand.png", 32, 32, iconHand},
        {"tessaro_autozoom.png", 32, 32, iconAutoZoom},
        // The toolbar captions these the other way round: "zoomout" is enlarge.
        {"tessaro_zoomout.png", 32, 32, [](QPainter &p) { iconZoom(p, true); }},
        {"tessaro_zoomin.png", 32, 32, [](QPainter &p) { iconZoom(p, false); }},
        {"tessaro_undo.png", 32, 32, [](QPainter &p) { iconHistory(p, true); }},
        {"tessaro_redo.png", 32, 32, [](QPainter &p) { iconHistory(p, false); }},
        {"tessaro_save.png", 32, 32, iconSave},
        {"tessaro_brightness.png", 32, 32, iconBrightness},
        {"tessaro_contrast.png", 32, 32, iconContrast},
        {"tessaro_cut.png", 32, 32, iconCut},
        {"mohu.png", 32, 32, iconSharpen},
        {"gamma.png", 32, 32, iconGamma},
        {"zaodian.png", 32, 32, iconDenoise},
        {"chaifen_tb.png", 32, 32, [](QPainter &p) { iconSplit(p, true); }},
        {"chaifen_lr.png", 32, 32, [](QPainter &p) { iconSplit(p, false); }},
        {"merge_lr.png", 32, 32, [](QPainter &p) { iconMerge(p, true); }},
        {"merge_tb.png", 32, 32, [](QPainter &p) { iconMerge(p, false); }},
        {"left.png", 16, 16, [](QPainter &p) { iconScrollArrow(p, true); }},
        {"right.png", 16, 16, [](QPainter &p) { iconScrollArrow(p, false); }},
    };

    QStringList written;
    bool ok = true;

    for (const PngIcon &icon : pngs) {
        const QString path = out.filePath(QString::fromLatin1(icon.name));
        if (!render(icon.w, icon.h, icon.paint).save(path, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        // expect stands before && so that it runs, and prints its message, even when ok is already
        // false.
        ok = expect(path, readBack(path), {QSize(icon.w, icon.h)}) && ok;
        written << QString::fromLatin1(icon.name);
    }

    std::vector<QImage> icoImages;
    // The scanner is drawn on a 32-unit grid, so size / 32.0 is the scale: 48 gives 1.5 and 16
    // gives 0.5. The smallest one is drawn without fold and text.
    for (int size : {128, 64, 48, 32, 16})
        icoImages.push_back(render(size, size, [size](QPainter &p) { drawScanner(p, size >= 32); },
                                   size / 32.0));
    const QString icoPath = out.filePath(QStringLiteral("tessaro.ico"));
    if (!writeFile(icoPath, buildIco(icoImages)))
        return 1;
    QList<QSize> icoSizes;
    for (const QImage &img : icoImages)
        icoSizes << img.size();
    // The sizes are compared in the order in which buildIco laid out the directory.
    ok = expect(icoPath, readBack(icoPath), icoSizes) && ok;
    written << QStringLiteral("tessaro.ico");

    // size is what the file must read back as, and it has to match the number passed inside make.
    const struct {
        const char *name;
        QSize size;
        std::function<QByteArray()> make;
    } gifs[] = {
        {"loading.gif", {662, 662}, [] { return gifLoading(662); }},
        {"11111.gif", {1022, 1022}, [] { return gifScanBar(1022); }},
        {"3330.gif", {263, 263}, [] { return gifSpinner(263); }},
        {"deng.gif", {200, 200}, [] { return gifLamp(200); }},
        {"searching.gif", {920, 562}, [] { return gifSearching(920, 562); }},
    };
    for (const auto &g : gifs) {
        const QByteArray data = g.make();
        const QString path = out.filePath(QString::fromLatin1(g.name));
        if (data.isEmpty() || !writeFile(path, data))
            return 1;
        const QList<QSize> frames = readBack(path);
        // Expects each frame read to have the full size and demands at least two of them: a file
        // that yields one frame is compared with a list of two and fails. The exact frame count is
        // not checked.
        ok = expect(path, frames, QList<QSize>(std::max<qsizetype>(2, frames.size()), g.size)) && ok;
        written << QString::fromLatin1(g.name);
    }

    QByteArray qrc = "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n<qresource prefix=\"/tessaro\">\n";
    // Entries have no alias, so the programme finds an image under the prefix plus this path, such
    // as :/tessaro/picture/tessaro/hand.png.
    for (const QString &name : written)
        qrc += "    <file>" + (sub + QLatin1Char('/') + name).toUtf8() + "</file>\n";
    qrc += "</qresource>\n</RCC>\n";
    // Written last, so a run that stops early leaves an existing .qrc as it was. Wrong sizes alone
    // do not prevent it from being written.
    if (!writeFile(resources.filePath(QStringLiteral("picture.qrc")), qrc))
        return 1;

    std::printf("wrote %lld files to %s\n", static_cast<long long>(written.size()),
                qPrintable(out.path()));
    return ok ? 0 : 1;
}
