/*
 * Edits page image files through FreeImage, keeping results apart from the page until they are
 * complete. Rotating, wiping, clearing and cropping load a source, change it in memory and write
 * the next free numbered BMP; writeBack later encodes such a copy in the page's own format.
 * Splitting and merging go without these copies and leave a StagedWrite that the caller has to
 * commit. Edits count rows from the top while FreeImage stores them bottom-up, hence the H - 1 - r
 * in the row loops. Bit-level edits rely on load() having made index 0 white and index 1 black.
 */
#include "pageedits.h"

#include "fixedfolders.h"
#include "tessaroglobals.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The name template "cache_#": the text before the "#" and one digit at least.
const char kCachePrefix[] = "cache_";

// The C calls and FreeImage take bytes, so each path is converted to the file system's encoding
// here.
QByteArray nativeName(const QString &path)
{
    return QFile::encodeName(path);
}

// These four callbacks let FreeImage work on a FILE that the caller has opened. The caller keeps
// the handle and can flush, sync and close it, and so notices write errors that appear only then.
unsigned fiRead(void *buffer, unsigned size, unsigned count, fi_handle handle)
{
    return unsigned(std::fread(buffer, size, count, static_cast<FILE *>(handle)));
}

unsigned fiWrite(void *buffer, unsigned size, unsigned count, fi_handle handle)
{
    return unsigned(std::fwrite(buffer, size, count, static_cast<FILE *>(handle)));
}

int fiSeek(fi_handle handle, long offset, int origin)
{
    return std::fseek(static_cast<FILE *>(handle), offset, origin);
}

long fiTell(fi_handle handle)
{
    return std::ftell(static_cast<FILE *>(handle));
}

// The leftmost pixel is the highest bit: column 10 lies in byte 1 under the mask 0x20. Which
// colour a set bit shows is up to the palette.
void setPixelBit(BYTE *line, int column, bool on)
{
    const BYTE mask = BYTE(0x80 >> (column & 7));
    if (on)
        line[column >> 3] |= mask;
    else
        line[column >> 3] &= BYTE(~mask);
}

// The format is chosen by the file name's extension, not by the contents, so a file with an
// unknown extension gives null even if it holds a picture. The caller unloads the result.
FIBITMAP *loadWithOwnFormat(const QString &file, int flags = 0)
{
    const QByteArray name = nativeName(file);
    const FREE_IMAGE_FORMAT fif = FreeImage_GetFIFFromFilename(name.constData());
    if (fif == FIF_UNKNOWN)
        return nullptr;
    return FreeImage_Load(fif, name.constData(), flags);
}

// Size and resolution from the file's header, without decoding the pixels
// where the format allows it.
bool readHeader(const QString &file, unsigned *width, unsigned *height, unsigned *dpmX, unsigned *dpmY)
{
    FIBITMAP *head = loadWithOwnFormat(file, FIF_LOAD_NOPIXELS);
    if (!head)
        return false;
    *width = FreeImage_GetWidth(head);
    *height = FreeImage_GetHeight(head);
    *dpmX = FreeImage_GetDotsPerMeterX(head);
    *dpmY = FreeImage_GetDotsPerMeterY(head);
    FreeImage_Unload(head);
    return true;
}

// Pixel area of a rectangle edit: columns x..x+width-1 and rows
// y..y+height-1, counted from the top-left corner.
struct Area
{
    int x, y, width, height;
};

} // namespace

QString workingCopyFolder()
{
    return FixedFolders::home() + QStringLiteral("/.tessaro_cache");
}

// Also stores the folder in the global tessaro_cache. Only the last folder level is created; if
// that fails, it shows later when a working copy cannot be saved.
void GetCacheFormat(QString &format)
{
    tessaro_cache = workingCopyFolder();
    const QByteArray folder = nativeName(tessaro_cache);
    if (::access(folder.constData(), F_OK) != 0)
        ::mkdir(folder.constData(), 0775);
    format = tessaro_cache + QLatin1Char('/') + QLatin1String(kCachePrefix);
}

// Gives the lowest free number, so with copies 0 and 2 present the answer is 1. The name is not
// reserved: two calls with no file written in between return the same one.
QString nextWorkingCopyName(const QString &format)
{
    for (int n = 0;; ++n) {
        const QString name = format + QString::number(n) + QStringLiteral(".bmp");
        if (!QFile::exists(name))
            return name;
    }
}

// Clips the rectangle to the image in place; 0 means it lies wholly outside, and then nothing is
// changed. For an image 50 wide, x -20 with width 100 first becomes x 0, width 80, and then width
// 50. A rectangle of zero width inside the image passes, so callers that need pixels must check
// the size again.
int correct_slide(int image_width, int image_height, int *x, int *y, int *width, int *height)
{
    if (*x >= image_width || *y >= image_height || *x + *width <= 0 || *y + *height <= 0)
        return 0;
    // The far edges are taken before x and y move. Clipping the near side leaves them in place, so
    // they stay valid for the checks below.
    const int right = *x + *width;
    const int bottom = *y + *height;
    if (*x < 0) {
        *width = *x + *width;
        *x = 0;
    }
    if (*y < 0) {
        *height = *y + *height;
        *y = 0;
    }
    if (right > image_width)
        *width = image_width - *x;
    if (bottom > image_height)
        *height = image_height - *y;
    return 1;
}

// Fills everything outside the rectangle and leaves the inside alone. When the rectangle misses
// the page, 0 is returned and the bitmap is unchanged.
int remove_blackboard(FIBITMAP *bitmap, int pos_x, int pos_y, int width, int height, bool iswhite)
{
    if (!bitmap)
        return 0;
    const int W = int(FreeImage_GetWidth(bitmap));
    const int H = int(FreeImage_GetHeight(bitmap));
    const int depth = int(FreeImage_GetBPP(bitmap));
    const int pitch = int(FreeImage_GetPitch(bitmap));
    if (!correct_slide(W, H, &pos_x, &pos_y, &width, &height))
        return 0;

    // A set bit is black on a page; at 8 and 24 bits white is all ones.
    const BYTE fill = iswhite ? 0xFF : 0x00;
    for (int r = 0; r < H; ++r) {
        BYTE *line = FreeImage_GetScanLine(bitmap, H - 1 - r);
        const bool outsideRows = r < pos_y || r >= pos_y + height;
        if (depth == 1) {
            for (int c = 0; c < W; ++c)
                if (outsideRows || c < pos_x || c >= pos_x + width)
                    setPixelBit(line, c, !iswhite);
        } else if (outsideRows) {
            std::memset(line, fill, size_t(pitch));
        } else {
            // At 24 bits with W 100, pos_x 10 and width 50, this fills bytes 0 to 29; the next
            // call fills 120 bytes from byte 180. The bytes 30 to 179 between them are the kept
            // pixels.
            std::memset(line, fill, size_t(depth * pos_x / 8));
            std::memset(line + depth * (pos_x + width) / 8, fill, size_t(depth * (W - pos_x - width) / 8));
        }
    }
    return 1;
}

int remove_dir(const char *dir)
{
    struct stat st;
    // lstat looks at a symbolic link itself, so a link is unlinked and the folder it points to is
    // never entered. A path that does not exist counts as removed.
    if (::lstat(dir, &st) != 0) {
        if (errno == ENOENT)
            return 0;
        std::perror("get directory stat error");
        return -1;
    }
    if (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) {
        ::unlink(dir);
    } else if (S_ISDIR(st.st_mode)) {
        if (DIR *folder = ::opendir(dir)) {
            while (const dirent *entry = ::readdir(folder)) {
                // Following these two entries would make the recursion loop on the folder itself
                // or climb into its parent.
                if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
                    continue;
                const std::string child = std::string(dir) + "/" + entry->d_name;
                // The contents have to go first, because rmdir removes only an empty folder.
                remove_dir(child.c_str());
            }
            ::closedir(folder);
        }
        ::rmdir(dir);
    } else {
        std::perror("unknow file type!");
    }
    return 0;
}

namespace PageEdits {

// Gives a 1-bit picture the palette white, black without changing what it shows in black and white
// terms. Other depths and null are left alone, so callers can pass on a failed load or threshold
// unchecked.
void toPagePalette(FIBITMAP *dib)
{
    if (!dib || FreeImage_GetBPP(dib) != 1)
        return;
    RGBQUAD *pal = FreeImage_GetPalette(dib);
    if (!pal)
        return;
    // The weights are thousandths, which keeps the sums in whole numbers: white gives 255000 and
    // black 0. Only their order matters; with equal values the bits are not flipped.
    auto luma = [](const RGBQUAD &q) { return q.rgbRed * 299 + q.rgbGreen * 587 + q.rgbBlue * 114; };
    if (luma(pal[0]) < luma(pal[1])) {
        // Index 0 is the darker one: flip every bit so the picture stays.
        const unsigned height = FreeImage_GetHeight(dib);
        const unsigned line = FreeImage_GetLine(dib);
        for (unsigned y = 0; y < height; ++y) {
            BYTE *bits = FreeImage_GetScanLine(dib, int(y));
            for (unsigned i = 0; i < line; ++i)
                bits[i] = BYTE(~bits[i]);
        }
    }
    // The palette is set even when no bit was flipped, so two other colours become pure white and
    // pure black.
    pal[0] = RGBQUAD{255, 255, 255, 0};
    pal[1] = RGBQUAD{0, 0, 0, 0};
}

FIBITMAP *load(const QString &file)
{
    FIBITMAP *dib = loadWithOwnFormat(file);
    toPagePalette(dib);
    return dib;
}

namespace {

// Writes dib through an open handle and flushes it; durable also waits for
// the disk.
bool writeToHandle(FIBITMAP *dib, FREE_IMAGE_FORMAT fif, FILE *handle, int flags, bool durable)
{
    FreeImageIO io{fiRead, fiWrite, fiSeek, fiTell};
    bool ok = FreeImage_SaveToHandle(fif, dib, &io, handle, flags);
    // The call stands left of && so that it runs even after a failed save. The flush must come
    // before fsync, which only covers data that has already left the FILE's own buffer.
    ok = std::fflush(handle) == 0 && ok;
    if (durable)
        ok = ::fsync(fileno(handle)) == 0 && ok;
    return ok;
}

} // namespace

// Opening truncates the file and a failure deletes it, so an existing file of that name is lost
// either way. It therefore suits new names; replacing a page goes through StagedWrite.
bool saveChecked(FIBITMAP *dib, FREE_IMAGE_FORMAT fif, const QString &file, int flags, bool durable)
{
    if (!dib)
        return false;
    const QByteArray name = nativeName(file);
    FILE *handle = std::fopen(name.constData(), "w+b");
    if (!handle)
        return false;
    bool ok = writeToHandle(dib, fif, handle, flags, durable);
    // Closing can still report a write error, so its result counts too.
    ok = std::fclose(handle) == 0 && ok;
    if (!ok)
        std::remove(name.constData());
    return ok;
}

StagedWrite::StagedWrite(const QString &target)
    : m_target(target)
{
}

bool StagedWrite::save(FIBITMAP *dib, FREE_IMAGE_FORMAT fif, int flags)
{
    // Dropping an earlier attempt first allows save() to be called again on the same object.
    discard();
    if (!dib || !m_file.create(nativeName(m_target).toStdString()))
        return false;
    // Through the staged file's own descriptor: opening it again with
    // truncation would make ext4 write it out when it is closed.
    const int fd = ::dup(m_file.fd());
    FILE *handle = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
    if (!handle) {
        // Once fdopen has succeeded the FILE owns the duplicate; if it fails, the duplicate has to
        // be closed by hand.
        if (fd >= 0)
            ::close(fd);
        discard();
        return false;
    }
    bool ok = writeToHandle(dib, fif, handle, flags, false);
    ok = std::fclose(handle) == 0 && ok;
    if (!ok)
        discard();
    return ok;
}

bool StagedWrite::commit()
{
    return m_file.commit();
}

void StagedWrite::discard()
{
    m_file.discard();
}

namespace {

// Writes an edit's result as the next working copy; empty on failure.
QString writeWorkingCopy(FIBITMAP *dib, const QString &format)
{
    if (!dib)
        return QString();
    // The name is looked up right before writing, so an edit gets a new file and earlier copies
    // stay. That includes the source when it is itself a working copy.
    const QString name = nextWorkingCopyName(format);
    return saveChecked(dib, FIF_BMP, name, 0) ? name : QString();
}

// Loads the source and clamps the rectangle; null when it misses (an
// unreadable file is a 0 x 0 page that every rectangle misses).
FIBITMAP *loadForRectangle(const QString &source, Area *area)
{
    FIBITMAP *dib = load(source);
    const int W = dib ? int(FreeImage_GetWidth(dib)) : 0;
    const int H = dib ? int(FreeImage_GetHeight(dib)) : 0;
    // On success area holds the clipped values, which the caller must use from here on in place of
    // the ones it was given. The caller also takes over the bitmap.
    if (!correct_slide(W, H, &area->x, &area->y, &area->width, &area->height)) {
        if (dib)
            FreeImage_Unload(dib);
        return nullptr;
    }
    return dib;
}

} // namespace

EditResult rotate(const QString &source, const QString &format, int degrees)
{
    EditResult result;
    FIBITMAP *dib = load(source);
    if (!dib)
        return result;
    const QString name = nextWorkingCopyName(format);
    FIBITMAP *turned = nullptr;
    if (degrees % 90 == 0) {
        // FreeImage turns counter-clockwise for a positive angle, so 90 goes that way. The other
        // branch negates the angle, so 10 turns clockwise.
        turned = FreeImage_Rotate(dib, degrees, nullptr);
    } else {
        RGBQUAD white{255, 255, 255, 0};
        // FreeImage turns 1-bit pictures by quarter turns only.
        const bool oneBit = FreeImage_GetBPP(dib) == 1;
        if (oneBit) {
            // The conversion may fail and leave dib null, which is why dib is tested again before
            // the turn and before the final unload.
            FIBITMAP *colour = FreeImage_ConvertTo24Bits(dib);
            FreeImage_Unload(dib);
            dib = colour;
        }
        // White fills the corners that the turn lays bare.
        turned = dib ? FreeImage_Rotate(dib, -degrees, &white) : nullptr;
        if (oneBit && turned) {
            // Only pixels darker than 37 stay black; the mid greys that the turn blends into the
            // edges become white.
            FIBITMAP *bits = FreeImage_Threshold(turned, 37);
            FreeImage_Unload(turned);
            turned = bits;
            // The threshold gives index 0 black; pages have index 0 white.
            toPagePalette(turned);
        }
    }
    if (dib)
        FreeImage_Unload(dib);
    if (turned) {
        if (saveChecked(turned, FIF_BMP, name, 0))
            result.written = name;
        FreeImage_Unload(turned);
    }
    return result;
}

EditResult wipe(const QString &source, const QString &format, int x, int y, int width, int height, int red,
                int green, int blue)
{
    EditResult result;
    Area area{x, y, width, height};
    FIBITMAP *dib = loadForRectangle(source, &area);
    if (!dib) {
        // An unreadable source is reported the same way as a rectangle that lies outside the page.
        result.missed = true;
        return result;
    }
    const int W = int(FreeImage_GetWidth(dib));
    const int H = int(FreeImage_GetHeight(dib));
    const int depth = int(FreeImage_GetBPP(dib));
    // Gives 3 at 24 bits and 4 at 32, but 0 at 1 bit, where a row of 100 pixels has 13 bytes.
    // Depths with two bytes or fewer per pixel, other than 1 and 8 bits, match no branch below and
    // stay unchanged.
    const int bytesPerPixel = W > 0 ? int(FreeImage_GetLine(dib)) / W : 0;
    for (int r = area.y; r < area.y + area.height; ++r) {
        BYTE *line = FreeImage_GetScanLine(dib, H - 1 - r);
        for (int c = area.x; c < area.x + area.width; ++c) {
            if (depth == 1) {
                // A cleared bit is white because load() has set the palette. The colour arguments
                // are used only for pixels of three bytes or more.
                setPixelBit(line, c, false);
            } else if (depth == 8) {
                line[c] = 255;
            } else if (bytesPerPixel >= 3) {
                // FreeImage's index constants carry the platform's channel order. A fourth byte,
                // if there is one, keeps its value.
                BYTE *pixel = line + c * bytesPerPixel;
                pixel[FI_RGBA_BLUE] = BYTE(blue);
                pixel[FI_RGBA_GREEN] = BYTE(green);
                pixel[FI_RGBA_RED] = BYTE(red);
            }
        }
    }
    result.written = writeWorkingCopy(dib, format);
    FreeImage_Unload(dib);
    return result;
}

EditResult clearOutside(const QString &source, const QString &format, int x, int y, int width, int height)
{
    EditResult result;
    FIBITMAP *dib = load(source);
    if (!dib)
        return result;
    // A rectangle that misses leaves the page as it is; it is still committed.
    remove_blackboard(dib, x, y, width, height, true);
    result.written = writeWorkingCopy(dib, format);
    FreeImage_Unload(dib);
    return result;
}

EditResult crop(const QString &source, const QString &format, int x, int y, int width, int height)
{
    EditResult result;
    Area area{x, y, width, height};
    FIBITMAP *dib = loadForRectangle(source, &area);
    // Clipping lets a rectangle of zero width or height through, so the size is tested here as
    // well.
    if (!dib || area.width < 1 || area.height < 1) {
        if (dib)
            FreeImage_Unload(dib);
        result.missed = true;
        return result;
    }
    // Read before the source is unloaded and set again on the finished piece, so the resolution
    // survives whichever conversion lies between.
    const unsigned dpmX = FreeImage_GetDotsPerMeterX(dib);
    const unsigned dpmY = FreeImage_GetDotsPerMeterY(dib);
    const unsigned depth = FreeImage_GetBPP(dib);
    // The right and bottom edges are exclusive in FreeImage_Copy, so x 10 with width 50 copies
    // columns 10 to 59.
    FIBITMAP *piece = FreeImage_Copy(dib, area.x, area.y, area.x + area.width, area.y + area.height);
    FreeImage_Unload(dib);
    if (piece && depth == 1) {
        // A cropped 1-bit page becomes 8-bit grey.
        FIBITMAP *colour = FreeImage_ConvertTo24Bits(piece);
        FreeImage_Unload(piece);
        piece = colour ? FreeImage_ConvertTo8Bits(colour) : nullptr;
        if (colour)
            FreeImage_Unload(colour);
    } else if (piece && depth == 8) {
        // Index i is made to show as grey i. The pixel bytes themselves are not remapped.
        RGBQUAD *pal = FreeImage_GetPalette(piece);
        for (int i = 0; i < 256; ++i)
            pal[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
    }
    if (piece) {
        FreeImage_SetDotsPerMeterX(piece, dpmX);
        FreeImage_SetDotsPerMeterY(piece, dpmY);
        result.written = writeWorkingCopy(piece, format);
        FreeImage_Unload(piece);
    }
    return result;
}

// Returns a new bitmap for the caller to unload; the one passed in stays as it was. The result has
// 24 bits unless bpp is 1.
FIBITMAP *cutMargins(FIBITMAP *bitmap, int top, int bottom, int left, int right, int bpp)
{
    if (!bitmap || top < 0 || bottom < 0 || left < 0 || right < 0)
        return nullptr;
    const int H = int(FreeImage_GetHeight(bitmap));
    const int width = int(FreeImage_GetWidth(bitmap)) - left - right;
    const int height = H - top - bottom;
    // Margins of 60 and 40 on a page 100 wide leave 0 columns, which is refused.
    if (width < 1 || height < 1)
        return nullptr;
    FIBITMAP *colour = FreeImage_ConvertTo24Bits(bitmap);
    FIBITMAP *piece = colour ? FreeImage_Allocate(width, height, 24) : nullptr;
    if (piece) {
        for (int r = 0; r < height; ++r)
            std::memcpy(FreeImage_GetScanLine(piece, height - 1 - r),
                        FreeImage_GetScanLine(colour, H - 1 - (top + r)) + 3 * left, size_t(3 * width));
        FreeImage_SetDotsPerMeterX(piece, FreeImage_GetDotsPerMeterX(bitmap));
        FreeImage_SetDotsPerMeterY(piece, FreeImage_GetDotsPerMeterY(bitmap));
    }
    if (colour)
        FreeImage_Unload(colour);
    if (piece && bpp == 1) {
        FIBITMAP *bits = FreeImage_Threshold(piece, 37);
        FreeImage_Unload(piece);
        piece = bits;
        toPagePalette(piece);
    }
    return piece;
}

// writeBack encodes with these flags, while splitPage and mergePages pass 0, the format's default.
int pageSaveFlags(FREE_IMAGE_FORMAT fif)
{
    switch (fif) {
    case FIF_JPEG:
        return JPEG_QUALITYGOOD;
    case FIF_TIFF:
    case FIF_TARGA:
        return TIFF_JPEG;
    case FIF_PNG:
        return PNG_Z_BEST_COMPRESSION;
    default:
        return 0;
    }
}

bool writeBack(const QString &copy, const QString &page)
{
    const QByteArray pageName = nativeName(page);
    const FREE_IMAGE_FORMAT fif = FreeImage_GetFIFFromFilename(pageName.constData());
    if (fif == FIF_UNKNOWN)
        return false;
    unsigned width = 0, height = 0, dpmX = 0, dpmY = 0;
    // The page's own header has to be read before the page is replaced. Its resolution then
    // overrides the one in the working copy; if the header cannot be read, the copy's values stay.
    const bool pageHeader = readHeader(page, &width, &height, &dpmX, &dpmY);

    FIBITMAP *dib = FreeImage_Load(FIF_BMP, nativeName(copy).constData(), 0);
    if (!dib)
        return false;
    if (pageHeader) {
        FreeImage_SetDotsPerMeterX(dib, dpmX);
        FreeImage_SetDotsPerMeterY(dib, dpmY);
    }
    StagedWrite write(page);
    // A failed save skips the commit, so a broken encoding does not replace the page.
    const bool ok = write.save(dib, fif, pageSaveFlags(fif)) && write.commit();
    FreeImage_Unload(dib);
    return ok;
}

QString splitFileName(const QString &page, const QString &type)
{
    // Only the file name is searched: a folder may hold ".jpg" as well.
    const int nameStart = page.lastIndexOf(QLatin1Char('/')) + 1;
    // For "/a.jpg/scan.jpg" and type "jpg" the search starts at "scan", and the first candidate is
    // "/a.jpg/scan-001.jpg". The match is case-sensitive: "scan.JPG" keeps its ending and gives
    // "scan.JPG-001.jpg".
    const int cut = page.indexOf(QLatin1Char('.') + type, nameStart, Qt::CaseSensitive);
    const QString stem = cut < 0 ? page : page.left(cut);
    for (int n = 1;; ++n) {
        const QString name = stem + QString::asprintf("-%03d", n) + QLatin1Char('.') + type;
        if (!QFile::exists(name))
            return name;
    }
}

SplitOutcome splitPage(const QString &page, int pos, int option, const QString &newFile, StagedWrite *kept)
{
    const QByteArray name = nativeName(page);
    const FREE_IMAGE_FORMAT fif = FreeImage_GetFIFFromFilename(name.constData());
    FIBITMAP *dib = fif == FIF_UNKNOWN ? nullptr : FreeImage_Load(fif, name.constData(), 0);
    const int W = dib ? int(FreeImage_GetWidth(dib)) : 0;
    const int H = dib ? int(FreeImage_GetHeight(dib)) : 0;
    const bool rows = option == 1;
    // Splitting a page 100 wide at pos 30 keeps columns 0 to 29 and moves 70 columns to the new
    // file. A pos of 0 or 100 leaves one side empty and is refused, as is an unreadable page,
    // which counts as 0 x 0.
    const int keptW = rows ? W : pos, keptH = rows ? pos : H;
    const int newW = rows ? W : W - pos, newH = rows ? H - pos : H;
    if (keptW < 1 || keptH < 1 || newW < 1 || newH < 1) {
        if (dib)
            FreeImage_Unload(dib);
        return SplitRefused;
    }

    // The new piece first: until the kept piece replaces the page nothing of
    // the page is lost. FreeImage_Copy keeps depth, palette and resolution.
    FIBITMAP *piece = rows ? FreeImage_Copy(dib, 0, pos, W, H) : FreeImage_Copy(dib, pos, 0, W, H);
    // The new file is synced to disk at this point, before the caller can commit the shortened
    // page.
    const bool newWritten = piece && saveChecked(piece, fif, newFile, 0, true);
    if (piece)
        FreeImage_Unload(piece);
    if (!newWritten) {
        FreeImage_Unload(dib);
        return SplitWriteFailed;
    }
    piece = rows ? FreeImage_Copy(dib, 0, 0, W, pos) : FreeImage_Copy(dib, 0, 0, pos, H);
    FreeImage_Unload(dib);
    // This only stages the kept piece; the page changes when the caller commits. If staging fails,
    // the new file is removed again so that no stray half remains.
    const bool keptWritten = piece && kept->save(piece, fif, 0);
    if (piece)
        FreeImage_Unload(piece);
    if (!keptWritten) {
        QFile::remove(newFile);
        return SplitWriteFailed;
    }
    return SplitDone;
}

MergeOutcome mergePages(const QString &filename1, const QString &filename2, int option, StagedWrite *staged)
{
    if (option != 1 && option != 2)
        return MergeBadOption;
    unsigned w1, h1, w2, h2, dpmX, dpmY, ignoreX, ignoreY;
    // The merged page takes the first page's resolution; the second one's is read but not used.
    if (!readHeader(filename1, &w1, &h1, &dpmX, &dpmY) || !readHeader(filename2, &w2, &h2, &ignoreX, &ignoreY))
        return MergeUnreadable;
    const bool sideBySide = option == 1;
    // Pages of 100 x 200 and 80 x 300 give 180 x 300 side by side and 100 x 500 stacked.
    const int W = int(sideBySide ? w1 + w2 : qMax(w1, w2));
    const int H = int(sideBySide ? qMax(h1, h2) : h1 + h2);
    FIBITMAP *merged = FreeImage_Allocate(W, H, 24);
    if (!merged)
        return MergeWriteFailed;
    // A fresh bitmap is all zero, which is black at 24 bits. The parts that neither page covers
    // must be white.
    std::memset(FreeImage_GetBits(merged), 0xFF, size_t(FreeImage_GetPitch(merged)) * size_t(H));
    FreeImage_SetDotsPerMeterX(merged, dpmX);
    FreeImage_SetDotsPerMeterY(merged, dpmY);

    // One source in memory at a time; the shorter (narrower) page is centred
    // with the odd white line above it (right of it).
    auto place = [&](const QString &file, int left, int top) {
        FIBITMAP *dib = loadWithOwnFormat(file);
        if (dib && FreeImage_GetBPP(dib) != 24) {
            FIBITMAP *colour = FreeImage_ConvertTo24Bits(dib);
            FreeImage_Unload(dib);
            dib = colour;
        }
        // Pasting needs both bitmaps at the same depth, hence the conversion above. The value 256
        // copies the pixels without blending.
        const bool ok = dib && FreeImage_Paste(merged, dib, left, top, 256);
        if (dib)
            FreeImage_Unload(dib);
        return ok;
    };
    bool read;
    if (sideBySide) {
        // With a difference of 5 the top offset is 5 - 2 = 3, leaving 2 lines below. The stacked
        // case rounds the other way: 2 columns on the left and 3 on the right.
        const int d1 = H - int(h1), d2 = H - int(h2);
        read = place(filename1, 0, d1 - d1 / 2) && place(filename2, int(w1), d2 - d2 / 2);
    } else {
        read = place(filename1, (W - int(w1)) / 2, 0) && place(filename2, (W - int(w2)) / 2, int(h1));
    }
    bool written = false;
    if (read) {
        // The first file's extension decides the format, so staged should aim at a name of the
        // same type.
        const FREE_IMAGE_FORMAT fif = FreeImage_GetFIFFromFilename(nativeName(filename1).constData());
        written = fif != FIF_UNKNOWN && staged->save(merged, fif, 0);
    }
    FreeImage_Unload(merged);
    return !read ? MergeUnreadable : written ? MergeDone : MergeWriteFailed;
}

} // namespace PageEdits
