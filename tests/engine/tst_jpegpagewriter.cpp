// Our own JPEG path must write exactly the bytes FreeImage writes for the
// same pixels, quality and resolution: page files stay what they were.
#include "jpegpagewriter.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <FreeImage.h>

// Encodes one synthetic picture twice, through FreeImage_Save() and through
// JpegPageWriter::write(), and requires identical files. One lambda supplies the pixels for both
// sides, and the loop that fills the FreeImage bitmap absorbs the differences in row and channel
// order. The data rows vary the component count, quality flag and resolution.
class TestJpegPageWriter : public QObject
{
    Q_OBJECT
private slots:
    void sameBytesAsFreeImage_data();
    void sameBytesAsFreeImage();
};

void TestJpegPageWriter::sameBytesAsFreeImage_data()
{
    QTest::addColumn<int>("components");
    QTest::addColumn<int>("flags");
    QTest::addColumn<unsigned>("dpm");
    // Resolutions are in dots per metre with the fraction cut: 300 / 0.0254 = 11811.02 gives
    // 11811, and 75 / 0.0254 = 2952.76 gives 2952.
    QTest::newRow("colour, good, 300 dpi") << 3 << int(JPEG_QUALITYGOOD) << 11811u;
    QTest::newRow("colour, superb, 600 dpi") << 3 << int(JPEG_QUALITYSUPERB) << 23622u;
    QTest::newRow("colour, bad, 100 dpi") << 3 << int(JPEG_QUALITYBAD) << 3937u;
    QTest::newRow("grey, normal, 200 dpi") << 1 << int(JPEG_QUALITYNORMAL) << 7874u;
    QTest::newRow("grey, average, 75 dpi") << 1 << int(JPEG_QUALITYAVERAGE) << 2952u;
}

void TestJpegPageWriter::sameBytesAsFreeImage()
{
    QFETCH(int, components);
    QFETCH(int, flags);
    QFETCH(unsigned, dpm);
    // Neither side is a multiple of 8 (97 = 12 * 8 + 1, 61 = 7 * 8 + 5), so both encoders must
    // also fill the partial edge blocks alike.
    const int width = 97, height = 61;
    auto pixel = [](int x, int y, int c) { return static_cast<unsigned char>((x * 7 + y * 13 + c * 50) % 256); };

    FIBITMAP *dib = FreeImage_Allocate(width, height, components * 8);
    QVERIFY(dib);
    if (components == 1) {
        // An 8-bit bitmap stores palette indexes; this ramp makes index i mean grey i.
        RGBQUAD *pal = FreeImage_GetPalette(dib);
        for (int i = 0; i < 256; ++i)
            pal[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
    }
    for (int y = 0; y < height; ++y) {
        BYTE *row = FreeImage_GetScanLine(dib, height - 1 - y);
        for (int x = 0; x < width; ++x) {
            if (components == 1) {
                row[x] = pixel(x, y, 0);
            } else {
                // FreeImage's channel order depends on the platform, hence the FI_RGBA constants;
                // the writer's callback below delivers plain red, green, blue.
                row[3 * x + FI_RGBA_RED] = pixel(x, y, 0);
                row[3 * x + FI_RGBA_GREEN] = pixel(x, y, 1);
                row[3 * x + FI_RGBA_BLUE] = pixel(x, y, 2);
            }
        }
    }
    // The resolution is stored in the JPEG header, so it takes part in the byte comparison.
    FreeImage_SetDotsPerMeterX(dib, dpm);
    FreeImage_SetDotsPerMeterY(dib, dpm);
    QTemporaryDir dir;
    const QString theirs = dir.filePath("freeimage.jpg");
    const QString ours = dir.filePath("ours.jpg");
    QVERIFY(FreeImage_Save(FIF_JPEG, dib, QFile::encodeName(theirs).constData(), flags));
    FreeImage_Unload(dib);

    const int quality = JpegPageWriter::qualityOfFlags(flags);
    QVERIFY(quality > 0);
    // Rows are requested by y from the top, and the callback returns the buffer it has filled.
    QVERIFY(JpegPageWriter::write(ours, width, height, components, dpm, dpm, quality, [&](int y, unsigned char *row) {
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < components; ++c)
                row[x * components + c] = pixel(x, y, c);
        return row;
    }));

    QFile a(theirs), b(ours);
    QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    QCOMPARE(b.readAll(), a.readAll());
}

QTEST_MAIN(TestJpegPageWriter)
#include "tst_jpegpagewriter.moc"
