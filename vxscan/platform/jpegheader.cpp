/*
 * Reads a JPEG's header through libjpeg and copies size, components, sampling and marker facts
 * into a JpegHeader. libjpeg's fatal error callback must not return, so errorExit() jumps back
 * into readHeader(), which frees the decoder and reports failure. read() owns the FILE and fills a
 * local header that reaches the object only on success; after a failure the object holds its
 * defaults.
 */
#include "jpegheader.h"

#include <csetjmp>
#include <cstdio>
#include <memory>

#include <jpeglib.h>

namespace {

struct FileCloser
{
    void operator()(FILE *f) const { std::fclose(f); }
};

struct ErrorManager
{
    // Must stay the first member: errorExit() casts libjpeg's pointer to it back to the whole
    // ErrorManager.
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

void errorExit(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<ErrorManager *>(cinfo->err)->jump, 1);
}

// A damaged file is reported by the result, not on the terminal.
void quiet(j_common_ptr)
{
}

double toDpi(int units, int density)
{
    if (density <= 0)
        return 0;
    // Unit 1 is dots per inch, unit 2 dots per centimetre: 118 per centimetre gives 299.72. Any
    // other unit states no absolute resolution, hence 0.
    if (units == 1)
        return density;
    if (units == 2)
        return density * 2.54;
    return 0;
}

// Kept apart from read() so that no object with a destructor lives in the
// frame that longjmp returns to.
bool readHeader(FILE *f, JpegHeader *h)
{
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = errorExit;
    err.pub.output_message = quiet;
    // Set before the decoder is created, because errorExit() needs a valid place to jump to from
    // the first failure on.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, f);
    const bool ok = jpeg_read_header(&cinfo, TRUE) == JPEG_HEADER_OK;
    if (ok) {
        h->width = int(cinfo.image_width);
        h->height = int(cinfo.image_height);
        h->components = cinfo.num_components;
        h->precision = cinfo.data_precision;
        h->progressive = cinfo.progressive_mode;
        h->arithmetic = cinfo.arith_code;
        h->lumaH = cinfo.comp_info[0].h_samp_factor;
        h->lumaV = cinfo.comp_info[0].v_samp_factor;
        if (cinfo.num_components > 1) {
            const jpeg_component_info &chroma = cinfo.comp_info[1];
            h->chromaH = chroma.h_samp_factor;
            h->chromaV = chroma.v_samp_factor;
            // Each further component is compared with the second; a single mismatch leaves
            // chromaUniform false.
            for (int k = 2; k < cinfo.num_components; ++k)
                h->chromaUniform = h->chromaUniform && cinfo.comp_info[k].h_samp_factor == chroma.h_samp_factor
                    && cinfo.comp_info[k].v_samp_factor == chroma.v_samp_factor;
        }
        h->adobe = cinfo.saw_Adobe_marker;
        if (h->adobe)
            h->adobeTransform = cinfo.Adobe_transform;
        // Without a JFIF marker the density fields hold only libjpeg's defaults, so the resolution
        // stays 0.
        if (cinfo.saw_JFIF_marker) {
            h->dpiX = toDpi(cinfo.density_unit, cinfo.X_density);
            h->dpiY = toDpi(cinfo.density_unit, cinfo.Y_density);
        }
    }
    jpeg_destroy_decompress(&cinfo);
    return ok && h->width > 0 && h->height > 0 && h->components > 0;
}

} // namespace

bool JpegHeader::read(const std::string &path)
{
    *this = JpegHeader();
    std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    JpegHeader h;
    if (!file || !readHeader(file.get(), &h))
        return false;
    *this = h;
    return true;
}
