#include "pdflib.h"

#include "ccittg4.h"
#include "decodedpage.h"
#include "jpegheader.h"

#include <qpdf/Pipeline.hh>
#include <qpdf/Pl_Flate.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <cstdio>
#include <locale>
#include <map>
#include <memory>
#include <sstream>
#include <sys/stat.h>
#include <vector>

namespace {

// The sides a PDF page may have, in points.
constexpr double kMaxSide = 14400;
constexpr double kMinSide = 3;

struct Image
{
    QPDFObjectHandle xobject;
    double width = 0;
    double height = 0;
};

struct Placement
{
    QPDFObjectHandle xobject;
    double x, y, width, height;
};

double sideInPoints(int pixels, double dpi)
{
    return pixels * 72.0 / (dpi > 0 ? dpi : 72.0);
}

std::string number(double v)
{
    std::ostringstream s;
    s.imbue(std::locale::classic());
    s.precision(6);
    s << std::fixed << v;
    std::string text = s.str();
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.')
        text.pop_back();
    return text;
}

long fileSize(const std::string &path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? long(st.st_size) : -1;
}

} // namespace

PDFlib::Exception::Exception(const std::string &message, const std::string &file)
    : std::runtime_error(file.empty() ? message : message + ": " + file)
    , m_file(file)
{
}

struct PDFlib::Private
{
    std::unique_ptr<QPDF> pdf;
    FILE *out = nullptr;
    std::string path;
    std::map<int, Image> images;
    int nextImage = 1;
    bool inPage = false;
    double pageWidth = 0;
    double pageHeight = 0;
    std::vector<Placement> placements;
    int pages = 0;
    // The image whose data could not be produced while writing.
    std::string failedFile;
    std::vector<unsigned char> readBuffer;

    void discardOutput()
    {
        if (!out)
            return;
        std::fclose(out);
        out = nullptr;
        std::remove(path.c_str());
    }

    void requireDocument(const char *call) const
    {
        if (!out)
            throw Exception(std::string(call) + ": no document begun");
    }

    QPDFObjectHandle imageDictionary(int width, int height, const char *colorSpace, int bits)
    {
        QPDFObjectHandle stream = QPDFObjectHandle::newStream(pdf.get());
        QPDFObjectHandle dict = stream.getDict();
        dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
        dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
        dict.replaceKey("/Width", QPDFObjectHandle::newInteger(width));
        dict.replaceKey("/Height", QPDFObjectHandle::newInteger(height));
        dict.replaceKey("/ColorSpace", QPDFObjectHandle::newName(colorSpace));
        dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(bits));
        return stream;
    }

    Image loadJpeg(const std::string &filename, const JpegHeader &header)
    {
        const long size = fileSize(filename);
        const char *space = header.components == 1 ? "/DeviceGray"
            : header.components == 3                ? "/DeviceRGB"
                                                    : "/DeviceCMYK";
        QPDFObjectHandle stream = imageDictionary(header.width, header.height, space, 8);
        if (header.components == 4 && header.adobe) {
            // Adobe's CMYK JPEGs store the inks inverted.
            QPDFObjectHandle decode = QPDFObjectHandle::newArray();
            for (int k = 0; k < 4; ++k) {
                decode.appendItem(QPDFObjectHandle::newInteger(1));
                decode.appendItem(QPDFObjectHandle::newInteger(0));
            }
            stream.getDict().replaceKey("/Decode", decode);
        }
        // The file's own bytes, read when the document is written, in one
        // piece: the writer keeps each stream whole anyway, and one read into
        // a reused buffer spares it growing its copy step by step.
        std::string *failed = &failedFile;
        std::vector<unsigned char> *buffer = &readBuffer;
        stream.replaceStreamData(
            [filename, size, failed, buffer](Pipeline *p) {
                FILE *f = std::fopen(filename.c_str(), "rb");
                if (!f) {
                    *failed = filename;
                    throw Exception("cannot read image", filename);
                }
                buffer->resize(size_t(size) + 1);
                const size_t n = std::fread(buffer->data(), 1, buffer->size(), f);
                const bool bad = std::ferror(f) != 0;
                std::fclose(f);
                // One byte more than expected would mean the file grew.
                if (bad || n != size_t(size)) {
                    *failed = filename;
                    throw Exception("image changed or unreadable", filename);
                }
                p->write(buffer->data(), n);
                p->finish();
            },
            QPDFObjectHandle::newName("/DCTDecode"), QPDFObjectHandle::newNull());
        return {stream, sideInPoints(header.width, header.dpiX), sideInPoints(header.height, header.dpiY)};
    }

    Image loadDecoded(const std::string &filename)
    {
        DecodedPage probe;
        if (!probe.load(filename, true))
            throw Exception("cannot read image", filename);
        const DecodedPage::Kind kind = probe.kind();
        const int width = probe.width();
        const int height = probe.height();
        QPDFObjectHandle stream;
        std::string *failed = &failedFile;
        // Decoded again when the document is written, so that only one page
        // is ever held; it must still be the page seen here.
        auto decode = [filename, kind, width, height, failed](DecodedPage &page) {
            if (!page.load(filename) || page.kind() != kind || page.width() != width || page.height() != height) {
                *failed = filename;
                throw Exception("image changed or unreadable", filename);
            }
        };
        if (kind == DecodedPage::Bilevel) {
            stream = imageDictionary(width, height, "/DeviceGray", 1);
            QPDFObjectHandle parms = QPDFObjectHandle::newDictionary();
            parms.replaceKey("/K", QPDFObjectHandle::newInteger(-1));
            parms.replaceKey("/Columns", QPDFObjectHandle::newInteger(width));
            parms.replaceKey("/Rows", QPDFObjectHandle::newInteger(height));
            stream.replaceStreamData(
                [decode, failed, filename](Pipeline *p) {
                    DecodedPage page;
                    decode(page);
                    const std::string coded =
                        CcittG4::encode(page.width(), page.height(), [&page](int y, unsigned char *row) { page.row(y, row); });
                    if (coded.empty()) {
                        *failed = filename;
                        throw Exception("cannot code image", filename);
                    }
                    p->write(reinterpret_cast<const unsigned char *>(coded.data()), coded.size());
                    p->finish();
                },
                QPDFObjectHandle::newName("/CCITTFaxDecode"), parms);
        } else {
            stream = imageDictionary(width, height, kind == DecodedPage::Gray ? "/DeviceGray" : "/DeviceRGB", 8);
            stream.replaceStreamData(
                [decode](Pipeline *p) {
                    DecodedPage page;
                    decode(page);
                    Pl_Flate flate("image", p, Pl_Flate::a_deflate);
                    std::vector<unsigned char> row(size_t(page.rowBytes()));
                    for (int y = 0; y < page.height(); ++y) {
                        page.row(y, row.data());
                        flate.write(row.data(), row.size());
                    }
                    flate.finish();
                },
                QPDFObjectHandle::newName("/FlateDecode"), QPDFObjectHandle::newNull());
        }
        return {stream, sideInPoints(width, probe.dpiX()), sideInPoints(height, probe.dpiY())};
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

int PDFlib::begin_document(const std::string &filename, const std::string &)
{
    if (d->out)
        throw Exception("begin_document: a document is already open");
    d->out = std::fopen(filename.c_str(), "wb");
    if (!d->out)
        return -1;
    d->path = filename;
    d->pdf.reset(new QPDF);
    d->pdf->emptyPDF();
    d->images.clear();
    d->placements.clear();
    d->inPage = false;
    d->pages = 0;
    d->failedFile.clear();
    return 1;
}

int PDFlib::load_image(const std::string &imagetype, const std::string &filename, const std::string &)
{
    d->requireDocument("load_image");
    Image image;
    if (imagetype == "jpeg") {
        JpegHeader header;
        if (!header.read(filename))
            throw Exception("cannot read JPEG image", filename);
        const bool embeddable = (header.frameMarker >= 0xC0 && header.frameMarker <= 0xC2) && header.precision == 8
            && (header.components == 1 || header.components == 3 || header.components == 4);
        image = embeddable ? d->loadJpeg(filename, header) : d->loadDecoded(filename);
    } else if (imagetype == "bmp" || imagetype == "tiff") {
        image = d->loadDecoded(filename);
    } else {
        throw Exception("load_image: unknown image type " + imagetype, filename);
    }
    // Keep within the page-size limit, the image's proportions kept.
    const double longest = std::max(image.width, image.height);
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
    d->placements.push_back({img.xobject, x, y, img.width, img.height});
    if (optlist.find("adjustpage") != std::string::npos) {
        d->pageWidth = x + img.width;
        d->pageHeight = y + img.height;
    }
}

void PDFlib::close_image(int image)
{
    d->images.erase(image);
}

void PDFlib::end_page_ext(const std::string &)
{
    if (!d->inPage)
        throw Exception("end_page_ext: no open page");
    QPDF &pdf = *d->pdf;
    QPDFObjectHandle xobjects = QPDFObjectHandle::newDictionary();
    std::string content;
    for (size_t k = 0; k < d->placements.size(); ++k) {
        const Placement &pl = d->placements[k];
        const std::string name = "/Im" + std::to_string(k);
        xobjects.replaceKey(name, pl.xobject);
        content += "q " + number(pl.width) + " 0 0 " + number(pl.height) + " " + number(pl.x) + " " + number(pl.y)
            + " cm " + name + " Do Q\n";
    }
    const double w = std::clamp(d->pageWidth, kMinSide, kMaxSide);
    const double h = std::clamp(d->pageHeight, kMinSide, kMaxSide);
    QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
    resources.replaceKey("/XObject", xobjects);
    QPDFObjectHandle box = QPDFObjectHandle::newArray();
    box.appendItem(QPDFObjectHandle::newInteger(0));
    box.appendItem(QPDFObjectHandle::newInteger(0));
    box.appendItem(QPDFObjectHandle::newReal(number(w)));
    box.appendItem(QPDFObjectHandle::newReal(number(h)));
    QPDFObjectHandle page = QPDFObjectHandle::newDictionary();
    page.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
    page.replaceKey("/MediaBox", box);
    page.replaceKey("/Resources", resources);
    page.replaceKey("/Contents", pdf.newStream(content));
    QPDFPageDocumentHelper(pdf).addPage(QPDFPageObjectHelper(pdf.makeIndirectObject(page)), false);
    d->inPage = false;
    d->placements.clear();
    ++d->pages;
}

void PDFlib::end_document(const std::string &)
{
    d->requireDocument("end_document");
    if (d->inPage || d->pages == 0) {
        d->discardOutput();
        throw Exception(d->pages == 0 ? "end_document: the document has no pages" : "end_document: a page is open");
    }
    try {
        QPDFWriter writer(*d->pdf);
        writer.setOutputFile(d->path.c_str(), d->out, false);
        // The image streams come finished with their filter; the writer
        // only copies them.
        writer.setCompressStreams(false);
        writer.setDecodeLevel(qpdf_dl_none);
        writer.write();
    } catch (const Exception &) {
        d->discardOutput();
        throw;
    } catch (const std::exception &e) {
        const std::string failed = d->failedFile;
        d->discardOutput();
        throw Exception(e.what(), failed);
    }
    FILE *out = d->out;
    d->out = nullptr;
    const bool ok = std::fflush(out) == 0 && std::ferror(out) == 0;
    if (std::fclose(out) != 0 || !ok) {
        std::remove(d->path.c_str());
        throw Exception("end_document: cannot write the file");
    }
    d->pdf.reset();
    d->images.clear();
}
