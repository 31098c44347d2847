#include "testpages.h"

#include <QFile>

#include <FreeImage.h>

namespace {

bool ink(int x, int y, int width, int height)
{
    return x < width / 2 && y < height / 2;
}

unsigned dotsPerMeter(int dpi)
{
    return unsigned(dpi / 0.0254 + 0.5);
}

bool save(FIBITMAP *bm, FREE_IMAGE_FORMAT fif, const QString &path, int dpi, int flags)
{
    FreeImage_SetDotsPerMeterX(bm, dotsPerMeter(dpi));
    FreeImage_SetDotsPerMeterY(bm, dotsPerMeter(dpi));
    const bool ok = FreeImage_Save(fif, bm, QFile::encodeName(path).constData(), flags);
    FreeImage_Unload(bm);
    return ok;
}

FIBITMAP *page(int width, int height, int bpp, int blackIndex)
{
    FIBITMAP *bm = FreeImage_Allocate(width, height, bpp);
    if (bpp <= 8) {
        RGBQUAD *pal = FreeImage_GetPalette(bm);
        const int colours = 1 << bpp;
        for (int i = 0; i < colours; ++i) {
            int v = bpp == 1 ? (i == blackIndex ? 0 : 255) : i;
            pal[i].rgbRed = pal[i].rgbGreen = pal[i].rgbBlue = BYTE(v);
        }
    }
    for (int y = 0; y < height; ++y) {
        BYTE *row = FreeImage_GetScanLine(bm, height - 1 - y);
        for (int x = 0; x < width; ++x) {
            const bool on = ink(x, y, width, height);
            if (bpp == 1) {
                const bool bit = on ? blackIndex == 1 : blackIndex == 0;
                if (bit)
                    row[x / 8] |= BYTE(0x80 >> (x % 8));
                else
                    row[x / 8] &= BYTE(~(0x80 >> (x % 8)));
            } else if (bpp == 8) {
                row[x] = on ? 0 : 255;
            } else {
                row[3 * x + FI_RGBA_RED] = 255;
                row[3 * x + FI_RGBA_GREEN] = on ? 0 : 255;
                row[3 * x + FI_RGBA_BLUE] = on ? 0 : 255;
            }
        }
    }
    return bm;
}

} // namespace

bool PageFixtures::writeJpeg(const QString &path, int width, int height, bool colour, int dpi)
{
    return save(page(width, height, colour ? 24 : 8, 1), FIF_JPEG, path, dpi, JPEG_QUALITYSUPERB);
}

bool PageFixtures::writeBmp(const QString &path, int width, int height, int bpp, int dpi, int blackIndex)
{
    return save(page(width, height, bpp, blackIndex), FIF_BMP, path, dpi, 0);
}

QByteArray PageFixtures::fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
