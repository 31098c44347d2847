// Paints the four pictures of the settings library's style sheets and writes
// them, with picture.qrc, into the folder given on the command line (the
// library's source folder). The chevrons are 16 bits per channel, the two
// small pictures 8 bits, as the style sheets were made against.

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>

#include <cstdio>

namespace {

const QColor kChevron(43, 43, 43);
const QColor kArrow(112, 112, 112);

// A right-pointing chevron; the left one is its mirror image, so both ends of
// a scroll bar look alike.
QImage chevron(bool right)
{
    QImage img(40, 40, QImage::Format_RGBA64);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.moveTo(15, 9);
    path.lineTo(26, 20);
    path.lineTo(15, 31);
    p.setPen(QPen(kChevron, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
    p.end();
    return right ? img : img.mirrored(true, false);
}

QImage downArrow()
{
    QImage img(16, 16, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(kArrow);
    const QPointF tri[3] = {QPointF(3, 5.5), QPointF(13, 5.5), QPointF(8, 11)};
    p.drawPolygon(tri, 3);
    p.end();
    return img;
}

QImage circle()
{
    QImage img(16, 16, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
    p.end();
    return img;
}

struct Picture
{
    const char *name;
    QImage image;
    int bitsPerChannel;
};

bool writeQrc(const QDir &dir, const QList<Picture> &pictures)
{
    QFile f(dir.filePath("picture.qrc"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QTextStream out(&f);
    out << "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n<qresource prefix=\"/new/prefix1\">\n";
    for (const Picture &pic : pictures)
        out << "    <file compression-algorithm=\"none\">picture/" << pic.name << "</file>\n";
    out << "</qresource>\n</RCC>\n";
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: settinguipainter <settingui folder>\n");
        return 2;
    }
    QDir dir(QString::fromLocal8Bit(argv[1]));
    if (!dir.mkpath("picture")) {
        std::fprintf(stderr, "cannot create %s/picture\n", argv[1]);
        return 1;
    }

    const QList<Picture> pictures = {
        {"scroll_right.png", chevron(true), 16},
        {"scroll_left.png", chevron(false), 16},
        {"down_arrow.png", downArrow(), 8},
        {"circle.png", circle(), 8},
    };

    int failures = 0;
    for (const Picture &pic : pictures) {
        const QString path = dir.filePath(QStringLiteral("picture/") + pic.name);
        if (!pic.image.save(path, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            ++failures;
            continue;
        }
        // Read back: size, alpha and the channel depth must survive the PNG writer.
        QImageReader reader(path);
        const QImage back = reader.read();
        const int bits = back.depth() == 64 ? 16 : 8;
        if (back.size() != pic.image.size() || !back.hasAlphaChannel() || bits != pic.bitsPerChannel) {
            std::fprintf(stderr, "%s reads back wrong\n", qPrintable(path));
            ++failures;
        }
    }
    if (!writeQrc(dir, pictures)) {
        std::fprintf(stderr, "cannot write picture.qrc\n");
        ++failures;
    }
    return failures ? 1 : 0;
}
