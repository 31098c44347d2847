/*
 * Builds a PDF in one forward pass: bytes go through a small buffer to the descriptor of a staged
 * file, and the position of each object is noted for the cross-reference table at the end. A
 * document is begun, images are loaded, pages are opened, filled and ended, and the document is
 * ended; an image must be loaded before it is placed, and its data are in the output by then. A
 * page only collects placements until it ends, when its content stream and page object are
 * written. The page tree and catalogue come last under numbers reserved at the start. A writing
 * step that throws marks the document broken, and later loads, pages and the ending are refused.
 */
#include "pdflib.h"

#include "ccittg4.h"
#include "decodedpage.h"
#include "jpegheader.h"
#include "mappedfile.h"
#include "stagedfile.h"

#include <qpdf/Pipeline.hh>
#include <qpdf/Pl_Flate.hh>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <locale>
#include <map>
#include <memory>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace {

// The sides a PDF page may have, in points.
constexpr double kMaxSide = 14400;
constexpr double kMinSide = 3;
// How much is copied between two looks at the cancel flag: large, as each
// write() to the file costs more than its bytes.
constexpr size_t kChunk = 1024 * 1024;
// Small pieces (object headers, rows of coded images) are gathered up to
// this size before they go to the file.
constexpr size_t kBuffer = 64 * 1024;

// What a handle stands for once the pixels are written: the number of the image object and its
// size on the page in points.
struct Image
{
    int object = 0;
    double width = 0;
    double height = 0;
};

// Holds copies of the image's values, not its handle, so an image may be closed before the page
// that shows it ends.
struct Placement
{
    int object;
    double x, y, width, height;
};

// 2480 pixels at 300 dpi give 595.2 points. A resolution of zero or less counts as 72, which makes
// one pixel one point.
double sideInPoints(int pixels, double dpi)
{
    return pixels * 72.0 / (dpi > 0 ? dpi : 72.0);
}

// PDF numbers take a decimal point and no exponent, hence the classic locale and the fixed format,
// whatever locale the program runs in.
std::string number(double v)
{
    std::ostringstream s;
    s.imbue(std::locale::classic());
    s.precision(6);
    s << std::fixed << v;
    std::string text = s.str();
    // Six decimals are printed, so there is a point at which the trimming of zeros stops:
    // 595.200000 becomes 595.2, and 100.000000 becomes "100." and then 100, not 1.
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.')
        text.pop_back();
    return text;
}

std::string ref(int object)
{
    return std::to_string(object) + " 0 R";
}

// Closes the descriptor on leaving the scope, also when copying throws.
struct FdCloser
{
    int fd;
    ~FdCloser()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

PDFlib::Exception::Exception(const std::string &message, const std::string &file)
    : std::runtime_error(file.empty() ? message : message + ": " + file)
    , m_file(file)
{
}

struct PDFlib::Private
{
    // The end of the stream data pipelines: the output file.
    class Sink : public Pipeline
    {
    public:
        // No next pipeline: this is the end of the chain, and the bytes go on through
        // Private::write(), which counts them.
        explicit Sink(Private *d)
            : Pipeline("pdf file", nullptr)
            , m_d(d)
        {
        }
        void write(unsigned char const *data, size_t len) override { m_d->write(data, len); }
        // Pl_Flate passes its finish() on to here; the file itself goes on after the stream, so
        // there is nothing to close.
        void finish() override {}

    private:
        Private *m_d;
    };

    StagedFile staged;
    // The staged file's descriptor while a document is open, else -1.
    int out = -1;
    // Position in the finished file, with the bytes still waiting in the buffer counted in. Object
    // offsets and stream lengths are taken from it, so whatever puts bytes out past write() must
    // add them here.
    long long written = 0;
    std::vector<unsigned char> buffer;
    size_t pending = 0;
    // Byte offset of each object by its number; 0 while it is not written.
    std::vector<long long> offsets;
    // In the order the pages were ended, which is their order in the document.
    std::vector<int> pageObjects;
    std::map<int, Image> images;
    // Not set back by begin_document, so a handle from an earlier document never matches an image
    // of a later one.
    int nextImage = 1;
    bool inPage = false;
    // As given to begin_page_ext or changed by "adjustpage"; brought within the allowed sides only
    // when the page is written.
    double pageWidth = 0;
    double pageHeight = 0;
    std::vector<Placement> placements;
    // A write stopped half way: the file cannot be completed.
    bool broken = false;
    // Borrowed: the flag must outlive its use here. Null means there is no cancelling.
    const std::atomic<bool> *cancel = nullptr;

    // Fixed numbers, so that each page can name its parent long before the page tree is written.
    static constexpr int kCatalog = 1;
    static constexpr int kPages = 2;

    void discardOutput()
    {
        // Only a copy of the descriptor that staged owns and closes in discard(); it is reset so
        // that no later call writes to it.
        out = -1;
        pending = 0;
        staged.discard();
    }

    void requireDocument(const char *call) const
    {
        if (out < 0)
            throw Exception(std::string(call) + ": no document begun");
        if (broken)
            throw Exception(std::string(call) + ": the document could not be written");
    }

    void checkCancel() const
    {
        if (cancel && *cancel)
            throw Exception("cancelled");
    }

    // Goes past the buffer and does not count: the callers flush first where order matters and add
    // to written themselves. write() may take fewer bytes than asked, hence the loop.
    void writeOut(const unsigned char *data, size_t len)
    {
        while (len) {
            const ssize_t n = ::write(out, data, len);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                throw Exception("cannot write the file");
            data += n;
            len -= size_t(n);
        }
    }

    void flush()
    {
        const size_t n = pending;
        // Cleared before the write, so that after a failure the same bytes, some of which may be
        // in the file, are not sent again.
        pending = 0;
        writeOut(buffer.data(), n);
    }

    void write(const void *data, size_t len)
    {
        // With 65000 bytes waiting in the 65536-byte buffer, 1000 more cause a flush and then
        // become the first 1000 of the empty buffer. A block as large as the buffer goes straight
        // out; anything waiting has been flushed by then, so the order holds.
        if (pending + len > buffer.size())
            flush();
        if (len >= buffer.size()) {
            writeOut(static_cast<const unsigned char *>(data), len);
        } else {
            std::memcpy(buffer.data() + pending, data, len);
            pending += len;
        }
        written += (long long)len;
    }

    void write(const std::string &text) { write(text.data(), text.size()); }

    // Reserves a number without writing, so that references to the object can precede it. The
    // first one in a document is 3.
    int newObject()
    {
        offsets.push_back(0);
        return int(offsets.size()) - 1;
    }

    void beginObject(int object)
    {
        // Must be noted before the header goes out, as the table points to the first digit of the
        // object number.
        offsets[size_t(object)] = written;
        write(std::to_string(object) + " 0 obj\n");
    }

    // A stream object of the given dictionary entries whose data produce
    // sends down the pipeline; its length follows as an object of its own.
    int writeStream(const std::string &entries, const std::function<void(Pipeline *)> &produce)
    {
        // The data's size is known only after they are written, and the file is never rewound, so
        // the length gets its own object behind the stream. For the first image these are 3 and 4.
        const int object = newObject();
        const int length = newObject();
        beginObject(object);
        write("<< " + entries + " /Length " + ref(length) + " >>\nstream\n");
        const long long start = written;
        Sink sink(this);
        produce(&sink);
        // Taken before the line break in front of endstream, which is not part of the data. Bytes
        // still in the buffer are included, as written counts them.
        const long long size = written - start;
        write("\nendstream\nendobj\n");
        beginObject(length);
        write(std::to_string(size) + "\nendobj\n");
        return object;
    }

    void writeChunks(const unsigned char *data, size_t size, Pipeline *p)
    {
        // 2.5 MiB go out as pieces of 1, 1 and 0.5 MiB with a look at the cancel flag before each.
        for (size_t done = 0; done < size; done += kChunk) {
            checkCancel();
            p->write(data + done, std::min(kChunk, size - done));
        }
    }

    // The entries common to all images; the caller appends the filter that fits its data.
    static std::string imageEntries(int width, int height, const char *colorSpace, int bits)
    {
        return "/Type /XObject /Subtype /Image /Width " + std::to_string(width) + " /Height " + std::to_string(height)
            + " /ColorSpace " + colorSpace + " /BitsPerComponent " + std::to_string(bits);
    }

    // The open file in, copied to the file unchanged, a piece at a time.
    // A regular file is mapped and handed to write() as it is: one copy, and
    // few calls, which is what a page costs the kernel most. A file cut short
    // meanwhile makes write() fail with EFAULT rather than raise SIGBUS, as
    // the mapping is read only inside the kernel. Anything else (a pipe) is
    // read into a buffer.
    void copyFile(int in, const std::string &filename)
    {
        // The image bytes bypass the buffer, so the stream's header waiting there has to reach the
        // file first.
        flush();
        long long total = 0;
        MappedFile mapped;
        if (mapped.map(in)) {
            const unsigned char *data = mapped.data();
            for (size_t done = 0; done < mapped.size();) {
                checkCancel();
                const ssize_t n = ::write(out, data + done, std::min(kChunk, mapped.size() - done));
                if (n < 0 && errno == EINTR)
                    continue;
                if (n < 0 && errno == EFAULT)
                    throw Exception("image changed or unreadable", filename);
                if (n <= 0)
                    throw Exception("cannot write the file");
                // Advances by what was really taken; the next round offers the rest again.
                done += size_t(n);
                written += n;
            }
            return;
        }
        std::vector<unsigned char> piece(kChunk);
        for (;;) {
            checkCancel();
            const ssize_t n = ::read(in, piece.data(), kChunk);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                throw Exception("image changed or unreadable", filename);
            if (n == 0)
                break;
            writeOut(piece.data(), size_t(n));
            written += n;
            total += n;
        }
        // An input that gives no bytes at all would leave an image without data, so it counts as a
        // failure.
        if (total == 0)
            throw Exception("image changed or unreadable", filename);
    }

    Image loadJpeg(const std::string &filename, const JpegHeader &header)
    {
        const FdCloser file{::open(filename.c_str(), O_RDONLY | O_CLOEXEC)};
        if (file.fd < 0)
            throw Exception("cannot read image", filename);
        // The last case means four components, as load_image sends only 1, 3 or 4 here.
        const char *space = header.components == 1 ? "/DeviceGray"
            : header.components == 3                ? "/DeviceRGB"
                                                    : "/DeviceCMYK";
        std::string entries = imageEntries(header.width, header.height, space, 8) + " /Filter /DCTDecode";
        // Adobe's CMYK JPEGs store the inks inverted.
        if (header.components == 4 && header.adobe)
            entries += " /Decode [1 0 1 0 1 0 1 0]";
        // The file's own bytes.
        const int object =
            writeStream(entries, [this, &file, &filename](Pipeline *) { copyFile(file.fd, filename); });
        // Each side uses its own resolution, so an image of 204 by 98 dpi keeps its true
        // proportions.
        return {object, sideInPoints(header.width, header.dpiX), sideInPoints(header.height, header.dpiY)};
    }

    // Decodes the whole page first, then writes it as group 4 when it is bilevel and as Flate
    // otherwise. JPEGs that cannot be embedded come this way too.
    Image loadDecoded(const std::string &filename)
    {
        checkCancel();
        DecodedPage page;
        if (!page.load(filename))
            throw Exception("cannot read image", filename);
        const int width = page.width();
        const int height = page.height();
        int object = 0;
        if (page.kind() == DecodedPage::Bilevel) {
            checkCancel();
            const std::string coded =
                CcittG4::encode(width, height, [&page](int y, unsigned char *row) { page.row(y, row); });
            // The coder reports failure by an empty result.
            if (coded.empty())
                throw Exception("cannot code image", filename);
            // K -1 selects group 4. Columns has to be given, since a reader would otherwise assume
            // a width of 1728.
            const std::string entries = imageEntries(width, height, "/DeviceGray", 1)
                + " /Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns " + std::to_string(width) + " /Rows "
                + std::to_string(height) + " >>";
            object = writeStream(entries, [this, &coded](Pipeline *p) {
                writeChunks(reinterpret_cast<const unsigned char *>(coded.data()), coded.size(), p);
            });
        } else {
            const char *space = page.kind() == DecodedPage::Gray ? "/DeviceGray" : "/DeviceRGB";
            object = writeStream(imageEntries(width, height, space, 8) + " /Filter /FlateDecode",
                                 [this, &page](Pipeline *p) {
                                     Pl_Flate flate("image", p, Pl_Flate::a_deflate);
                                     std::vector<unsigned char> row(size_t(page.rowBytes()));
                                     for (int y = 0; y < page.height(); ++y) {
                                         checkCancel();
                                         page.row(y, row.data());
                                         flate.write(row.data(), row.size());
                                     }
                                     // Pushes out what the compressor still holds; it must happen
                                     // before writeStream measures the length.
                                     flate.finish();
                                 });
        }
        return {object, sideInPoints(width, page.dpiX()), sideInPoints(height, page.dpiY())};
    }

    // Runs a step that writes to the file; a step stopped half way leaves
    // the file unusable.
    template <typename Step>
    auto writing(Step step) -> decltype(step())
    {
        // Exceptions of this class pass unchanged and keep their file name; other standard ones,
        // from qpdf or a failed allocation, are turned into it, so callers have one type to catch.
        // The order of the handlers matters, as the first type derives from the second.
        try {
            return step();
        } catch (const Exception &) {
            broken = true;
            throw;
        } catch (const std::exception &e) {
            broken = true;
            throw Exception(e.what());
        }
    }
};

PDFlib::PDFlib()
    : d(new Private)
{
}

PDFlib::~PDFlib()
{
    d->discardOutput();
}

void PDFlib::set_parameter(const std::string &, const std::string &)
{
}

void PDFlib::set_cancel(const std::atomic<bool> *flag)
{
    d->cancel = flag;
}

int PDFlib::begin_document(const std::string &filename, const std::string &)
{
    if (d->out >= 0)
        throw Exception("begin_document: a document is already open");
    // The pages stay where they are: a new file is left to the system's
    // write-back like a copy of them; an earlier one is replaced durably.
    if (!d->staged.create(filename, StagedFile::LazyNewName))
        return -1;
    d->out = d->staged.fd();
    // The buffer has no size before this, and write() relies on it.
    d->buffer.resize(kBuffer);
    d->pending = 0;
    d->written = 0;
    d->offsets.assign(3, 0); // 0 is never used; the catalogue and page tree come last
    d->pageObjects.clear();
    d->images.clear();
    d->placements.clear();
    d->inPage = false;
    d->broken = false;
    // The bytes above 127 in the second line tell other programs that the file is binary.
    d->writing([this] { d->write(std::string("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n")); });
    return 1;
}

int PDFlib::load_image(const std::string &imagetype, const std::string &filename, const std::string &)
{
    d->requireDocument("load_image");
    // Outside writing(), so a cancel seen here does not mark the document broken, while one seen
    // during the copying does.
    d->checkCancel();
    Image image;
    if (imagetype == "jpeg") {
        JpegHeader header;
        // Also outside writing(): a JPEG whose header cannot be read leaves the document usable.
        if (!header.read(filename))
            throw Exception("cannot read JPEG image", filename);
        const bool embeddable =
            header.isHuffman8() && (header.components == 1 || header.components == 3 || header.components == 4);
        image = d->writing([&] { return embeddable ? d->loadJpeg(filename, header) : d->loadDecoded(filename); });
    } else if (imagetype == "bmp" || imagetype == "tiff") {
        image = d->writing([&] { return d->loadDecoded(filename); });
    } else {
        throw Exception("load_image: unknown image type " + imagetype, filename);
    }
    // Keep within the page-size limit, the image's proportions kept.
    const double longest = std::max(image.width, image.height);
    // An image of 20000 x 10000 points is scaled by 0.72 to 14400 x 7200. Only the size on the
    // page changes; the pixels are already written in full.
    if (longest > kMaxSide) {
        image.width *= kMaxSide / longest;
        image.height *= kMaxSide / longest;
    }
    const int handle = d->nextImage++;
    d->images[handle] = image;
    return handle;
}

void PDFlib::begin_page_ext(double width, double height, const std::string &)
{
    d->requireDocument("begin_page_ext");
    if (d->inPage)
        throw Exception("begin_page_ext: a page is already open");
    // Nothing is written yet; the page exists only in these fields until end_page_ext.
    d->inPage = true;
    d->pageWidth = width;
    d->pageHeight = height;
    d->placements.clear();
}

void PDFlib::fit_image(int image, double x, double y, const std::string &optlist)
{
    const auto it = d->images.find(image);
    if (!d->inPage || it == d->images.end())
        throw Exception("fit_image: no open page or no such image");
    const Image &img = it->second;
    d->placements.push_back({img.object, x, y, img.width, img.height});
    // Replaces the size given to begin_page_ext. With several such images the last one decides: at
    // x = 10 a width of 595.2 makes the page 605.2 wide.
    if (optlist.find("adjustpage") != std::string::npos) {
        d->pageWidth = x + img.width;
        d->pageHeight = y + img.height;
    }
}

void PDFlib::close_image(int image)
{
    // Forgets the handle only; the image's data stay in the file and its placements stay valid. An
    // unknown handle is ignored.
    d->images.erase(image);
}

void PDFlib::end_page_ext(const std::string &)
{
    d->requireDocument("end_page_ext");
    if (!d->inPage)
        throw Exception("end_page_ext: no open page");
    std::string xobjects;
    std::string content;
    for (size_t k = 0; k < d->placements.size(); ++k) {
        const Placement &pl = d->placements[k];
        // Names count from 0 on each page, as they are looked up in that page's own resources. An
        // image placed twice gets two names for one object.
        const std::string name = "/Im" + std::to_string(k);
        xobjects += name + " " + ref(pl.object) + " ";
        // An image is drawn in a unit square, which the matrix stretches to its size and moves to
        // (x, y), as in "q 595.2 0 0 841.92 0 0 cm /Im0 Do Q". The q and Q keep one image's matrix
        // from acting on the next.
        content += "q " + number(pl.width) + " 0 0 " + number(pl.height) + " " + number(pl.x) + " " + number(pl.y)
            + " cm " + name + " Do Q\n";
    }
    const double w = std::clamp(d->pageWidth, kMinSide, kMaxSide);
    const double h = std::clamp(d->pageHeight, kMinSide, kMaxSide);
    d->writing([&] {
        // The content is complete in memory, so unlike an image stream it can state its length
        // directly.
        const int contents = d->newObject();
        d->beginObject(contents);
        d->write("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream\nendobj\n");
        const int page = d->newObject();
        d->beginObject(page);
        d->write("<< /Type /Page /Parent " + ref(Private::kPages) + " /MediaBox [0 0 " + number(w) + " " + number(h)
                 + "] /Resources << /XObject << " + xobjects + ">> >> /Contents " + ref(contents) + " >>\nendobj\n");
        // Added only after the page object is written, so the page tree lists no page that failed.
        d->pageObjects.push_back(page);
    });
    // Concerns only what has been handed to the system; the page's last bytes may still be in the
    // buffer.
    d->staged.startWriteback();
    d->inPage = false;
    d->placements.clear();
}

void PDFlib::end_document(const std::string &)
{
    d->requireDocument("end_document");
    // Either mistake ends the document: the temporary file is removed at once.
    if (d->inPage || d->pageObjects.empty()) {
        d->discardOutput();
        throw Exception(d->pageObjects.empty() ? "end_document: the document has no pages"
                                               : "end_document: a page is open");
    }
    try {
        std::string kids;
        for (int page : d->pageObjects)
            kids += ref(page) + " ";
        d->beginObject(Private::kPages);
        d->write("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(d->pageObjects.size())
                 + " >>\nendobj\n");
        d->beginObject(Private::kCatalog);
        d->write("<< /Type /Catalog /Pages " + ref(Private::kPages) + " >>\nendobj\n");
        // Taken before the table is written, as startxref must give the position of its first
        // byte.
        const long long xref = d->written;
        std::string table = "xref\n0 " + std::to_string(d->offsets.size()) + "\n0000000000 65535 f \n";
        char entry[32];
        for (size_t k = 1; k < d->offsets.size(); ++k) {
            // A table entry has to be exactly 20 bytes, hence the space before the line break:
            // offset 1234 gives "0000001234 00000 n " and the break. Each number handed out has
            // its offset by now, since a step that failed between the two leaves the document
            // broken and refused above.
            std::snprintf(entry, sizeof entry, "%010lld 00000 n \n", d->offsets[k]);
            table += entry;
        }
        d->write(table);
        d->write("trailer\n<< /Size " + std::to_string(d->offsets.size()) + " /Root " + ref(Private::kCatalog)
                 + " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n");
    } catch (const Exception &) {
        d->discardOutput();
        throw;
    }
    // The last pieces are still in the buffer: a full disk shows only now.
    bool flushed = true;
    try {
        d->flush();
    } catch (const Exception &) {
        flushed = false;
    }
    // commit() closes the descriptor, so the copy is dropped first.
    d->out = -1;
    // After a failed flush commit() is not reached, so an incomplete file never takes the target's
    // name.
    if (!flushed || !d->staged.commit()) {
        d->staged.discard();
        throw Exception("end_document: cannot write the file");
    }
    d->images.clear();
}
