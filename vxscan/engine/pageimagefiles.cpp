// The page image files of the page writer: the tone table, background,
// rotation and the JPEG, BMP and 1-bit writers that the encoders run.
#include "csaveimagethread.h"

#include "jpegpagewriter.h"
#include "pagestream.h"
#include "scanstate.h"
#include "tonelookup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

#pragma pack(push, 1)
struct FileHead
{
    uint16_t bfType;
    uint32_t bfSize;
    uint16_t bfReserved1;
    uint16_t bfReserved2;
    uint32_t bfOffBits;
};

struct Infohead
{
    uint32_t biSize;
    int32_t biWidth;
    int32_t biHeight;
    uint16_t biPlanes;
    uint16_t biBitCount;
    uint32_t biCompress;
    uint32_t biSizeImage;
    int32_t biXPelsPerMeter;
    int32_t biYPelsPerMeter;
    uint32_t biClrUsed;
    uint32_t biClrImportant;
};
#pragma pack(pop)
static_assert(sizeof(FileHead) == 14 && sizeof(Infohead) == 40, "BMP headers must be packed");

constexpr int kA4Width1200 = 9920;
constexpr int kA4Height1200 = 14030;

int clampByte(int v)
{
    return std::clamp(v, 0, 255);
}

unsigned dotsPerMeter(int dpi)
{
    return static_cast<unsigned>(dpi / 25.4 * 1000.0);
}

QByteArray nativeName(const QString &path)
{
    return QFile::encodeName(path);
}

// Scanned row y, or null when the page ended before it: the caller then
// writes white instead of reading past the buffer.
const unsigned char *scannedRow(const unsigned char *data, int totalsize, int bytes_line, int y, int need)
{
    if (!data || y < 0)
        return nullptr;
    const qint64 start = qint64(y) * bytes_line;
    if (start + need > totalsize)
        return nullptr;
    return data + start;
}

// Paper colour of a colour page, from random samples of every row.
void GetBackgroundColor(const unsigned char *bmp, int bytelines, int width, int height, RGBQUAD *color, int bpp,
                        int totalsize)
{
    Q_UNUSED(bpp);
    if (!bmp || width <= 0 || height <= 0)
        return;
    const int n = 1000 / width;
    const int samples = n > 0 ? n + 1 : 1;
    // Encoders run side by side: each draws from a generator of its own,
    // seeded with the time as the shared one would be.
    unsigned seed = static_cast<unsigned>(time(nullptr));
    qint64 red = 0, green = 0, blue = 0, count = 0;
    for (int y = 0; y < height; ++y) {
        for (int s = 0; s < samples; ++s) {
            const qint64 r = rand_r(&seed);
            // In 64 bits: width * rand() overflows an int.
            qint64 x = width - (qint64(width) * r) / (qint64(1) << 31);
            x = std::clamp<qint64>(x, 0, width - 1);
            const qint64 at = qint64(y) * bytelines + 3 * x;
            if (at + 3 > totalsize)
                continue;
            red += bmp[at];
            green += bmp[at + 1];
            blue += bmp[at + 2];
            ++count;
        }
    }
    if (count > 0) {
        color->rgbBlue = static_cast<BYTE>(blue / count);
        color->rgbGreen = static_cast<BYTE>(green / count);
        color->rgbRed = static_cast<BYTE>(red / count);
        color->rgbReserved = 0;
    }
}

// The page resized to A4 at 1200 dpi in colour, written in the format of its
// name (JPEG at quality 95); then the density fields, written by hand as
// they always were. False only when the rewrite left a damaged file.
//
// FreeImage reads and writes the file and OpenCV only resizes: OpenCV's
// codec library would bring dozens of libraries into every scan job's
// start for a step few jobs take.
bool stepTo1200(const QString &filename, bool *patched)
{
    *patched = false;
    const QByteArray path = nativeName(filename);
    const FREE_IMAGE_FORMAT fif = FreeImage_GetFileType(path.constData(), 0);
    FIBITMAP *read = fif != FIF_UNKNOWN ? FreeImage_Load(fif, path.constData(), 0) : nullptr;
    FIBITMAP *page = read ? FreeImage_ConvertTo24Bits(read) : nullptr;
    if (read)
        FreeImage_Unload(read);
    // Too big to resize: the file stays as written.
    FIBITMAP *big = page ? FreeImage_Allocate(kA4Width1200, kA4Height1200, 24) : nullptr;
    if (page && big) {
        bool resized = false;
        try {
            // Both bitmaps are stored bottom row first, which the resize
            // does not mind.
            const cv::Mat from(int(FreeImage_GetHeight(page)), int(FreeImage_GetWidth(page)), CV_8UC3,
                               FreeImage_GetBits(page), FreeImage_GetPitch(page));
            cv::Mat to(kA4Height1200, kA4Width1200, CV_8UC3, FreeImage_GetBits(big), FreeImage_GetPitch(big));
            cv::resize(from, to, to.size(), 0, 0, cv::INTER_LINEAR);
            resized = to.data == FreeImage_GetBits(big);
        } catch (const cv::Exception &) {
        } catch (const std::bad_alloc &) {
        }
        FreeImage_Unload(page);
        page = nullptr;
        const FREE_IMAGE_FORMAT out = FreeImage_GetFIFFromFilename(path.constData());
        // A failed save has already cut the file.
        const bool damaged = resized && out != FIF_UNKNOWN
            && !FreeImage_Save(out, big, path.constData(), out == FIF_JPEG ? 95 : 0);
        FreeImage_Unload(big);
        if (damaged)
            return false;
    } else if (big) {
        FreeImage_Unload(big);
    }
    if (page)
        FreeImage_Unload(page);

    QFile file(filename);
    if (!file.open(QIODevice::ReadWrite))
        return true;
    const QString ext = QFileInfo(filename).suffix().toLower();
    // Only the header bytes change; the rest of the file is left in place.
    if (ext == QLatin1String("bmp")) {
        const unsigned char ppm[4] = {47244 & 0xff, (47244 >> 8) & 0xff, 0, 0};
        file.seek(38);
        file.write(reinterpret_cast<const char *>(ppm), 4);
        file.seek(42);
        file.write(reinterpret_cast<const char *>(ppm), 4);
    } else if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg")) {
        const char unit = 1;
        const char density[2] = {char(1200 >> 8), char(1200 & 0xff)};
        file.seek(13);
        file.write(&unit, 1);
        file.write(density, 2);
        file.write(density, 2);
    }
    *patched = true;
    return true;
}

} // namespace

static bool pageGeometryOk(int bytes_line, int width, int height, int bpp);

// The colour pages' tone: a little contrast, then the gamma.
static void colourTable(float gamma, int *table, unsigned char *lut)
{
    const float c = 1.0f / (1.0f - 5.0f / 100.0f) - 1.0f;
    for (int i = 0; i < 256; ++i) {
        const int p = clampByte(static_cast<int>(i + (i - 127) * c));
        table[i] = clampByte(static_cast<int>((p - 128) * gamma + 128));
        lut[i] = static_cast<unsigned char>(table[i]);
    }
}

void CSaveImageThread::buildColorTable()
{
    colourTable(m_gamma, arrGamma_color, m_colorLut);
}

std::unique_ptr<PageStream> CSaveImageThread::streamFor(const SANE_Parameters &p)
{
    // The JPEG pages that go to libjpeg row by row and need nothing of the
    // page as a whole: no rotation, background, 1200-dpi step, nor a tone
    // that changes from page to page.
    const int quality = JpegPageWriter::qualityOfFlags(mImageQuality);
    if (mAuto_rmgray || m_Imprevention || mRotate != 0 || mBackground_processing != 0 || mResolution == 1200
        || quality <= 0 || pageExtension() != QLatin1String("jpg") || p.depth != 8 || !p.last_frame
        || (p.format != SANE_FRAME_RGB && p.format != SANE_FRAME_GRAY))
        return nullptr;
    const int bpp = p.format == SANE_FRAME_RGB ? 24 : 8;
    if (!pageGeometryOk(p.bytes_per_line, p.pixels_per_line, p.lines, bpp))
        return nullptr;
    const QString file = createTempFile(m_file_path, QStringLiteral("jpg"));
    if (file.isEmpty())
        return nullptr;
    int table[256];
    unsigned char lut[256];
    colourTable(m_gamma, table, lut);
    auto stream = std::make_unique<PageStream>(file, p, quality, dotsPerMeter(mResolution), bpp == 24 ? lut : nullptr);
    // One that cannot start leaves the page to be held whole, as before.
    return stream->ok() ? std::move(stream) : nullptr;
}

PageTone CSaveImageThread::currentTone() const
{
    PageTone tone;
    std::memcpy(tone.arrGamma_color, arrGamma_color, sizeof tone.arrGamma_color);
    std::memcpy(tone.lut, m_colorLut, sizeof tone.lut);
    tone.rgb = m_rgb;
    return tone;
}

int CSaveImageThread::SaveImageFile(const QString &filename, int bytes_line, int width, int height, int bpp,
                                    const unsigned char *data, int totalsize)
{
    PageTone tone = currentTone();
    bool progress = false;
    const int result = encodePage(filename, bytes_line, width, height, bpp, data, totalsize, tone, &progress);
    m_rgb = tone.rgb;
    if (progress)
        emit sign_scanProgress(-1, 100);
    return result;
}

int CSaveImageThread::SaveImageFile_Autormgray(const QString &filename, int bytes_line, int width, int height,
                                               int bpp, const unsigned char *data, int totalsize)
{
    PageTone tone = currentTone();
    bool progress = false;
    const int result =
        encodePageAutormgray(filename, bytes_line, width, height, bpp, data, totalsize, tone, &progress);
    if (progress)
        emit sign_scanProgress(-1, 100);
    return result;
}

int CSaveImageThread::SaveImageFileAsBMP(const QString &filename, int byte_line, int width, int height, int bpp,
                                         const unsigned char *data, int totalsize)
{
    if (width <= 0 || height <= 0 || byte_line <= 0 || (bpp != 1 && bpp != 8 && bpp != 24))
        return -1;
    const int entries = bpp == 1 ? 2 : bpp == 8 ? 256 : 0;
    const qint64 stride = ((qint64(width) * bpp + 31) / 32) * 4;
    const qint64 imageSize = stride * height;
    if (imageSize > 0xffffffffLL - 54 - 1024)
        return -1;

    QFile file(filename);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return -1;

    FileHead head{};
    head.bfType = 0x4D42;
    head.bfOffBits = 54 + 4 * entries;
    head.bfSize = static_cast<uint32_t>(head.bfOffBits + imageSize);
    Infohead info{};
    info.biSize = 40;
    info.biWidth = width;
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = static_cast<uint16_t>(bpp);
    info.biSizeImage = static_cast<uint32_t>(imageSize);
    bool ok = file.write(reinterpret_cast<const char *>(&head), sizeof head) == sizeof head
        && file.write(reinterpret_cast<const char *>(&info), sizeof info) == sizeof info;

    std::vector<unsigned char> palette(4 * entries, 0);
    if (bpp == 1) {
        palette[0] = palette[1] = palette[2] = 255; // index 0 white, index 1 black
    } else {
        for (int i = 0; i < entries; ++i)
            palette[4 * i] = palette[4 * i + 1] = palette[4 * i + 2] = static_cast<unsigned char>(i);
    }
    if (entries)
        ok = ok && file.write(reinterpret_cast<const char *>(palette.data()), palette.size()) == qint64(palette.size());

    // Missing rows of a short page are white: clear bits at 1 bit, 255 above.
    const unsigned char white = bpp == 1 ? 0x00 : 0xff;
    const int take = bpp == 24 ? width * 3 : static_cast<int>(std::min<qint64>(byte_line, stride));
    std::vector<unsigned char> row(stride);
    for (int y = height - 1; ok && y >= 0; --y) {
        std::fill(row.begin(), row.end(), 0);
        const unsigned char *src = scannedRow(data, totalsize, byte_line, y, std::min(take, byte_line));
        if (!src) {
            std::fill(row.begin(), row.begin() + take, white);
        } else if (bpp == 24) {
            const int pixels = std::min(width, byte_line / 3);
            for (int x = 0; x < pixels; ++x) {
                row[3 * x] = src[3 * x + 2];
                row[3 * x + 1] = src[3 * x + 1];
                row[3 * x + 2] = src[3 * x];
            }
        } else {
            std::memcpy(row.data(), src, std::min(take, byte_line));
        }
        ok = file.write(reinterpret_cast<const char *>(row.data()), stride) == stride;
    }
    if (!ok) {
        file.close();
        return -1;
    }
    return file.flush() ? 0 : -1;
}

int CSaveImageThread::SaveImageFileAsPnm(const QString &filename, int width, int height, int bpp,
                                         const unsigned char *data, int totalsize)
{
    QByteArray header;
    if (bpp == 1)
        header = QByteArrayLiteral("P4\n") + QByteArray::number(width) + ' ' + QByteArray::number(height) + '\n';
    else if (bpp == 8)
        header = QByteArrayLiteral("P5\n") + QByteArray::number(width) + ' ' + QByteArray::number(height) + "\n255\n";
    else if (bpp == 24)
        header = QByteArrayLiteral("P6\n") + QByteArray::number(width) + ' ' + QByteArray::number(height) + "\n255\n";
    else
        return 1;
    QFile file(filename);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 11;
    file.write(header);
    if (data && totalsize > 0)
        file.write(reinterpret_cast<const char *>(data), totalsize);
    return 0;
}

bool CSaveImageThread::applyRotation(FIBITMAP **dib) const
{
    if (mRotate == 0)
        return true;
    FIBITMAP *turned = FreeImage_Rotate(*dib, mRotate, nullptr);
    FreeImage_Unload(*dib);
    *dib = turned;
    return turned != nullptr;
}

bool CSaveImageThread::saveBitmap(FIBITMAP *dib, const QString &filename, int flags) const
{
    FreeImage_SetDotsPerMeterX(dib, dotsPerMeter(mResolution));
    FreeImage_SetDotsPerMeterY(dib, dotsPerMeter(mResolution));
    const QByteArray name = nativeName(filename);
    const FREE_IMAGE_FORMAT fif = FreeImage_GetFIFFromFilename(name.constData());
    if (fif == FIF_UNKNOWN)
        return false;
    return FreeImage_Save(fif, dib, name.constData(), flags);
}

// A 1-bit page goes through a temporary BMP that FreeImage then converts.
int CSaveImageThread::saveOneBit(const QString &filename, int bytes_line, int width, int height,
                                 const unsigned char *data, int totalsize, bool rotate, int tiffFlags)
{
    // Recorded like the staged pages, so a killed run's copy goes too; in
    // the shared temporary folder only its owner may read it.
    const QString temp = createTempFile(QDir::tempPath(), QStringLiteral("bmp"), 0600);
    if (temp.isEmpty())
        return -1;
    const bool written = SaveImageFileAsBMP(temp, bytes_line, width, height, 1, data, totalsize) == 0;
    FIBITMAP *dib = written ? FreeImage_Load(FIF_BMP, nativeName(temp).constData(), 0) : nullptr;
    QFile::remove(temp);
    if (!dib)
        return -1;
    if (rotate && !applyRotation(&dib))
        return -1;

    const QByteArray name = nativeName(filename);
    const FREE_IMAGE_FORMAT fif = FreeImage_GetFIFFromFilename(name.constData());
    bool ok;
    if (fif == FIF_JPEG) {
        FIBITMAP *colour = FreeImage_ConvertTo24Bits(dib);
        ok = colour && saveBitmap(colour, filename, mImageQuality);
        if (colour)
            FreeImage_Unload(colour);
    } else if (fif == FIF_TIFF || fif == FIF_TARGA) {
        ok = saveBitmap(dib, filename, tiffFlags);
    } else {
        ok = saveBitmap(dib, filename, 0);
    }
    FreeImage_Unload(dib);
    return ok ? 0 : -1;
}

FIBITMAP *CSaveImageThread::grayBitmap(int bytes_line, int width, int height, const unsigned char *data,
                                       int totalsize, const int *table) const
{
    FIBITMAP *dib = FreeImage_Allocate(width, height, 8);
    if (!dib)
        return nullptr;
    RGBQUAD *pal = FreeImage_GetPalette(dib);
    for (int i = 0; i < 256; ++i) {
        pal[i].rgbRed = pal[i].rgbGreen = pal[i].rgbBlue = static_cast<BYTE>(i);
        pal[i].rgbReserved = 0;
    }
    unsigned char lut[256];
    for (int i = 0; i < 256; ++i)
        lut[i] = static_cast<unsigned char>(table ? table[i] : i);
    const int line = std::min<int>(FreeImage_GetLine(dib), bytes_line);
    for (int y = 0; y < height; ++y) {
        BYTE *dst = FreeImage_GetScanLine(dib, height - 1 - y);
        grayRow(scannedRow(data, totalsize, bytes_line, y, line), line, table ? lut : nullptr, dst);
    }
    return dib;
}

// A grey row through the table; a row past the end of the page is white.
void CSaveImageThread::grayRow(const unsigned char *src, int line, const unsigned char *lut, unsigned char *dst)
{
    if (!src) {
        std::memset(dst, lut ? lut[255] : 255, size_t(line));
    } else if (lut) {
        lookUp(src, dst, size_t(line), lut);
    } else {
        std::memcpy(dst, src, size_t(line));
    }
}

FIBITMAP *CSaveImageThread::colorBitmap(int bytes_line, int width, int height, const unsigned char *data,
                                        int totalsize, const PageTone &tone) const
{
    FIBITMAP *dib = FreeImage_Allocate(width, height, 24);
    if (!dib)
        return nullptr;
    const int pixels = std::min(width, bytes_line / 3);
    for (int y = 0; y < height; ++y) {
        BYTE *dst = FreeImage_GetScanLine(dib, height - 1 - y);
        colorRow(scannedRow(data, totalsize, bytes_line, y, pixels * 3), pixels, width, true, dst, tone);
    }
    return dib;
}

// One colour row through the tone table, as blue, green, red (FreeImage) or
// red, green, blue (libjpeg). Pixels past the scanned ones, or a whole row
// past the end of the page, are white.
void CSaveImageThread::colorRow(const unsigned char *src, int pixels, int width, bool bgr, unsigned char *dst,
                                const PageTone &tone) const
{
    const unsigned char *lut = tone.lut;
    const RGBQUAD &background = tone.rgb;
    const int r0 = bgr ? FI_RGBA_RED : 0;
    const int g0 = bgr ? FI_RGBA_GREEN : 1;
    const int b0 = bgr ? FI_RGBA_BLUE : 2;
    const int scanned = src ? pixels : 0;
    if (mBackground_processing == 0) {
        // Without background handling every byte goes through the same table.
        if (!bgr) {
            lookUp(src, dst, size_t(3) * scanned, lut);
        } else {
            for (int x = 0; x < scanned; ++x) {
                dst[3 * x + r0] = lut[src[3 * x]];
                dst[3 * x + g0] = lut[src[3 * x + 1]];
                dst[3 * x + b0] = lut[src[3 * x + 2]];
            }
        }
        if (scanned < width)
            std::memset(dst + 3 * scanned, lut[255], size_t(3) * (width - scanned));
        return;
    }
    const int tolerance = mBackground_processing_sensitivity * 15 + 30;
    const RGBQUAD fill = mBackground_processing_setting == 1 ? background : RGBQUAD{255, 255, 255, 0};
    for (int x = 0; x < width; ++x) {
        int r = 255, g = 255, b = 255;
        if (x < scanned) {
            r = src[3 * x];
            g = src[3 * x + 1];
            b = src[3 * x + 2];
        }
        if (std::abs(r - background.rgbRed) < tolerance && std::abs(g - background.rgbGreen) < tolerance
            && std::abs(b - background.rgbBlue) < tolerance) {
            r = fill.rgbRed;
            g = fill.rgbGreen;
            b = fill.rgbBlue;
        }
        dst[3 * x + r0] = lut[r];
        dst[3 * x + g0] = lut[g];
        dst[3 * x + b0] = lut[b];
    }
}

// Unrotated JPEG pages go to libjpeg row by row, without a page bitmap; the
// bytes are those FreeImage would write. False when this path does not
// apply or the write failed (then FreeImage does not try again).
bool CSaveImageThread::saveJpegDirect(const QString &filename, int bytes_line, int width, int height, int bpp,
                                      const unsigned char *data, int totalsize, const int *grayTable,
                                      const PageTone &tone) const
{
    const int quality = JpegPageWriter::qualityOfFlags(mImageQuality);
    const unsigned dpm = dotsPerMeter(mResolution);
    if (bpp == 8) {
        unsigned char lut[256];
        for (int i = 0; i < 256; ++i)
            lut[i] = static_cast<unsigned char>(grayTable ? grayTable[i] : i);
        const int line = std::min(width, bytes_line);
        // Without a table the scanned rows go to libjpeg as they are.
        return JpegPageWriter::write(filename, width, height, 1, dpm, dpm, quality,
                                     [&](int y, unsigned char *row) -> const unsigned char * {
                                         const unsigned char *src = scannedRow(data, totalsize, bytes_line, y, line);
                                         if (!grayTable && src && line == width)
                                             return src;
                                         grayRow(src, line, grayTable ? lut : nullptr, row);
                                         return row;
                                     });
    }
    const int pixels = std::min(width, bytes_line / 3);
    return JpegPageWriter::write(filename, width, height, 3, dpm, dpm, quality,
                                 [&](int y, unsigned char *row) -> const unsigned char * {
                                     colorRow(scannedRow(data, totalsize, bytes_line, y, pixels * 3), pixels, width,
                                              false, row, tone);
                                     return row;
                                 });
}

// Whether the file is complete for the progress report: the 1200-dpi step
// withholds it when it cannot patch the header.
int CSaveImageThread::finishPage(const QString &filename, bool *progress)
{
    if (mResolution == 1200) {
        bool patched = false;
        if (!stepTo1200(filename, &patched))
            return -1;
        if (!patched)
            return 0;
    }
    *progress = true;
    return 0;
}

static bool pageGeometryOk(int bytes_line, int width, int height, int bpp)
{
    if (width <= 0 || height <= 0 || bytes_line <= 0)
        return false;
    if (bpp != 1 && bpp != 8 && bpp != 24)
        return false;
    return qint64(bytes_line) * 8 >= qint64(width) * bpp;
}

int CSaveImageThread::encodePage(const QString &filename, int bytes_line, int width, int height, int bpp,
                                 const unsigned char *data, int totalsize, PageTone &tone, bool *progress)
{
    if (!data || !pageGeometryOk(bytes_line, width, height, bpp))
        return -1;
    const QByteArray name = nativeName(filename);
    const FREE_IMAGE_FORMAT fif = FreeImage_GetFIFFromFilename(name.constData());

    if (bpp == 1) {
        if (fif == FIF_BMP && mRotate == 0) {
            if (SaveImageFileAsBMP(filename, bytes_line, width, height, 1, data, totalsize) != 0)
                return -1;
            if (mResolution == 1200) {
                bool patched = false;
                return stepTo1200(filename, &patched) ? 0 : -1;
            }
            return 0;
        }
        if (saveOneBit(filename, bytes_line, width, height, data, totalsize, mRotate != 0, 0x800) != 0)
            return -1;
        if (fif == FIF_BMP) {
            bool patched = false;
            return mResolution == 1200 && !stepTo1200(filename, &patched) ? -1 : 0;
        }
        return finishPage(filename, progress);
    }

    const int *grayTable = m_Imprevention ? tone.arrGamma_color : nullptr;
    // Only background handling reads the estimate; it samples every row of
    // the page, so a page without it is spared the walk.
    if (bpp == 24 && mBackground_processing != 0)
        GetBackgroundColor(data, bytes_line, width, height, &tone.rgb, bpp, totalsize);
    if (fif == FIF_JPEG && mRotate == 0 && JpegPageWriter::qualityOfFlags(mImageQuality) > 0) {
        if (!saveJpegDirect(filename, bytes_line, width, height, bpp, data, totalsize, grayTable, tone))
            return -1;
        return finishPage(filename, progress);
    }
    FIBITMAP *dib = bpp == 8 ? grayBitmap(bytes_line, width, height, data, totalsize, grayTable)
                             : colorBitmap(bytes_line, width, height, data, totalsize, tone);
    if (!dib || !applyRotation(&dib))
        return -1;
    const bool ok = saveBitmap(dib, filename, fif == FIF_JPEG ? mImageQuality : 0);
    FreeImage_Unload(dib);
    if (!ok)
        return -1;
    return finishPage(filename, progress);
}

int CSaveImageThread::encodePageAutormgray(const QString &filename, int bytes_line, int width, int height,
                                           int bpp, const unsigned char *data, int totalsize, PageTone &tone,
                                           bool *progress)
{
    if (!data || !pageGeometryOk(bytes_line, width, height, bpp))
        return -1;
    const QByteArray name = nativeName(filename);
    const FREE_IMAGE_FORMAT fif = FreeImage_GetFIFFromFilename(name.constData());

    if (bpp == 1) {
        if (fif == FIF_BMP)
            return SaveImageFileAsBMP(filename, bytes_line, width, height, 1, data, totalsize) == 0 ? 0 : -1;
        if (saveOneBit(filename, bytes_line, width, height, data, totalsize, false, 0x2000) != 0)
            return -1;
        *progress = true;
        return 0;
    }

    FIBITMAP *dib;
    int flags;
    if (bpp == 8) {
        dib = grayBitmap(bytes_line, width, height, data, totalsize, arrGamma_gray);
        flags = fif == FIF_JPEG ? mImageQuality
            : (fif == FIF_TIFF || fif == FIF_TARGA) ? 0x8000
            : fif == FIF_PNG ? 9
                             : 0;
    } else {
        // Flattened against the last estimate; no new one is taken here.
        dib = colorBitmap(bytes_line, width, height, data, totalsize, tone);
        flags = mImageQuality;
    }
    if (!dib)
        return -1;
    const bool ok = saveBitmap(dib, filename, flags);
    FreeImage_Unload(dib);
    if (!ok)
        return -1;
    *progress = true;
    return 0;
}
