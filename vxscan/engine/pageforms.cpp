/*
 * Reduces a scanned page in memory to a simpler form, either straight from colour to black and
 * white when few pixels are coloured, or one step down at a time. Both entry points check the
 * frame description first, then send each pixel through a brightness test into a zeroed 1-bit
 * buffer, or write grey bytes directly. The source page is only read, and its description is
 * replaced only once the new buffer exists.
 */
#include "pageforms.h"

#include <algorithm>
#include <cstdlib>

namespace {

float grey(const unsigned char *px)
{
    // The weights add up to 1, so white stays at about 255; pure red gives about 76.5.
    return 0.3f * px[0] + 0.59f * px[1] + 0.11f * px[2];
}

bool isColour8(const SANE_Parameters &p)
{
    return p.format == SANE_FRAME_RGB && p.depth == 8 && p.pixels_per_line > 0 && p.lines > 0
        && p.bytes_per_line >= p.pixels_per_line * 3;
}

// A white black-and-white page of p's size; p then describes it.
unsigned char *newBilevel(SANE_Parameters *p)
{
    p->format = SANE_FRAME_GRAY;
    p->depth = 1;
    // 16 pixels take 3 bytes here, one more than they need, so the last byte can be pure padding.
    p->bytes_per_line = p->pixels_per_line / 8 + 1;
    return static_cast<unsigned char *>(std::calloc(size_t(p->lines), size_t(p->bytes_per_line)));
}

void setBlack(unsigned char *row, int x)
{
    // Pixel 10 lands in byte 1 as 1 << 5, or 0x20.
    row[x / 8] |= static_cast<unsigned char>(1 << (7 - x % 8));
}

// The page turned black-and-white, a pixel black where isBlack(row, x)
// says so; p then describes the new page. Null when out of memory.
template <typename IsBlack>
unsigned char *thresholded(const unsigned char *page, SANE_Parameters *p, IsBlack isBlack)
{
    const int oldBytes = p->bytes_per_line;
    // Filled in as a copy, so a failed allocation leaves the caller's description alone.
    SANE_Parameters bw = *p;
    unsigned char *out = newBilevel(&bw);
    if (!out)
        return nullptr;
    for (int y = 0; y < p->lines; ++y) {
        const unsigned char *row = page + size_t(y) * size_t(oldBytes);
        unsigned char *dst = out + size_t(y) * size_t(bw.bytes_per_line);
        for (int x = 0; x < p->pixels_per_line; ++x)
            if (isBlack(row, x))
                setBlack(dst, x);
    }
    *p = bw;
    return out;
}

} // namespace

unsigned maxChannel(unsigned r, unsigned g, unsigned b)
{
    return std::max(r, std::max(g, b));
}

unsigned minChannel(unsigned r, unsigned g, unsigned b)
{
    return std::min(r, std::min(g, b));
}

unsigned char *ColorDetectionForm(const unsigned char *page, SANE_Parameters *p, int sensitivity)
{
    if (!page || !isColour8(*p))
        return nullptr;
    // A sensitivity of 50 gives 0.05: of 1000 pixels, 49 coloured ones still convert, 50 do not.
    // At 0 or below no page converts.
    const float ratio = float(sensitivity) / 1000.0f;
    long long count = 0;
    for (int y = 0; y < p->lines; ++y) {
        const unsigned char *row = page + size_t(y) * size_t(p->bytes_per_line);
        for (int x = 0; x < p->pixels_per_line; ++x) {
            const unsigned char *px = row + 3 * x;
            if (maxChannel(px[0], px[1], px[2]) - minChannel(px[0], px[1], px[2]) > 10)
                ++count;
        }
    }
    const float proportion = float(count) / (float(p->lines) * float(p->pixels_per_line));
    if (proportion >= ratio)
        return nullptr;

    return thresholded(page, p, [](const unsigned char *row, int x) { return grey(row + 3 * x) < 196.0f; });
}

unsigned char *MultiStreamForm(const unsigned char *page, SANE_Parameters *p)
{
    if (!page || p->pixels_per_line <= 0 || p->lines <= 0)
        return nullptr;
    if (isColour8(*p)) {
        const int oldBytes = p->bytes_per_line;
        auto *out = static_cast<unsigned char *>(std::malloc(size_t(p->lines) * size_t(p->pixels_per_line)));
        if (!out)
            return nullptr;
        for (int y = 0; y < p->lines; ++y) {
            const unsigned char *row = page + size_t(y) * size_t(oldBytes);
            unsigned char *dst = out + size_t(y) * size_t(p->pixels_per_line);
            for (int x = 0; x < p->pixels_per_line; ++x)
                dst[x] = static_cast<unsigned char>(grey(row + 3 * x));
        }
        // Only now, as the loop reads the source by its old row length; the new rows are packed
        // without padding.
        p->format = SANE_FRAME_GRAY;
        p->depth = 8;
        p->bytes_per_line = p->pixels_per_line;
        return out;
    }
    if (p->format == SANE_FRAME_GRAY && p->depth == 8 && p->bytes_per_line >= p->pixels_per_line)
        return thresholded(page, p, [](const unsigned char *row, int x) { return row[x] < 168; });
    return nullptr;
}
