#ifndef PAGELABEL_H
#define PAGELABEL_H

#include <QIcon>
#include <QImage>
#include <QString>

class QListWidget;
class QListWidgetItem;

// How a page shows in the page list: its label is its catalogue id written
// with five digits, its tooltip the page file. Every place that makes,
// identifies or renumbers a page item goes through here.
namespace PageLabel {

// "%05d" of the id: 12 gives "00012".
QString text(int id);

// The id an item's label stands for (base-10 reading of the label).
int number(const QListWidgetItem *item);

// A page item for the list: label, tooltip, centred text, selectable,
// enabled and drag-enabled, a square size hint of the given side.
QListWidgetItem *makeItem(int id, const QString &file, const QIcon &icon, int side);

// Labels every item with its position: row r gets text(r + 1).
void relabel(QListWidget *list);

// The page file decoded at the given height with its aspect kept; an
// empty icon when the file cannot be read.
QIcon thumbnail(const QString &file, int height = 100);
// The same as a picture, and a picture reduced the same way: safe on any
// thread, so a large page is reduced off the GUI thread.
QImage thumbnailImage(const QString &file, int height = 100);
QImage thumbnailImage(const QImage &page, int height = 100);

} // namespace PageLabel

// Fits width x height into a window of windowWidth x windowHeight keeping the
// aspect ratio (truncated, at least 1); a size that fits stays as it is. A
// side below 1, of the window or the size, counts as 1.
void fitwindow(int *width, int *height, int windowWidth, int windowHeight);
// The last "/"-separated component of a path.
QString Getfilename(const QString &path);
// That component up to its first ".".
QString GetfileN(const QString &path);

#endif
