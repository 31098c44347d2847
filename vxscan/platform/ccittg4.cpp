/*
 * Codes a page by having libtiff write a one-strip TIFF into a memory buffer, then reopening that
 * buffer and taking the strip's raw bytes out. The callbacks stand in for file access and share
 * one MemoryFile, passed as the client handle; encode() owns it, so it must outlive both TIFF
 * handles. The writing handle is closed before the reading one opens, because both move the same
 * position.
 */
#include "ccittg4.h"

#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// A TIFF file in memory, so that the coded strip can be taken out of it.
struct MemoryFile
{
    std::string bytes;
    toff_t pos = 0;
};

tmsize_t memRead(thandle_t h, void *buf, tmsize_t size)
{
    auto *m = static_cast<MemoryFile *>(h);
    if (m->pos >= m->bytes.size())
        return 0;
    const size_t n = std::min<size_t>(size_t(size), m->bytes.size() - m->pos);
    std::memcpy(buf, m->bytes.data() + m->pos, n);
    m->pos += n;
    return tmsize_t(n);
}

// Grows the buffer only when a write runs past its end, so libtiff can go back and patch earlier
// bytes. With 100 bytes held and pos at 96, writing 8 bytes grows it to 104.
tmsize_t memWrite(thandle_t h, void *buf, tmsize_t size)
{
    auto *m = static_cast<MemoryFile *>(h);
    if (m->pos + size_t(size) > m->bytes.size())
        m->bytes.resize(m->pos + size_t(size));
    std::memcpy(&m->bytes[m->pos], buf, size_t(size));
    m->pos += size_t(size);
    return size;
}

toff_t memSeek(thandle_t h, toff_t off, int whence)
{
    auto *m = static_cast<MemoryFile *>(h);
    toff_t base = 0;
    if (whence == SEEK_CUR)
        base = m->pos;
    else if (whence == SEEK_END)
        base = m->bytes.size();
    // A position past the end is allowed: memRead() then returns 0, and memWrite() fills the gap
    // with zeros.
    m->pos = base + off;
    return m->pos;
}

int memClose(thandle_t)
{
    return 0;
}

toff_t memSize(thandle_t h)
{
    return static_cast<MemoryFile *>(h)->bytes.size();
}

int memMap(thandle_t, void **, toff_t *)
{
    // Returning 0 tells libtiff that the file cannot be mapped, so it reads through memRead()
    // instead.
    return 0;
}

void memUnmap(thandle_t, void *, toff_t)
{
}

TIFF *openMemory(MemoryFile *m, const char *mode)
{
    m->pos = 0;
    return TIFFClientOpen("g4", mode, m, memRead, memWrite, memSeek, memClose, memSize, memMap, memUnmap);
}

} // namespace

std::string CcittG4::encode(int width, int height, const std::function<void(int, unsigned char *)> &fillRow)
{
    if (width <= 0 || height <= 0)
        return {};
    MemoryFile file;
    TIFF *out = openMemory(&file, "w");
    if (!out)
        return {};
    TIFFSetField(out, TIFFTAG_IMAGEWIDTH, uint32_t(width));
    TIFFSetField(out, TIFFTAG_IMAGELENGTH, uint32_t(height));
    TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(out, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    // A set bit is black, as in the page's rows.
    TIFFSetField(out, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(out, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
    // One strip holds all rows, so strip 0, read back below, is the complete coded page.
    TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, uint32_t(height));
    std::vector<unsigned char> row(size_t(width + 7) / 8);
    bool ok = true;
    for (int y = 0; y < height && ok; ++y) {
        fillRow(y, row.data());
        ok = TIFFWriteScanline(out, row.data(), uint32_t(y), 0) == 1;
    }
    ok = ok && TIFFWriteDirectory(out) == 1;
    TIFFClose(out);
    if (!ok)
        return {};

    TIFF *in = openMemory(&file, "r");
    if (!in)
        return {};
    std::string coded;
    const tmsize_t size = TIFFRawStripSize(in, 0);
    if (size > 0) {
        coded.resize(size_t(size));
        if (TIFFReadRawStrip(in, 0, &coded[0], size) != size)
            coded.clear();
    }
    TIFFClose(in);
    return coded;
}
