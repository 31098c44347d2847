/*
 * Builds a multi-page TIFF in a staged file through libtiff. appendPage() first tries to store a
 * JPEG's bytes unchanged, otherwise decodes the image and lets libtiff compress its rows, and then
 * ends the page by writing its directory. Tags and data go to libtiff's current directory, so one
 * page must be complete before the next begins. A failure stays in m_failure, blocks further pages
 * and keeps close() from committing the file.
 */
#include "multipagetiff.h"

#include "decodedpage.h"
#include "jpegheader.h"
#include "mappedfile.h"

#include <tiffio.h>
#include <unistd.h>

#include <vector>

namespace {

// These are the factors TIFF's YCbCrSubsampling tag allows; a JPEG with a factor of 3, for
// example, is decoded instead.
bool validSubsampling(int n)
{
    return n == 1 || n == 2 || n == 4;
}

void setResolution(TIFF *tif, double dpiX, double dpiY)
{
    // If either value is unknown, all three tags are left out, so no made-up resolution is stated.
    if (dpiX <= 0 || dpiY <= 0)
        return;
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, float(dpiX));
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, float(dpiY));
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
}

} // namespace

MultiPageTiff::~MultiPageTiff()
{
    // m_file is destroyed after this body, so libtiff has let go of the staged file by then.
    if (m_tiff)
        TIFFClose(m_tiff);
}

bool MultiPageTiff::open(const std::string &path)
{
    if (m_tiff)
        return false;
    m_failure = NoFailure;
    m_pages = 0;
    // As for the PDF: the pages stay, only an earlier file needs the wait
    // for the disk.
    if (m_file.create(path, StagedFile::LazyNewName)) {
        // libtiff closes the descriptor it is given; the staged file keeps
        // its own for the commit.
        const int fd = ::dup(m_file.fd());
        if (fd >= 0) {
            // libtiff owns the descriptor only if this succeeds; after a null result it must still
            // be closed here.
            m_tiff = TIFFFdOpen(fd, m_file.tempPath().c_str(), "w");
            if (!m_tiff)
                ::close(fd);
        }
    }
    if (!m_tiff) {
        m_file.discard();
        m_failure = WriteFailed;
    }
    return m_tiff != nullptr;
}

bool MultiPageTiff::fail(Failure why)
{
    m_failure = why;
    return false;
}

bool MultiPageTiff::appendPage(const std::string &imagePath)
{
    // A repeated call keeps the first failure's reason; a call with no file open reports
    // WriteFailed.
    if (!m_tiff || m_failure != NoFailure)
        return fail(m_failure == NoFailure ? WriteFailed : m_failure);
    bool handled = false;
    const bool ok = appendJpeg(imagePath, &handled);
    // handled tells a file that cannot be stored as it is, which goes on to the decoder, from a
    // failed write of one that can. The latter must not be tried again, since its tags and perhaps
    // some data are already in the current page.
    if (handled ? !ok : !appendDecoded(imagePath))
        return false;
    if (TIFFWriteDirectory(m_tiff) != 1)
        return fail(WriteFailed);
    m_file.startWriteback();
    ++m_pages;
    return true;
}

// A JPEG that TIFF readers decode as it is goes in unchanged; any other
// file is decoded (handled stays false).
bool MultiPageTiff::appendJpeg(const std::string &imagePath, bool *handled)
{
    JpegHeader h;
    if (!h.read(imagePath) || !h.isPlainHuffman())
        return false;
    const bool grey = h.components == 1;
    // The tag states luma sampling relative to chroma, so the JPEG's luma factors can be used
    // directly only when chroma is 1 by 1: luma 2 by 2 then gives 2, 2.
    const bool ycbcr = h.isYCbCr() && h.chromaUniform && h.chromaH == 1 && h.chromaV == 1
        && validSubsampling(h.lumaH) && validSubsampling(h.lumaV);
    if (!grey && !ycbcr)
        return false;
    MappedFile bytes;
    if (!bytes.map(imagePath))
        return false; // the decoder's attempt names the page
    *handled = true;

    TIFF *tif = m_tiff;
    TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(h.width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(h.height));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, h.components);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_JPEG);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, grey ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_YCBCR);
    if (!grey)
        TIFFSetField(tif, TIFFTAG_YCBCRSUBSAMPLING, uint16_t(h.lumaH), uint16_t(h.lumaV));
    // The whole JPEG file is one strip, so that strip must cover every row.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(h.height));
    setResolution(tif, h.dpiX, h.dpiY);
    if (TIFFWriteRawStrip(tif, 0, const_cast<unsigned char *>(bytes.data()), tmsize_t(bytes.size()))
        != tmsize_t(bytes.size()))
        return fail(WriteFailed);
    return true;
}

bool MultiPageTiff::appendDecoded(const std::string &imagePath)
{
    DecodedPage page;
    if (!page.load(imagePath))
        return fail(PageUnreadable);
    TIFF *tif = m_tiff;
    const bool bilevel = page.kind() == DecodedPage::Bilevel;
    TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(page.width()));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(page.height()));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bilevel ? 1 : 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, page.kind() == DecodedPage::Rgb ? 3 : 1);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    if (bilevel) {
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
        // DecodedPage delivers black as a set bit, which is what this photometric value means.
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
        TIFFSetField(tif, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(page.height()));
    } else {
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
        // libtiff knows the predictor tag only once a compression that supports it is set, so the
        // order of these two calls matters.
        TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC,
                     page.kind() == DecodedPage::Rgb ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
        // The default strip size is worked out from the row size, so width, depth and samples per
        // pixel must be set before.
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
    }
    setResolution(tif, page.dpiX(), page.dpiY());
    std::vector<unsigned char> row(size_t(page.rowBytes()));
    for (int y = 0; y < page.height(); ++y) {
        page.row(y, row.data());
        if (TIFFWriteScanline(tif, row.data(), uint32_t(y), 0) != 1)
            return fail(WriteFailed);
    }
    return true;
}

bool MultiPageTiff::close()
{
    if (!m_tiff)
        return false;
    // TIFFClose reports nothing: push out what is still buffered first.
    bool ok = m_failure == NoFailure && TIFFFlush(m_tiff) == 1;
    TIFFClose(m_tiff);
    m_tiff = nullptr;
    // The commit comes after TIFFClose(), when libtiff has written everything and closed its
    // descriptor. An earlier failure skips it, and the staged file is discarded.
    ok = ok && m_file.commit();
    m_file.discard();
    // A reason recorded by appendPage(), such as PageUnreadable, is not overwritten.
    if (!ok && m_failure == NoFailure)
        m_failure = WriteFailed;
    return ok;
}
