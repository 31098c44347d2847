#ifndef PAGEFIXTURES_H
#define PAGEFIXTURES_H

// Small page files at 1, 8 and 24 bits, written with FreeImage the way the
// page writer writes them, and helpers to read pictures back independently.
#include <FreeImage.h>
#include <QFile>
#include <QImage>
#include <QString>

#include <csignal>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace fixtures {

// 300 dpi.
constexpr unsigned kDpm = 11811;

// Every pixel tells where it came from: 24-bit colours are unique, grey
// levels never reach 255, 1-bit pages carry diagonal black stripes.
inline QRgb patternPixel(int depth, int c, int r, int salt = 0)
{
    if (depth == 24)
        return qRgb((10 * c + 5 + salt) & 0xFF, (10 * r + 5) & 0xFF, 100 + (salt & 0x3F));
    if (depth == 8) {
        const int g = (c * 13 + r * 29 + salt) % 200 + 20;
        return qRgb(g, g, g);
    }
    return (c + 2 * r + salt) % 3 == 0 ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
}

inline FIBITMAP *patternBitmap(int depth, int width, int height, int salt = 0)
{
    FIBITMAP *dib = FreeImage_Allocate(width, height, depth);
    if (depth == 1) {
        RGBQUAD *pal = FreeImage_GetPalette(dib);
        pal[0] = RGBQUAD{255, 255, 255, 0};
        pal[1] = RGBQUAD{0, 0, 0, 0};
    }
    for (int r = 0; r < height; ++r) {
        BYTE *line = FreeImage_GetScanLine(dib, height - 1 - r);
        for (int c = 0; c < width; ++c) {
            const QRgb p = patternPixel(depth, c, r, salt);
            if (depth == 24) {
                line[3 * c + FI_RGBA_RED] = BYTE(qRed(p));
                line[3 * c + FI_RGBA_GREEN] = BYTE(qGreen(p));
                line[3 * c + FI_RGBA_BLUE] = BYTE(qBlue(p));
            } else if (depth == 8) {
                line[c] = BYTE(qRed(p));
            } else if (qRed(p) == 0) {
                line[c >> 3] |= BYTE(0x80 >> (c & 7));
            }
        }
    }
    FreeImage_SetDotsPerMeterX(dib, kDpm);
    FreeImage_SetDotsPerMeterY(dib, kDpm);
    return dib;
}

// Writes a page in the format its name gives.
inline bool writePage(const QString &file, int depth, int width, int height, int salt = 0)
{
    FIBITMAP *dib = patternBitmap(depth, width, height, salt);
    const QByteArray name = QFile::encodeName(file);
    const bool ok = FreeImage_Save(FreeImage_GetFIFFromFilename(name.constData()), dib, name.constData(), 0);
    FreeImage_Unload(dib);
    return ok;
}

// The picture as Qt reads it, for pixel comparisons.
inline QImage rgb(const QString &file)
{
    return QImage(file).convertToFormat(QImage::Format_RGB32);
}

struct Facts
{
    int width = 0, height = 0, depth = 0;
    unsigned dpmX = 0, dpmY = 0;
    // 1-bit only: palette index 0 is white and index 1 black.
    bool pagePalette = false;
};

inline Facts facts(const QString &file)
{
    Facts f;
    const QByteArray name = QFile::encodeName(file);
    FIBITMAP *dib = FreeImage_Load(FreeImage_GetFIFFromFilename(name.constData()), name.constData(), 0);
    if (!dib)
        return f;
    f.width = int(FreeImage_GetWidth(dib));
    f.height = int(FreeImage_GetHeight(dib));
    f.depth = int(FreeImage_GetBPP(dib));
    f.dpmX = FreeImage_GetDotsPerMeterX(dib);
    f.dpmY = FreeImage_GetDotsPerMeterY(dib);
    if (f.depth == 1) {
        const RGBQUAD *pal = FreeImage_GetPalette(dib);
        f.pagePalette = pal[0].rgbRed == 255 && pal[0].rgbGreen == 255 && pal[0].rgbBlue == 255 && pal[1].rgbRed == 0
                        && pal[1].rgbGreen == 0 && pal[1].rgbBlue == 0;
    }
    FreeImage_Unload(dib);
    return f;
}

inline QByteArray bytes(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A full disk, as far as this process is concerned: writes beyond the size
// fail, even for root.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limit{bytes, m_old.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &m_old); }

private:
    rlimit m_old{};
};

// File permissions bind this thread and the threads it starts, even when
// the tests run as root: a read-only file or folder is refused as it would
// be for any user.
class PermissionsBind
{
public:
    PermissionsBind()
    {
        syscall(SYS_capget, &m_header, m_old);
        __user_cap_data_struct bound[2] = {m_old[0], m_old[1]};
        bound[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        syscall(SYS_capset, &m_header, bound);
    }
    ~PermissionsBind() { syscall(SYS_capset, &m_header, m_old); }

private:
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_old[2]{};
};

} // namespace fixtures

#endif
