#ifndef MULTIPAGETIFF_H
#define MULTIPAGETIFF_H

#include "stagedfile.h"

#include <string>

typedef struct tiff TIFF;

// Writes a multi-page TIFF one page at a time, holding no more than the page
// being added: JPEG files are stored as they are (compression 7, the file as
// the page's only strip), black-and-white pages CCITT group 4, other pages
// LZW with a horizontal predictor. The file is written under a temporary
// name beside the target and takes the target's name only when close()
// completes it. Paths are in the local 8-bit encoding.
class MultiPageTiff
{
public:
    enum Failure { NoFailure, PageUnreadable, WriteFailed };

    MultiPageTiff() = default;
    // An unfinished file is removed; a file that had the target's name
    // before is left as it was.
    ~MultiPageTiff();
    MultiPageTiff(const MultiPageTiff &) = delete;
    MultiPageTiff &operator=(const MultiPageTiff &) = delete;

    // False when the file cannot be created beside path, or path exists and
    // may not be written.
    bool open(const std::string &path);
    // Adds the image file as the next page. On failure failure() tells
    // whether the page or the output was at fault; the file is then unusable.
    bool appendPage(const std::string &imagePath);
    // Finishes the file and gives it its name; false (and no file) when it
    // could not be completed.
    bool close();

    Failure failure() const { return m_failure; }
    int pages() const { return m_pages; }

private:
    bool appendJpeg(const std::string &imagePath, bool *handled);
    bool appendDecoded(const std::string &imagePath);
    bool fail(Failure why);

    StagedFile m_file;
    TIFF *m_tiff = nullptr;
    Failure m_failure = NoFailure;
    int m_pages = 0;
};

#endif
