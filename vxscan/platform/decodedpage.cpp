/*
 * Loads an image file with FreeImage and serves its rows in one of three plain layouts. load()
 * settles the kind from the bitmap as stored, records size, resolution and bit polarity, and
 * converts the pixels where the stored form differs from the chosen layout. row() relies on those
 * fields and on the bitmap kept by a full load, so it may be called only after load() returned
 * true without headerOnly.
 */
#include "decodedpage.h"

#include <FreeImage.h>

#include <cstring>

namespace {

// The weights add up to 100, so the result runs from 0 to 25500; it serves only to compare two
// colours.
int luminance(const RGBQUAD &c)
{
    return 30 * c.rgbRed + 59 * c.rgbGreen + 11 * c.rgbBlue;
}

// For example, 11811 dots per metre times 0.0254 is 299.9994, which becomes 300.
double dpiOf(unsigned dotsPerMeter)
{
    // FreeImage's own "no resolution" is 0; round to whole dots per inch as
    // the page writer stores them.
    return dotsPerMeter == 0 ? 0 : double(long(dotsPerMeter * 0.0254 + 0.5));
}

// The layout a bitmap is stored in; the same answer for a header-only load
// and a full load of the same file.
DecodedPage::Kind kindOf(FIBITMAP *bm)
{
    const FREE_IMAGE_TYPE type = FreeImage_GetImageType(bm);
    if (type == FIT_UINT16)
        return DecodedPage::Gray;
    if (type != FIT_BITMAP)
        return DecodedPage::Rgb;
    const unsigned bpp = FreeImage_GetBPP(bm);
    if (bpp == 1)
        return DecodedPage::Bilevel;
    // An 8-bit bitmap counts as grey only if its palette rises from black to white; with other
    // palettes, and at 4 bits, it becomes Rgb.
    if (bpp == 8 && FreeImage_GetColorType(bm) == FIC_MINISBLACK)
        return DecodedPage::Gray;
    return DecodedPage::Rgb;
}

} // namespace

DecodedPage::~DecodedPage()
{
    release();
}

void DecodedPage::release()
{
    if (m_bitmap)
        FreeImage_Unload(m_bitmap);
    m_bitmap = nullptr;
}

bool DecodedPage::load(const std::string &path, bool headerOnly)
{
    release();
    FREE_IMAGE_FORMAT fif = FreeImage_GetFileType(path.c_str(), 0);
    if (fif == FIF_UNKNOWN)
        fif = FreeImage_GetFIFFromFilename(path.c_str());
    if (fif == FIF_UNKNOWN || !FreeImage_FIFSupportsReading(fif))
        return false;
    // A format that cannot be read without its pixels is loaded in full even for a header-only
    // call.
    const bool probe = headerOnly && FreeImage_FIFSupportsNoPixels(fif);
    FIBITMAP *bm = FreeImage_Load(fif, path.c_str(), probe ? FIF_LOAD_NOPIXELS : 0);
    if (!bm)
        return false;
    if (FreeImage_GetWidth(bm) == 0 || FreeImage_GetHeight(bm) == 0) {
        FreeImage_Unload(bm);
        return false;
    }
    m_kind = kindOf(bm);
    m_width = int(FreeImage_GetWidth(bm));
    m_height = int(FreeImage_GetHeight(bm));
    m_dpiX = dpiOf(FreeImage_GetDotsPerMeterX(bm));
    m_dpiY = dpiOf(FreeImage_GetDotsPerMeterY(bm));
    m_invertBits = false;
    if (m_kind == Bilevel) {
        // Black is the darker palette entry, whichever index it has.
        const RGBQUAD *pal = FreeImage_GetPalette(bm);
        // Rows must show black as a set bit. With black at index 0 and white at index 1 the stored
        // bits are the other way round, so row() flips them.
        m_invertBits = pal && luminance(pal[0]) < luminance(pal[1]);
    }
    if (headerOnly) {
        FreeImage_Unload(bm);
        return true;
    }

    FIBITMAP *converted = bm;
    if (m_kind == Gray && FreeImage_GetImageType(bm) != FIT_BITMAP)
        converted = FreeImage_ConvertToStandardType(bm, TRUE);
    else if (m_kind == Rgb) {
        // Up to three bitmaps exist here: bm, a standard-type copy and the 24-bit result. The copy
        // is freed at once, and bm afterwards unless it is itself the result.
        FIBITMAP *standard = FreeImage_GetImageType(bm) == FIT_BITMAP ? bm : FreeImage_ConvertToStandardType(bm, TRUE);
        if (standard == bm && FreeImage_GetBPP(bm) == 24)
            converted = bm; // already the layout; no second copy of the page
        else
            converted = standard ? FreeImage_ConvertTo24Bits(standard) : nullptr;
        if (standard && standard != bm)
            FreeImage_Unload(standard);
    }
    if (converted != bm)
        FreeImage_Unload(bm);
    if (!converted)
        return false;
    m_bitmap = converted;
    return true;
}

int DecodedPage::rowBytes() const
{
    switch (m_kind) {
    case Bilevel: return (m_width + 7) / 8;
    case Gray: return m_width;
    case Rgb: return m_width * 3;
    }
    return 0;
}

void DecodedPage::row(int y, unsigned char *out) const
{
    // FreeImage stores the bottom row first.
    const BYTE *src = FreeImage_GetScanLine(m_bitmap, m_height - 1 - y);
    const int n = rowBytes();
    if (m_kind == Rgb) {
        // FreeImage's byte order for colours depends on the platform, so the FI_RGBA_ offsets pick
        // each one out to give red, green, blue.
        for (int x = 0; x < m_width; ++x) {
            out[3 * x] = src[3 * x + FI_RGBA_RED];
            out[3 * x + 1] = src[3 * x + FI_RGBA_GREEN];
            out[3 * x + 2] = src[3 * x + FI_RGBA_BLUE];
        }
        return;
    }
    std::memcpy(out, src, size_t(n));
    if (m_invertBits)
        for (int k = 0; k < n; ++k)
            out[k] = static_cast<unsigned char>(~out[k]);
}
