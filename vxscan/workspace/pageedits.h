#ifndef PAGEEDITS_H
#define PAGEEDITS_H

#include "stagedfile.h"

#include <FreeImage.h>
#include <QString>

// The image work behind the page edits, split and merge. Apart from
// GetCacheFormat nothing here touches widgets or process-wide state, so the
// main window runs it on a worker thread.

// GUI thread only: sets tessaro_cache to ".tessaro_cache" in the home folder,
// creates the folder (0775) when missing and sets format to the name prefix
// of the working copies (the folder and "/cache_").
void GetCacheFormat(QString &format);
// The folder of the working copies, without creating it.
QString workingCopyFolder();
// The first free working-copy name for a prefix from GetCacheFormat:
// prefix + N + ".bmp" with the smallest N from 0 for which no file exists.
QString nextWorkingCopyName(const QString &format);

// Clamps the rectangle to a W x H image; 0 (rectangle unchanged) when it
// misses the image.
int correct_slide(int image_width, int image_height, int *x, int *y, int *width, int *height);
// Makes everything outside the rectangle white (black when iswhite is false),
// in place. 1 when done, 0 when the rectangle misses the image.
int remove_blackboard(FIBITMAP *bitmap, int pos_x, int pos_y, int width, int height, bool iswhite);
// Removes a file or a folder with everything in it; symbolic links are
// removed, never followed. 0, or -1 when the path cannot be examined.
int remove_dir(const char *dir);

namespace PageEdits {

// A page or working copy with the format FreeImage derives from its name.
// A 1-bit picture comes back with the page palette (index 0 white, index 1
// black), its bits inverted where its own palette had them the other way.
FIBITMAP *load(const QString &file);
// Gives a 1-bit picture the page palette without changing what it shows.
void toPagePalette(FIBITMAP *dib);

// Writes dib to file and checks every step, which FreeImage_Save does not (a
// failed flush is lost in its fclose); durable also waits for the disk. A
// failed write leaves no file behind.
bool saveChecked(FIBITMAP *dib, FREE_IMAGE_FORMAT fif, const QString &file, int flags, bool durable = false);

// Replaces an existing file: the new content goes to a temporary file beside
// it and is renamed over it on commit(), so the target is always either the
// old file or the whole new one (a link: the file it points to). A target
// this process may not write is refused; a replaced file keeps its mode, a
// new one gets the umask's. No temporary file outlives a failed save, a
// discard or the object.
class StagedWrite
{
public:
    explicit StagedWrite(const QString &target);
    StagedWrite(const StagedWrite &) = delete;
    StagedWrite &operator=(const StagedWrite &) = delete;

    bool save(FIBITMAP *dib, FREE_IMAGE_FORMAT fif, int flags);
    bool commit();
    void discard();

private:
    QString m_target;
    StagedFile m_file;
};

// Outcome of an edit: missed when the rectangle misses the page (nothing is
// written), written holds the new working copy, empty when nothing was
// written.
struct EditResult
{
    bool missed = false;
    QString written;
};

// Each edit reads source and writes its result as a new working copy named
// from format (see GetCacheFormat).
EditResult rotate(const QString &source, const QString &format, int degrees);
EditResult wipe(const QString &source, const QString &format, int x, int y, int width, int height, int red,
                int green, int blue);
EditResult clearOutside(const QString &source, const QString &format, int x, int y, int width, int height);
EditResult crop(const QString &source, const QString &format, int x, int y, int width, int height);

// The bitmap less the given margins, copied at three bytes a pixel; with
// bpp 1 the copy is thresholded at 37 back to a 1-bit page. Null when a
// margin is negative or they leave no pixel. The bitmap stays the caller's.
FIBITMAP *cutMargins(FIBITMAP *bitmap, int top, int bottom, int left, int right, int bpp);

// FreeImage's save flags for a page of that format.
int pageSaveFlags(FREE_IMAGE_FORMAT fif);
// Writes the working copy over the page in the page's own format and with
// the page's own resolution. False when the page was left as it was.
bool writeBack(const QString &copy, const QString &page);

// Name of the new page of a split: the page path up to the first "." + type
// within the file name, then "-NNN", "." and the type, with the first number
// from 1 that names no file.
QString splitFileName(const QString &page, const QString &type);

enum SplitOutcome { SplitDone, SplitRefused, SplitWriteFailed };
// Cuts the page at row (option 1) or column (option 2) pos. The new piece is
// written to newFile and checked; the kept piece is staged over the page but
// not committed, so the caller can still back out.
SplitOutcome splitPage(const QString &page, int pos, int option, const QString &newFile, StagedWrite *kept);

enum MergeOutcome { MergeDone, MergeUnreadable, MergeWriteFailed, MergeBadOption };
// Joins two pages side by side (option 1) or stacked (option 2), centred on
// white, 24-bit, in filename1's format. The result is staged (a StagedWrite
// for filename1) but not committed, so both pages are still untouched.
MergeOutcome mergePages(const QString &filename1, const QString &filename2, int option, StagedWrite *staged);

} // namespace PageEdits

#endif
