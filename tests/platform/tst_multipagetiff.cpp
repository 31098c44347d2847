// The multi-page TIFF writer: pages in order, JPEG files stored unchanged,
// black-and-white pages as CCITT G4, others LZW, each page keeping its depth;
// the file reads back through libtiff, FreeImage, Qt and tiffinfo, with the
// sampling of each JPEG as it is; a full disk leaves an earlier file as it was.
#include "filesizelimit.h"
#include "multipagetiff.h"
#include "testpages.h"

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <FreeImage.h>
#include <tiffio.h>

using namespace PageFixtures;

namespace {

// Turns a Qt path into the byte string in the file system's encoding that the writer, libtiff and
// FreeImage take.
std::string local(const QString &path)
{
    return QFile::encodeName(path).toStdString();
}

// The limits leave room for the small colour shifts of JPEG. A mid-grey pixel is neither ink nor
// paper, so a washed-out page fails both checks.
bool isInk(const QColor &c, bool red)
{
    return red ? c.red() > 200 && c.green() < 60 && c.blue() < 60 : c.red() < 30 && c.green() < 30 && c.blue() < 30;
}

bool isPaper(const QColor &c)
{
    return c.red() > 225 && c.green() > 225 && c.blue() > 225;
}

} // namespace

// Apart from the failures, the tests build page files, run them through open, appendPage and
// close, and then judge the result with readers other than the writer itself.
class TestMultiPageTiff : public QObject
{
    Q_OBJECT
private slots:
    void mixedPages();
    void oddJpegs_data();
    void oddJpegs();
    void failures();
    void fullDiskKeepsEarlierFile_data();
    void fullDiskKeepsEarlierFile();
};

// One file is written from all the cases and then opened by each reader in turn. The index in the
// table is also the page number, which is how the order of the pages is checked.
void TestMultiPageTiff::mixedPages()
{
    QTemporaryDir dir;
    struct Case
    {
        const char *name;
        int width, height, bpp, dpi;
        bool red;
        int compression;
    };
    // Some widths leave rows that do not fill whole units: 33 pixels of 1 bit need 5 bytes in a
    // TIFF row but 8 in a BMP row, and 41 pixels of 24 bits are 123 bytes padded to 124. A writer
    // that copied the padding or lost the last bits would skew the page.
    const Case cases[] = {
        {"colour.jpg", 96, 64, 24, 300, true, COMPRESSION_JPEG},
        {"grey.jpg", 50, 40, 8, 0, false, COMPRESSION_JPEG},
        {"mono.bmp", 70, 30, 1, 200, false, COMPRESSION_CCITTFAX4},
        {"mono-inverse.bmp", 33, 20, 1, 0, false, COMPRESSION_CCITTFAX4},
        {"grey.bmp", 60, 40, 8, 150, false, COMPRESSION_LZW},
        {"colour.bmp", 41, 30, 24, 0, true, COMPRESSION_LZW},
    };
    const QString out = dir.filePath("out.tiff");
    MultiPageTiff tiff;
    QVERIFY(tiff.open(local(out)));
    for (const Case &c : cases) {
        const QString file = dir.filePath(c.name);
        const QString n = c.name;
        // The last argument differs only for the inverse page, yet the pixel checks below expect
        // the same ink and paper from both black-and-white pages.
        QVERIFY(n.endsWith(".jpg") ? writeJpeg(file, c.width, c.height, c.red, c.dpi)
                                   : writeBmp(file, c.width, c.height, c.bpp, c.dpi, n.contains("inverse") ? 0 : 1));
        QVERIFY2(tiff.appendPage(local(file)), c.name);
    }
    QVERIFY(tiff.close());
    QCOMPARE(tiff.failure(), MultiPageTiff::NoFailure);

    // As stored.
    TIFF *tif = TIFFOpen(local(out).c_str(), "r");
    QVERIFY(tif);
    QCOMPARE(int(TIFFNumberOfDirectories(tif)), int(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        QVERIFY(TIFFSetDirectory(tif, tdir_t(i)));
        // libtiff stores these tags through untyped pointers as 16-bit values, so the variables
        // must have exactly that width.
        uint16_t compression = 0, bits = 0;
        TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression);
        // The tag may be left out of a 1-bit page, as its default is 1; the defaulted call covers
        // both cases.
        TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
        QCOMPARE(int(compression), c.compression);
        // TIFF counts bits per sample, so a 24-bit page has 8, in three samples.
        QCOMPARE(int(bits), c.bpp == 1 ? 1 : 8);
        if (c.compression == COMPRESSION_JPEG) {
            // The comparison with the page file only works if the whole JPEG lies in one strip.
            QCOMPARE(int(TIFFNumberOfStrips(tif)), 1);
            const QByteArray file = fileBytes(dir.filePath(c.name));
            QByteArray strip(int(TIFFRawStripSize(tif, 0)), '\0');
            // The count of bytes read is compared first, since it is -1 on an error and the buffer
            // would then hold only zeros.
            QCOMPARE(int(TIFFReadRawStrip(tif, 0, strip.data(), strip.size())), file.size());
            QCOMPARE(strip, file);
        }
    }
    TIFFClose(tif);

    // FreeImage reads every page back with its depth.
    FIMULTIBITMAP *multi = FreeImage_OpenMultiBitmap(FIF_TIFF, local(out).c_str(), FALSE, TRUE, TRUE, 0);
    QVERIFY(multi);
    QCOMPARE(FreeImage_GetPageCount(multi), int(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        FIBITMAP *bm = FreeImage_LockPage(multi, int(i));
        QVERIFY(bm);
        const unsigned bpp = FreeImage_GetBPP(bm);
        const unsigned width = FreeImage_GetWidth(bm);
        // The bitmap is valid only while the page is locked, so its values are taken before this.
        // FALSE says that the page was not changed.
        FreeImage_UnlockPage(multi, bm, FALSE);
        // A colour page may come back with 32 bits instead of 24; the other depths must match
        // exactly.
        QVERIFY2(bpp == unsigned(cases[i].bpp) || (cases[i].bpp == 24 && bpp == 32), cases[i].name);
        QCOMPARE(int(width), cases[i].width);
    }
    FreeImage_CloseMultiBitmap(multi, 0);

    // Qt shows the same pixels as the page files.
    QImageReader reader(out);
    QCOMPARE(reader.imageCount(), int(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        QVERIFY(reader.jumpToImage(int(i)));
        const QImage image = reader.read();
        QVERIFY2(!image.isNull(), c.name);
        QCOMPARE(image.size(), QSize(c.width, c.height));
        // The fixtures have ink at the first quarter point and paper at the third, for 96 by 64 at
        // (24, 16) and (72, 48). A page turned upside down or with its colours inverted fails.
        QVERIFY2(isInk(image.pixelColor(c.width / 4, c.height / 4), c.red), c.name);
        QVERIFY2(isPaper(image.pixelColor(3 * c.width / 4, 3 * c.height / 4)), c.name);
    }

    if (!QStandardPaths::findExecutable("tiffinfo").isEmpty()) {
        QProcess info;
        info.start("tiffinfo", {out});
        QVERIFY(info.waitForFinished());
        QCOMPARE(info.exitCode(), 0);
        const QString errors = QString::fromLocal8Bit(info.readAllStandardError());
        // tiffinfo can print warnings and still exit with 0, so its error output must be empty
        // too.
        QVERIFY2(errors.trimmed().isEmpty(), qPrintable(errors));
    }
}

void TestMultiPageTiff::oddJpegs_data()
{
    QTest::addColumn<JpegForm>("form");
    QTest::addColumn<int>("compression");
    QTest::newRow("4:2:2") << jpegForm(3, false, 2, 1) << COMPRESSION_JPEG;
    QTest::newRow("4:4:0") << jpegForm(3, false, 1, 2) << COMPRESSION_JPEG;
    QTest::newRow("4:4:4") << jpegForm(3, false, 1, 1) << COMPRESSION_JPEG;
    // What TIFF readers do not all decode is stored decoded.
    QTest::newRow("progressive") << jpegForm(3, true, 2, 2) << COMPRESSION_LZW;
    QTest::newRow("CMYK") << jpegForm(4, false, 1, 1) << COMPRESSION_LZW;
}

void TestMultiPageTiff::oddJpegs()
{
    QFETCH(JpegForm, form);
    QFETCH(int, compression);
    QTemporaryDir dir;
    const QString page = dir.filePath("page.jpg");
    // Both sides are multiples of 16, so every sampling in the table fills whole blocks.
    const int width = 96, height = 64;
    QVERIFY(writeJpegForm(page, width, height, form));
    const QString out = dir.filePath("out.tiff");
    MultiPageTiff tiff;
    QVERIFY(tiff.open(local(out)));
    QVERIFY(tiff.appendPage(local(page)));
    QVERIFY(tiff.close());

    TIFF *tif = TIFFOpen(local(out).c_str(), "r");
    QVERIFY(tif);
    uint16_t stored = 0, h = 0, v = 0;
    TIFFGetField(tif, TIFFTAG_COMPRESSION, &stored);
    // The plain call returns 1 only if the tag is in the file. The defaulted one would supply 2 by
    // 2 and hide a missing tag.
    const bool subsampling = TIFFGetField(tif, TIFFTAG_YCBCRSUBSAMPLING, &h, &v) == 1;
    TIFFClose(tif);
    QCOMPARE(int(stored), compression);
    if (compression == COMPRESSION_JPEG) {
        QVERIFY(subsampling);
        // 4:2:2 gives (2, 1) and 4:4:0 gives (1, 2), so swapped factors are noticed.
        QCOMPARE(QPoint(h, v), QPoint(form.lumaH, form.lumaV));
    }
    const QImage image(out);
    QCOMPARE(image.size(), QSize(width, height));
    // Red is expected for every form, so the CMYK page must have been converted and not just
    // copied.
    QVERIFY2(isInk(image.pixelColor(width / 4, height / 4), true), qPrintable(image.pixelColor(width / 4, height / 4).name()));
    QVERIFY(isPaper(image.pixelColor(3 * width / 4, 3 * height / 4)));
}

void TestMultiPageTiff::failures()
{
    QTemporaryDir dir;
    const QString page = dir.filePath("page.bmp");
    QVERIFY(writeBmp(page, 20, 20, 24, 0));

    MultiPageTiff unwritable;
    // The folder in this path is a regular file, so creating the target fails whatever rights the
    // user has.
    QVERIFY(!unwritable.open(local(page + "/x.tiff")));
    QCOMPARE(unwritable.failure(), MultiPageTiff::WriteFailed);

    MultiPageTiff tiff;
    QVERIFY(tiff.open(local(dir.filePath("out.tiff"))));
    QVERIFY(tiff.appendPage(local(page)));
    QVERIFY(!tiff.appendPage(local(dir.filePath("missing.jpg"))));
    QCOMPARE(tiff.failure(), MultiPageTiff::PageUnreadable);
    // One good page does not make the document a success: the failed page still makes close report
    // failure.
    QVERIFY(!tiff.close());
}

void TestMultiPageTiff::fullDiskKeepsEarlierFile_data()
{
    QTest::addColumn<bool>("half");
    QTest::newRow("during the pages") << true;
    QTest::newRow("at the end") << false;
}

void TestMultiPageTiff::fullDiskKeepsEarlierFile()
{
    QFETCH(bool, half);
    QTemporaryDir dir;
    // The pages and the reference file go to a subfolder, which keeps them out of the listing of
    // files at the end.
    const QStringList pages = writeNoisyJpegs(dir.filePath("pages"), 3, 300, 200);
    QCOMPARE(pages.size(), 3);
    auto write = [&pages](const QString &out) {
        MultiPageTiff tiff;
        bool ok = tiff.open(local(out));
        for (const QString &page : pages)
            ok = ok && tiff.appendPage(local(page));
        // After a failure no more pages are added, but close comes first here so that it runs in
        // any case.
        return tiff.close() && ok;
    };
    const QString whole = dir.filePath("pages/whole.tiff");
    QVERIFY(write(whole));
    const qint64 size = QFileInfo(whole).size();

    const QString out = dir.filePath("report.tiff");
    QVERIFY(writeFileBytes(out, "yesterday's report"));
    bool written = true;
    {
        // With a whole file of 60000 bytes the limit would be 30000 in the first row, reached
        // while pages are written, and 59996 in the second, reached only by the last bytes. The
        // block keeps the limit to this one write.
        FileSizeLimit limit(rlim_t(half ? size / 2 : size - 4));
        written = write(out);
    }
    QVERIFY(!written);
    QCOMPARE(fileBytes(out), QByteArray("yesterday's report"));
    // Hidden files are listed too, so a partial file left under a dot name would show.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"report.tiff"}));
}

QTEST_MAIN(TestMultiPageTiff)
#include "tst_multipagetiff.moc"
