#include "jpegpagewriter.h"

#include <QFile>

#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

namespace {

struct ErrorManager
{
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

void onError(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<ErrorManager *>(cinfo->err)->jump, 1);
}

void onMessage(j_common_ptr, int)
{
}

} // namespace

int JpegPageWriter::qualityOfFlags(int flags)
{
    // FreeImage's named qualities; no other bit may be set.
    switch (flags) {
    case 0: return 75;
    case 0x80: return 100;
    case 0x100: return 75;
    case 0x200: return 50;
    case 0x400: return 25;
    case 0x800: return 10;
    default: return (flags & ~0x7F) == 0 && flags <= 100 ? flags : -1;
    }
}

bool JpegPageWriter::write(const QString &filename, int width, int height, int components, unsigned dotsPerMeterX,
                           unsigned dotsPerMeterY, int quality,
                           const std::function<const unsigned char *(int, unsigned char *)> &rowAt)
{
    if (width <= 0 || height <= 0 || width > 65500 || height > 65500 || (components != 1 && components != 3)
        || quality < 1 || quality > 100)
        return false;
    FILE *file = std::fopen(QFile::encodeName(filename).constData(), "wb");
    if (!file)
        return false;
    // libjpeg hands over 4 KB at a time: buffered here, a page is a few
    // writes instead of one per 4 KB.
    std::vector<char> fileBuffer(size_t(1) << 18);
    std::setvbuf(file, fileBuffer.data(), _IOFBF, fileBuffer.size());
    std::vector<unsigned char> row(size_t(width) * components);

    jpeg_compress_struct cinfo;
    ErrorManager error;
    cinfo.err = jpeg_std_error(&error.pub);
    error.pub.error_exit = onError;
    error.pub.emit_message = onMessage;
    if (setjmp(error.jump)) {
        // Nothing with a destructor lives between here and the libjpeg calls.
        jpeg_destroy_compress(&cinfo);
        std::fclose(file);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = components;
    cinfo.in_color_space = components == 3 ? JCS_RGB : JCS_GRAYSCALE;
    jpeg_set_defaults(&cinfo);
    // The density as FreeImage stores it: dots per inch, rounded.
    cinfo.density_unit = 1;
    cinfo.X_density = UINT16(0.5 + 0.0254 * dotsPerMeterX);
    cinfo.Y_density = UINT16(0.5 + 0.0254 * dotsPerMeterY);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // libjpeg only reads the rows it is given.
        JSAMPROW rowPointer = const_cast<JSAMPROW>(rowAt(int(cinfo.next_scanline), row.data()));
        jpeg_write_scanlines(&cinfo, &rowPointer, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    const bool ok = std::fflush(file) == 0 && !std::ferror(file);
    return std::fclose(file) == 0 && ok;
}
