#ifndef TESTPAGES_H
#define TESTPAGES_H

#include <QByteArray>
#include <QString>

// Small page files for the export tests. Every page has "ink" in its
// top-left quarter (black, or red for colour pages) and is white elsewhere,
// so a reader can tell both the orientation and the colour order.
namespace PageFixtures {

// dpi 0 writes no resolution.
bool writeJpeg(const QString &path, int width, int height, bool colour, int dpi);
// bpp 1, 8 or 24. For 1 bit, blackIndex is the palette index that is black
// (the program's pages use 1).
bool writeBmp(const QString &path, int width, int height, int bpp, int dpi, int blackIndex = 1);

QByteArray fileBytes(const QString &path);

} // namespace PageFixtures

#endif
