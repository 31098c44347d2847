#ifndef PDFLIB_H
#define PDFLIB_H

#include <memory>
#include <stdexcept>
#include <string>

// Image-only PDF writer with the object interface the export and the job
// PDF call. Every image stream is produced only while the file is written
// (end_document), one at a time, so memory stays flat whatever the number
// of pages: JPEG files are embedded as they are (DCTDecode), black-and-white
// pages coded CCITT group 4, other pages Flate. Paths are in the local 8-bit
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
    // A document begun and never finished is removed.
    ~PDFlib();
    PDFlib(const PDFlib &) = delete;
    PDFlib &operator=(const PDFlib &) = delete;

    // Accepted and ignored: texts are taken as they come.
    void set_parameter(const std::string &key, const std::string &value);
    // Creates (or truncates) the file; -1 when it cannot be opened.
    int begin_document(const std::string &filename, const std::string &optlist);
    // imagetype "jpeg", "bmp" or "tiff"; returns the image's handle.
    int load_image(const std::string &imagetype, const std::string &filename, const std::string &optlist);
    void begin_page_ext(double width, double height, const std::string &optlist);
    // Places the image at (x, y) in its natural size (pixels x 72 / dpi,
    // 72 dpi when the file has none); "adjustpage" sizes the page to it.
    void fit_image(int image, double x, double y, const std::string &optlist);
    void close_image(int image);
    void end_page_ext(const std::string &optlist);
    // Writes the file; throws, and removes it, when that fails or no page
    // was added.
    void end_document(const std::string &optlist);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

#endif
