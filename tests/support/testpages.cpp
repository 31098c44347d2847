/*
 * Draws small test pages pixel by pixel and writes them by one of two routes: FreeImage for plain
 * JPEG and BMP, and libjpeg directly where components, sampling or progression must be chosen.
 * Both routes ask ink() which pixels are marked, so the patterned pages share one layout. On the
 * FreeImage route page() allocates the bitmap and save() frees it.
 */
#include "testpages.h"

#include <QDir>
#include <QFile>

#include <FreeImage.h>

#include <cstdio>
#include <random>
#include <vector>

#include <jpeglib.h>

namespace {

// y counts down from the top edge. Halves round down: a width of 5 marks columns 0 and 1.
bool ink(int x, int y, int width, int height)
{
    return x < width / 2 && y < height / 2;
}

// Rounds to the nearest whole number: 300 dpi is 11811.02 and becomes 11811, and 0 stays 0.
unsigned dotsPerMeter(int dpi)
{
    return unsigned(dpi / 0.0254 + 0.5);
}

// Takes ownership of bm and unloads it whether or not the write succeeds, so callers must not
// touch it afterwards.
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
            // At 8 bits the palette is a plain grey ramp, so a pixel's index is also its
            // brightness.
            int v = bpp == 1 ? (i == blackIndex ? 0 : 255) : i;
            pal[i].rgbRed = pal[i].rgbGreen = pal[i].rgbBlue = BYTE(v);
        }
    }
    for (int y = 0; y < height; ++y) {
        // FreeImage keeps scan lines bottom-up, so the top row y = 0 goes into line height - 1.
        BYTE *row = FreeImage_GetScanLine(bm, height - 1 - y);
        for (int x = 0; x < width; ++x) {
            const bool on = ink(x, y, width, height);
            if (bpp == 1) {
                // The bit is a palette index: with blackIndex 1 the ink sets bits, with 0 the
                // paper does. The leftmost pixel is the high bit, so x = 10 is mask 0x20 in byte
                // 1.
                const bool bit = on ? blackIndex == 1 : blackIndex == 0;
                if (bit)
                    row[x / 8] |= BYTE(0x80 >> (x % 8));
                else
                    row[x / 8] &= BYTE(~(0x80 >> (x % 8)));
            } else if (bpp == 8) {
                row[x] = on ? 0 : 255;
            } else {
                // Red is full for ink and paper alike; dropping green and blue alone turns white
                // into red.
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

bool PageFixtures::writeJpegForm(const QString &path, int width, int height, const JpegForm &form)
{
    FILE *out = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!out)
        return false;
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, out);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = form.components;
    cinfo.in_color_space = form.components == 1 ? JCS_GRAYSCALE : form.components == 3 ? JCS_RGB : JCS_CMYK;
    // Derives the stored colour space and component table from the input fields, so it must follow
    // them and come before the sampling overrides, which it would otherwise reset.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 95, TRUE);
    cinfo.comp_info[0].h_samp_factor = form.lumaH;
    cinfo.comp_info[0].v_samp_factor = form.lumaV;
    for (int k = 1; k < cinfo.num_components; ++k)
        cinfo.comp_info[k].h_samp_factor = cinfo.comp_info[k].v_samp_factor = 1;
    // Four-component pages ignore lumaH and lumaV: all their components sample 1x1.
    if (form.components == 4)
        cinfo.comp_info[0].h_samp_factor = cinfo.comp_info[0].v_samp_factor = 1;
    cinfo.density_unit = form.dpi > 0 ? 1 : 0;
    cinfo.X_density = cinfo.Y_density = UINT16(form.dpi > 0 ? form.dpi : 1);
    // The scan script depends on the component count and colour space, so both must be settled by
    // now.
    if (form.progressive)
        jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    // The fixed seed restarts on each call, so noisy pages of equal size and form carry identical
    // pixels.
    std::mt19937 random(7);
    std::vector<JSAMPLE> row(size_t(width) * size_t(form.components));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            JSAMPLE *p = &row[size_t(x) * size_t(form.components)];
            const bool on = ink(x, y, width, height);
            for (int c = 0; c < form.components; ++c) {
                if (form.noise)
                    p[c] = JSAMPLE(random());
                else if (form.components == 1)
                    p[c] = on ? 0 : 255;
                else if (form.components == 3)
                    p[c] = c == 0 || !on ? 255 : 0;
                else // inverted inks: 255 is none; red is magenta and yellow
                    p[c] = on && (c == 1 || c == 2) ? 0 : 255;
            }
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // Closing flushes the last buffered bytes, so a late write error still turns the result false.
    return std::fclose(out) == 0;
}

PageFixtures::JpegForm PageFixtures::jpegForm(int components, bool progressive, int lumaH, int lumaV, int dpi)
{
    JpegForm form;
    form.components = components;
    form.progressive = progressive;
    form.lumaH = lumaH;
    form.lumaV = lumaV;
    form.dpi = dpi;
    return form;
}

// Returns the paths in page order. If a page fails the list comes back empty, though pages already
// written stay on disk.
QStringList PageFixtures::writeNoisyJpegs(const QString &folder, int count, int width, int height)
{
    JpegForm noisy;
    noisy.noise = true;
    QStringList pages;
    if (!QDir().mkpath(folder))
        return pages;
    for (int k = 1; k <= count; ++k) {
        const QString page = QStringLiteral("%1/%2.jpg").arg(folder).arg(k);
        if (!writeJpegForm(page, width, height, noisy))
            return QStringList();
        pages << page;
    }
    return pages;
}

QByteArray PageFixtures::fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool PageFixtures::writeFileBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // QFile buffers writes, so the flush is what brings a full disk to light before success is
    // reported.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size() && f.flush();
}
