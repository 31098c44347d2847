#ifndef PDFLIB_H
#define PDFLIB_H

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>

// Image-only PDF writer with the object interface the export and the job
// PDF call. Each image goes to the file while it is loaded and each page
// when it ends, so the file grows page by page and memory holds no more
// than one page: JPEG files are embedded as they are (DCTDecode),
// black-and-white pages coded CCITT group 4, other pages Flate. The file is
// written under a temporary name beside the target and takes the target's
// name only when end_document completes it. Paths are in the local 8-bit
// encoding. One object per document; no state is shared between objects.
class PDFlib
{
public:
    class Exception : public std::runtime_error
    {
    public:
        explicit Exception(const std::string &message, const std::string &file = std::string());
        // The image file the failure concerns; empty when it concerns the
        // document itself.
        const std::string &file() const { return m_file; }

    private:
        std::string m_file;
    };

    PDFlib();
    // A document begun and never finished is removed; a file that had the
    // target's name before is left as it was.
    ~PDFlib();
    PDFlib(const PDFlib &) = delete;
    PDFlib &operator=(const PDFlib &) = delete;

    // Accepted and ignored: texts are taken as they come.
    void set_parameter(const std::string &key, const std::string &value);
    // Once *flag is true, load_image throws an Exception, also while it
    // writes an image: within a megabyte or some rows of it.
    void set_cancel(const std::atomic<bool> *flag);
    // -1 when the file cannot be created beside filename, or filename
    // exists and may not be written.
    int begin_document(const std::string &filename, const std::string &optlist);
    // imagetype "jpeg", "bmp" or "tiff"; writes the image and returns its
    // handle.
    int load_image(const std::string &imagetype, const std::string &filename, const std::string &optlist);
    void begin_page_ext(double width, double height, const std::string &optlist);
    // Places the image at (x, y) in its natural size (pixels x 72 / dpi,
    // 72 dpi when the file has none); "adjustpage" sizes the page to it.
    void fit_image(int image, double x, double y, const std::string &optlist);
    void close_image(int image);
    // Writes the page.
    void end_page_ext(const std::string &optlist);
    // Completes the file and gives it its name; throws, and removes it, when
    // that fails or no page was added.
    void end_document(const std::string &optlist);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

#endif
