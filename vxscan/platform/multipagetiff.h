#ifndef MULTIPAGETIFF_H
#define MULTIPAGETIFF_H

#include <string>

typedef struct tiff TIFF;

// Writes a multi-page TIFF one page at a time, holding no more than the page
// being added: JPEG files are stored as they are (compression 7, the file as
// the page's only strip), black-and-white pages CCITT group 4, other pages
// LZW with a horizontal predictor. Paths are in the local 8-bit encoding.
class MultiPageTiff
{
public:
    enum Failure { NoFailure, PageUnreadable, WriteFailed };

    MultiPageTiff() = default;
    // Closes an open file (it stays on disk).
    ~MultiPageTiff();
    MultiPageTiff(const MultiPageTiff &) = delete;
    MultiPageTiff &operator=(const MultiPageTiff &) = delete;

    // Creates (or truncates) the file.
    bool open(const std::string &path);
    // Adds the image file as the next page. On failure failure() tells
    // whether the page or the output was at fault; the file is then unusable.
    bool appendPage(const std::string &imagePath);
    // Finishes the file; false when it could not be completed.
    bool close();

    Failure failure() const { return m_failure; }
    int pages() const { return m_pages; }

private:
    bool appendJpeg(const std::string &imagePath, bool *handled);
    bool appendDecoded(const std::string &imagePath);
    bool fail(Failure why);

    TIFF *m_tiff = nullptr;
    Failure m_failure = NoFailure;
    int m_pages = 0;
};

#endif
