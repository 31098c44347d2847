// The PDF writer: one page per image in order, page sizes from the image's
// dpi, JPEG files embedded byte for byte, black-and-white pages as CCITT,
// the rest Flate, pixels the right way round, the less common JPEG forms
// shown as they are; failures throw, leave no file behind and an earlier
// file of the same name as it was; a cancel stops the page being written.
#include "filesizelimit.h"
#include "testpages.h"
#include "pdflib.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>


using namespace PageFixtures;

namespace {

std::string local(const QString &path)
{
    return QFile::encodeName(path).toStdString();
}

void addPage(PDFlib &pdf, const char *type, const QString &file)
{
    const int image = pdf.load_image(type, local(file), "");
    pdf.begin_page_ext(10, 10, "");
    pdf.fit_image(image, 0, 0, "adjustpage");
    pdf.close_image(image);
    pdf.end_page_ext("");
}

QImage renderPage(const QString &pdf, int page, int dpi, const QString &dir)
{
    const QString prefix = dir + QString("/render%1").arg(page);
    QProcess::execute("pdftoppm", {"-r", QString::number(dpi), "-f", QString::number(page), "-l",
                                   QString::number(page), "-singlefile", pdf, prefix});
    return QImage(prefix + ".ppm");
}

QPDFObjectHandle pageImage(QPDFPageObjectHelper &page)
{
    const auto images = page.getImages();
    return images.empty() ? QPDFObjectHandle() : images.begin()->second;
}

} // namespace

class TestPdflib : public QObject
{
    Q_OBJECT
private slots:
    void mixedPages();
    void oversizedPageKeptWithinLimit();
    void failuresLeaveNoFile();
    void oddJpegs_data();
    void oddJpegs();
    void fullDiskKeepsEarlierFile_data();
    void fullDiskKeepsEarlierFile();
    void cancelStopsThePageBeingWritten();
};

void TestPdflib::mixedPages()
{
    QTemporaryDir dir;
    struct Case
    {
        const char *name;
        const char *type;
        int width, height, dpi;
        const char *filter;
        const char *colourSpace;
        bool red;
    };
    const Case cases[] = {
        {"colour.jpg", "jpeg", 600, 300, 300, "/DCTDecode", "/DeviceRGB", true},
        {"grey.jpg", "jpeg", 100, 50, 0, "/DCTDecode", "/DeviceGray", false},
        {"mono.bmp", "bmp", 64, 40, 0, "/CCITTFaxDecode", "/DeviceGray", false},
        {"mono-inverse.bmp", "bmp", 70, 30, 200, "/CCITTFaxDecode", "/DeviceGray", false},
        {"grey.bmp", "bmp", 90, 60, 150, "/FlateDecode", "/DeviceGray", false},
        {"colour.bmp", "bmp", 80, 40, 0, "/FlateDecode", "/DeviceRGB", true},
    };
    for (const Case &c : cases) {
        const QString file = dir.filePath(c.name);
        const QString n = c.name;
        const bool ok = n.endsWith(".jpg") ? writeJpeg(file, c.width, c.height, c.red, c.dpi)
            : n.startsWith("mono")         ? writeBmp(file, c.width, c.height, 1, c.dpi, n.contains("inverse") ? 0 : 1)
                                           : writeBmp(file, c.width, c.height, c.red ? 24 : 8, c.dpi);
        QVERIFY(ok);
    }

    const QString out = dir.filePath("out.pdf");
    {
        PDFlib pdf;
        pdf.set_parameter("hypertextencoding", "host");
        QVERIFY(pdf.begin_document(local(out), "") != -1);
        for (const Case &c : cases)
            addPage(pdf, c.type, dir.filePath(c.name));
        pdf.end_document("");
    }

    QPDF doc;
    doc.processFile(local(out).c_str());
    auto pages = QPDFPageDocumentHelper(doc).getAllPages();
    QCOMPARE(int(pages.size()), int(std::size(cases)));
    const bool canRender = !QStandardPaths::findExecutable("pdftoppm").isEmpty();
    for (size_t i = 0; i < pages.size(); ++i) {
        const Case &c = cases[i];
        const QString file = dir.filePath(c.name);
        const int dpi = c.dpi ? c.dpi : 72;
        QPDFObjectHandle::Rectangle box = pages[i].getMediaBox().getArrayAsRectangle();
        QVERIFY2(qAbs(box.urx - c.width * 72.0 / dpi) < 0.01, c.name);
        QVERIFY2(qAbs(box.ury - c.height * 72.0 / dpi) < 0.01, c.name);

        QPDFObjectHandle image = pageImage(pages[i]);
        QVERIFY2(image.isStream(), c.name);
        QCOMPARE(QString::fromStdString(image.getDict().getKey("/Filter").getName()), QString(c.filter));
        QCOMPARE(QString::fromStdString(image.getDict().getKey("/ColorSpace").getName()), QString(c.colourSpace));
        if (QString(c.filter) == "/DCTDecode") {
            const auto raw = image.getRawStreamData();
            QCOMPARE(QByteArray(reinterpret_cast<const char *>(raw->getBuffer()), int(raw->getSize())),
                     fileBytes(file));
        }

        if (!canRender)
            continue;
        const QImage shown = renderPage(out, int(i) + 1, dpi, dir.path());
        QCOMPARE(shown.size(), QSize(c.width, c.height));
        const QColor inkColour = shown.pixelColor(c.width / 4, c.height / 4);
        const QColor paper = shown.pixelColor(3 * c.width / 4, 3 * c.height / 4);
        QVERIFY2(paper.red() > 230 && paper.green() > 230 && paper.blue() > 230, c.name);
        if (c.red)
            QVERIFY2(inkColour.red() > 200 && inkColour.green() < 60 && inkColour.blue() < 60, c.name);
        else
            QVERIFY2(inkColour.red() < 30 && inkColour.green() < 30 && inkColour.blue() < 30, c.name);
    }
    // Every object where the cross-reference table says it is.
    for (QPDFObjectHandle &object : doc.getAllObjects())
        QVERIFY(object.getTypeCode() != ::ot_null);
    QVERIFY(!doc.anyWarnings());
}

void TestPdflib::oversizedPageKeptWithinLimit()
{
    QTemporaryDir dir;
    const QString page = dir.filePath("long.bmp");
    QVERIFY(writeBmp(page, 30000, 20, 1, 72));
    const QString out = dir.filePath("out.pdf");
    {
        PDFlib pdf;
        QVERIFY(pdf.begin_document(local(out), "") != -1);
        addPage(pdf, "bmp", page);
        pdf.end_document("");
    }
    QPDF doc;
    doc.processFile(local(out).c_str());
    const auto box = QPDFPageDocumentHelper(doc).getAllPages().at(0).getMediaBox().getArrayAsRectangle();
    QCOMPARE(box.urx, 14400.0);
    QVERIFY(qAbs(box.ury - 9.6) < 0.01);
}

void TestPdflib::failuresLeaveNoFile()
{
    QTemporaryDir dir;
    const QString page = dir.filePath("page.jpg");
    QVERIFY(writeJpeg(page, 40, 40, true, 300));
    const QString out = dir.filePath("out.pdf");

    // A file that cannot be created: its folder is a regular file.
    {
        PDFlib pdf;
        QCOMPARE(pdf.begin_document(local(page + "/x.pdf"), ""), -1);
    }
    // A missing page file and one that is no image of its type.
    const QString garbage = dir.filePath("garbage.jpg");
    QVERIFY(writeFileBytes(garbage, "not a picture"));
    for (const QString &bad : {dir.filePath("missing.jpg"), garbage}) {
        PDFlib pdf;
        QVERIFY(pdf.begin_document(local(out), "") != -1);
        try {
            pdf.load_image("jpeg", local(bad), "");
            QFAIL("no exception");
        } catch (const PDFlib::Exception &e) {
            QCOMPARE(QString::fromStdString(e.file()), bad);
        }
    }
    QVERIFY(!QFile::exists(out));

    // No page at all.
    {
        PDFlib pdf;
        QVERIFY(pdf.begin_document(local(out), "") != -1);
        QVERIFY_THROWS_EXCEPTION(PDFlib::Exception, pdf.end_document(""));
        QVERIFY(!QFile::exists(out));
    }
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"garbage.jpg", "page.jpg"}));
}

void TestPdflib::oddJpegs_data()
{
    QTest::addColumn<JpegForm>("form");
    QTest::newRow("CMYK") << jpegForm(4, false, 1, 1, 0);
    QTest::newRow("progressive") << jpegForm(3, true, 2, 2, 150);
    QTest::newRow("4:2:2") << jpegForm(3, false, 2, 1, 300);
    QTest::newRow("4:4:0") << jpegForm(3, false, 1, 2, 300);
    QTest::newRow("grey without resolution") << jpegForm(1, false, 1, 1, 0);
}

// Embedded as they are, and shown as the file shows.
void TestPdflib::oddJpegs()
{
    QFETCH(JpegForm, form);
    const int components = form.components;
    const int dpi = form.dpi;
    QTemporaryDir dir;
    const QString page = dir.filePath("page.jpg");
    const int width = 96, height = 64;
    QVERIFY(writeJpegForm(page, width, height, form));
    const QString out = dir.filePath("out.pdf");
    {
        PDFlib pdf;
        QVERIFY(pdf.begin_document(local(out), "") != -1);
        addPage(pdf, "jpeg", page);
        pdf.end_document("");
    }

    QPDF doc;
    doc.processFile(local(out).c_str());
    QVERIFY(!doc.anyWarnings());
    auto pages = QPDFPageDocumentHelper(doc).getAllPages();
    QCOMPARE(int(pages.size()), 1);
    QPDFObjectHandle image = pageImage(pages[0]);
    QCOMPARE(QString::fromStdString(image.getDict().getKey("/Filter").getName()), QString("/DCTDecode"));
    const auto raw = image.getRawStreamData();
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(raw->getBuffer()), int(raw->getSize())), fileBytes(page));
    const char *space = components == 1 ? "/DeviceGray" : components == 3 ? "/DeviceRGB" : "/DeviceCMYK";
    QCOMPARE(QString::fromStdString(image.getDict().getKey("/ColorSpace").getName()), QString(space));
    // The inks of Adobe's CMYK are stored inverted.
    QPDFObjectHandle decode = image.getDict().getKey("/Decode");
    QCOMPARE(QString::fromStdString(decode.unparse()), components == 4 ? QString("[ 1 0 1 0 1 0 1 0 ]") : QString("null"));
    QCOMPARE(pages[0].getMediaBox().getArrayAsRectangle().urx, width * 72.0 / (dpi ? dpi : 72));

    if (QStandardPaths::findExecutable("pdftoppm").isEmpty())
        QSKIP("pdftoppm is not installed");
    const QImage shown = renderPage(out, 1, dpi ? dpi : 72, dir.path());
    QCOMPARE(shown.size(), QSize(width, height));
    const QColor inkColour = shown.pixelColor(width / 4, height / 4);
    const QColor paper = shown.pixelColor(3 * width / 4, 3 * height / 4);
    QVERIFY2(paper.red() > 230 && paper.green() > 230 && paper.blue() > 230, qPrintable(paper.name()));
    if (components == 1)
        QVERIFY2(inkColour.red() < 30 && inkColour.green() < 30 && inkColour.blue() < 30, qPrintable(inkColour.name()));
    else
        QVERIFY2(inkColour.red() > 200 && inkColour.green() < 60 && inkColour.blue() < 60, qPrintable(inkColour.name()));
}

void TestPdflib::fullDiskKeepsEarlierFile_data()
{
    QTest::addColumn<int>("shortBy");
    QTest::addColumn<bool>("half");
    QTest::newRow("during the pages") << 0 << true;
    // The last bytes are still in the buffer when the document ends.
    QTest::newRow("at the final flush") << 10 << false;
}

void TestPdflib::fullDiskKeepsEarlierFile()
{
    QFETCH(int, shortBy);
    QFETCH(bool, half);
    QTemporaryDir dir;
    const QStringList pages = writeNoisyJpegs(dir.filePath("pages"), 3, 300, 200);
    QCOMPARE(pages.size(), 3);
    auto write = [&pages](const QString &out) {
        PDFlib pdf;
        if (pdf.begin_document(local(out), "") == -1)
            throw PDFlib::Exception("cannot begin");
        for (const QString &page : pages)
            addPage(pdf, "jpeg", page);
        pdf.end_document("");
    };
    const QString whole = dir.filePath("pages/whole.pdf");
    write(whole);
    const qint64 size = QFileInfo(whole).size();

    const QString out = dir.filePath("report.pdf");
    QVERIFY(writeFileBytes(out, "yesterday's report"));
    bool thrown = false;
    {
        FileSizeLimit limit(rlim_t(half ? size / 2 : size - shortBy));
        try {
            write(out);
        } catch (const PDFlib::Exception &e) {
            thrown = e.file().empty();
        }
    }
    QVERIFY(thrown);
    QCOMPARE(fileBytes(out), QByteArray("yesterday's report"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"report.pdf"}));

    // With room, the same document replaces the earlier file.
    write(out);
    QCOMPARE(fileBytes(out), fileBytes(whole));
}

// The page comes through a pipe, so that the cancel can come at a known
// point while its bytes are copied: one byte short of the first piece. What
// follows the cancel is more than the copy may still take (the read under
// way and a pipe full behind it), so the feed of the rest fails unless the
// copy goes on to the end of the page.
void TestPdflib::cancelStopsThePageBeingWritten()
{
    QTemporaryDir dir;
    const QStringList pages = writeNoisyJpegs(dir.path(), 1, 800, 800);
    QCOMPARE(pages.size(), 1);
    const QByteArray bytes = fileBytes(pages.first());
    const int piece = 64 * 1024;
    const QString pipe = dir.filePath("pipe.jpg");
    QCOMPARE(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const int pipeSize = [&] {
        const int fd = ::open(QFile::encodeName(pipe).constData(), O_RDWR);
        const int size = ::fcntl(fd, F_GETPIPE_SZ);
        ::close(fd);
        return size;
    }();
    QVERIFY(pipeSize > 0);
    QVERIFY(bytes.size() - piece > 4 * pipeSize);
    std::signal(SIGPIPE, SIG_IGN);

    std::atomic<bool> cancel{false};
    std::atomic<bool> fed{false};
    bool restFed = false;
    std::thread feeder([&] {
        auto feed = [](int fd, const QByteArray &part) {
            for (qsizetype done = 0; done < part.size();) {
                const ssize_t n = ::write(fd, part.constData() + done, size_t(part.size() - done));
                if (n <= 0)
                    return false;
                done += n;
            }
            return true;
        };
        // The header is read through an opening of its own, which ends the
        // feed when it closes. When the opening for the bytes comes before
        // the feed has noticed, the feed goes on into it, and the rest
        // follows the cancel the same way.
        int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY);
        if (!feed(fd, bytes)) {
            ::close(fd);
            fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY);
            feed(fd, bytes.left(piece - 1));
        }
        cancel = true;
        restFed = feed(fd, bytes.mid(piece - 1));
        ::close(fd);
        fed = true;
    });

    bool thrown = false;
    {
        PDFlib pdf;
        pdf.set_cancel(&cancel);
        QVERIFY(pdf.begin_document(local(dir.filePath("out.pdf")), "") != -1);
        try {
            pdf.load_image("jpeg", local(pipe), "");
        } catch (const PDFlib::Exception &) {
            thrown = true;
        }
    }
    // A feeder left waiting for a reader is let go.
    while (!fed) {
        ::close(::open(QFile::encodeName(pipe).constData(), O_RDONLY | O_NONBLOCK));
        QThread::msleep(5);
    }
    feeder.join();
    QVERIFY(thrown);
    QVERIFY(!restFed);
    QVERIFY(!QFile::exists(dir.filePath("out.pdf")));
}

QTEST_MAIN(TestPdflib)
#include "tst_pdflib.moc"
