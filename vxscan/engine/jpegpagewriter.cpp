/*
 * Compresses one page to a JPEG file row by row, so the caller needs no more than the rows it
 * passes in. open() prepares the file and the libjpeg state, writeRows() feeds scanlines and
 * close() finishes the stream; the static write() runs that sequence for a row callback. libjpeg
 * reports fatal errors by a jump back into the method that called it, which then releases
 * everything and marks the writer failed.
 */
#include "jpegpagewriter.h"

#include <QFile>

#include <csetjmp>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

namespace {

// pub must stay the first member: libjpeg knows only its address, and onError casts that back to
// the whole struct to reach jump.
struct ErrorManager
{
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

// libjpeg does not expect error_exit to return, and its default ends the process. The jump lands
// in the setjmp of the method now running, so each method that calls libjpeg sets its own.
void onError(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<ErrorManager *>(cinfo->err)->jump, 1);
}

void onMessage(j_common_ptr, int)
{
}

} // namespace

struct JpegPageWriter::State
{
    jpeg_compress_struct cinfo;
    ErrorManager error;
    FILE *file = nullptr;
    // True while cinfo holds libjpeg memory that must be destroyed exactly once.
    bool created = false;
    bool failed = false;
    // libjpeg hands over 4 KB at a time: buffered here, a page is a few
    // writes instead of one per 4 KB.
    std::vector<char> fileBuffer;

    // After a libjpeg error: nothing more is written.
    void abandon()
    {
        // Clearing created and file here keeps the destructor from releasing them a second time.
        failed = true;
        if (created)
            jpeg_destroy_compress(&cinfo);
        created = false;
        if (file)
            std::fclose(file);
        file = nullptr;
    }
};

JpegPageWriter::JpegPageWriter()
    : m(new State)
{
}

JpegPageWriter::~JpegPageWriter()
{
    // Reached with a live state when a page is left before close(). The file is closed here,
    // before State frees the buffer stdio is using.
    if (m->created)
        jpeg_destroy_compress(&m->cinfo);
    if (m->file)
        std::fclose(m->file);
}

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
    // Plain numbers up to 100 pass through: 85 gives 85, while 101 gives -1, and so does 0x180,
    // because two named qualities cannot be combined.
    default: return (flags & ~0x7F) == 0 && flags <= 100 ? flags : -1;
    }
}

// Nothing with a destructor lives between a setjmp below and the libjpeg
// calls it guards.
bool JpegPageWriter::open(const QString &filename, int width, int height, int components, unsigned dotsPerMeterX,
                          unsigned dotsPerMeterY, int quality)
{
    if (m->file || m->failed || width <= 0 || height <= 0 || width > 65500 || height > 65500
        || (components != 1 && components != 3) || quality < 1 || quality > 100) {
        m->failed = true;
        return false;
    }
    // An empty file is written as it is: truncating it, even to nothing,
    // makes ext4 write the whole page out when it is closed, on this thread.
    const int fd = ::open(QFile::encodeName(filename).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    struct stat info;
    if (fd >= 0 && (::fstat(fd, &info) != 0 || (info.st_size > 0 && ::ftruncate(fd, 0) != 0))) {
        ::close(fd);
        m->failed = true;
        return false;
    }
    // From here the stream owns the descriptor and fclose() closes both; only when fdopen() fails
    // must it be closed by hand.
    m->file = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
    if (!m->file) {
        if (fd >= 0)
            ::close(fd);
        m->failed = true;
        return false;
    }
    // 1 << 18 is 256 KB. setvbuf() has to come before the first write, and the buffer must outlive
    // the stream.
    m->fileBuffer.resize(size_t(1) << 18);
    std::setvbuf(m->file, m->fileBuffer.data(), _IOFBF, m->fileBuffer.size());

    jpeg_compress_struct &cinfo = m->cinfo;
    // The standard handlers are filled in first, then two are replaced; the other way round would
    // overwrite ours. The jump target must be set before the first libjpeg call.
    cinfo.err = jpeg_std_error(&m->error.pub);
    m->error.pub.error_exit = onError;
    m->error.pub.emit_message = onMessage;
    if (setjmp(m->error.jump)) {
        m->abandon();
        return false;
    }
    jpeg_create_compress(&cinfo);
    m->created = true;
    jpeg_stdio_dest(&cinfo, m->file);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = components;
    cinfo.in_color_space = components == 3 ? JCS_RGB : JCS_GRAYSCALE;
    jpeg_set_defaults(&cinfo);
    // The density as FreeImage stores it: dots per inch, rounded.
    cinfo.density_unit = 1;
    // 300 dots per inch arrive as 11811 per metre: 0.0254 * 11811 + 0.5 is about 300.5, cut to
    // 300.
    cinfo.X_density = UINT16(0.5 + 0.0254 * dotsPerMeterX);
    cinfo.Y_density = UINT16(0.5 + 0.0254 * dotsPerMeterY);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    return true;
}

bool JpegPageWriter::writeRows(const unsigned char *const *rows, int count)
{
    if (!m->created || m->failed)
        return false;
    if (setjmp(m->error.jump)) {
        m->abandon();
        return false;
    }
    // libjpeg only reads the rows it is given.
    JSAMPARRAY array = const_cast<JSAMPARRAY>(rows);
    // libjpeg may take fewer rows than offered, so the rest is offered again. Rows beyond the
    // image height are ignored and still count as success.
    while (count > 0 && m->cinfo.next_scanline < m->cinfo.image_height) {
        const JDIMENSION done = jpeg_write_scanlines(&m->cinfo, array, JDIMENSION(count));
        if (done == 0)
            break;
        array += done;
        count -= int(done);
    }
    return true;
}

bool JpegPageWriter::close()
{
    if (!m->created || m->failed)
        return false;
    if (setjmp(m->error.jump)) {
        m->abandon();
        return false;
    }
    // Finishing with rows missing is a libjpeg error, so a short page is given up here and
    // reported as failed.
    if (m->cinfo.next_scanline < m->cinfo.image_height) {
        m->abandon();
        return false;
    }
    jpeg_finish_compress(&m->cinfo);
    jpeg_destroy_compress(&m->cinfo);
    m->created = false;
    // A full disk may show only when the buffer is flushed. Both results are kept apart so that
    // the stream is closed even if the flush failed.
    const bool ok = std::fflush(m->file) == 0 && !std::ferror(m->file);
    const bool closed = std::fclose(m->file) == 0;
    m->file = nullptr;
    m->failed = !(ok && closed);
    return !m->failed;
}

bool JpegPageWriter::write(const QString &filename, int width, int height, int components, unsigned dotsPerMeterX,
                           unsigned dotsPerMeterY, int quality,
                           const std::function<const unsigned char *(int, unsigned char *)> &rowAt)
{
    JpegPageWriter writer;
    if (!writer.open(filename, width, height, components, dotsPerMeterX, dotsPerMeterY, quality))
        return false;
    // Sized after open() has checked the dimensions: 2480 pixels of 3 components take 7440 bytes.
    // The same buffer serves every row.
    std::vector<unsigned char> row(size_t(width) * components);
    for (int y = 0; y < height; ++y) {
        const unsigned char *rowPointer = rowAt(y, row.data());
        if (!writer.writeRows(&rowPointer, 1))
            return false;
    }
    return writer.close();
}
