#ifndef TESTPAGES_H
#define TESTPAGES_H

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QStringList>

// Small page files for the export tests. Every page has "ink" in its
// top-left quarter (black, or red for colour pages) and is white elsewhere,
// so a reader can tell both the orientation and the colour order.
namespace PageFixtures {

// dpi 0 writes no resolution.
bool writeJpeg(const QString &path, int width, int height, bool colour, int dpi);
// bpp 1, 8 or 24. For 1 bit, blackIndex is the palette index that is black
// (the program's pages use 1).
bool writeBmp(const QString &path, int width, int height, int bpp, int dpi, int blackIndex = 1);

// The less common JPEG forms, written through libjpeg: 1 (grey), 3 (YCbCr)
// or 4 components (CMYK stored inverted, with an Adobe marker, as Adobe's
// programs write it), progressive or sequential, the first component's
// sampling factors (the others sample 1x1), dpi 0 for a JFIF header without
// a resolution. noise fills the page with random pixels instead, so that it
// does not compress.
struct JpegForm
{
    int components = 3;
    bool progressive = false;
    int lumaH = 2, lumaV = 2;
    int dpi = 300;
    bool noise = false;
};
bool writeJpegForm(const QString &path, int width, int height, const JpegForm &form);
// A form in one expression, for a row of a data table.
JpegForm jpegForm(int components, bool progressive, int lumaH, int lumaV, int dpi = 300);
// count pages of random pixels, "<folder>/1.jpg" onwards (the folder made
// when missing), that do not compress: a file of them grows by about their
// size.
QStringList writeNoisyJpegs(const QString &folder, int count, int width, int height);

QByteArray fileBytes(const QString &path);
bool writeFileBytes(const QString &path, const QByteArray &bytes);

} // namespace PageFixtures

Q_DECLARE_METATYPE(PageFixtures::JpegForm)

#endif
