/*
 * Creates, reads and renumbers page list items, and reduces pages to icon size. An item's id lives
 * only in its label: makeItem and relabel write it through text, and number parses it back, so
 * relabelling changes the id that number returns while the tooltip keeps the file.
 */
#include "pagelabel.h"

#include <QImage>
#include <QImageReader>
#include <QListWidget>
#include <QPixmap>

namespace PageLabel {

QString text(int id)
{
    // Five is a minimum width: 123456 keeps all six digits.
    return QString::asprintf("%05d", id);
}

int number(const QListWidgetItem *item)
{
    // Base 10 is needed for the leading zeros, which base 0 would read as octal; a label that is
    // no number gives 0.
    return item->text().toInt(nullptr, 10);
}

// The item belongs to no list yet, so the caller must insert or delete it.
QListWidgetItem *makeItem(int id, const QString &file, const QIcon &icon, int side)
{
    auto *item = new QListWidgetItem;
    item->setIcon(icon);
    item->setText(text(id));
    item->setTextAlignment(Qt::AlignCenter);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled);
    item->setToolTip(file);
    item->setSizeHint(QSize(side, side));
    return item;
}

void relabel(QListWidget *list)
{
    for (int r = 0; r < list->count(); ++r)
        list->item(r)->setText(text(r + 1));
}

// Decoded at thumbnail size: a 300-dpi page is never decoded whole for its
// icon.
QIcon thumbnail(const QString &file, int height)
{
    const QImage image = thumbnailImage(file, height);
    return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

QImage thumbnailImage(const QString &file, int height)
{
    QImageReader reader(file);
    const QSize size = reader.size();
    // An unreadable header gives an invalid size; a zero height would divide by zero below.
    if (size.width() <= 0 || size.height() <= 0)
        return QImage();
    const double ratio = double(size.width()) / size.height();
    // Must precede read(). A 2480 x 3508 page at height 100 becomes 70 x 100.
    reader.setScaledSize(QSize(qMax(1, int(ratio * height)), height));
    return reader.read();
}

QImage thumbnailImage(const QImage &page, int height)
{
    if (page.isNull())
        return QImage();
    const double ratio = double(page.width()) / page.height();
    return page.scaled(qMax(1, int(ratio * height)), height, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

} // namespace PageLabel

void fitwindow(int *width, int *height, int windowWidth, int windowHeight)
{
    // No side below 1: an empty window or page would divide by zero.
    windowWidth = qMax(1, windowWidth);
    windowHeight = qMax(1, windowHeight);
    *width = qMax(1, *width);
    *height = qMax(1, *height);
    if (*width <= windowWidth && *height <= windowHeight)
        return;
    // The side that overshoots more sets the scale.
    const qint64 w = *width, h = *height;
    // Cross-multiplied in 64 bits to avoid rounding and overflow: 2000 x 1000 in 500 x 400
    // compares 800000 with 500000, so width rules and the result is 500 x 250.
    if (w * windowHeight >= h * windowWidth) {
        *height = int(qMax<qint64>(1, h * windowWidth / w));
        *width = windowWidth;
    } else {
        *width = int(qMax<qint64>(1, w * windowHeight / h));
        *height = windowHeight;
    }
}

QString Getfilename(const QString &path)
{
    return path.section(QLatin1Char('/'), -1);
}

QString GetfileN(const QString &path)
{
    // "a.b.png" gives "a"; a name starting with a dot gives an empty string.
    return Getfilename(path).section(QLatin1Char('.'), 0, 0);
}
