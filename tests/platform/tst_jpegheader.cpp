// The JPEG facts the writers embed by: size, components, frame kind,
// sampling, density and Adobe marker, read without decoding; a file libjpeg
// could not decode has no header.
#include "jpegheader.h"
#include "testpages.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace PageFixtures;

// The tests get their rows from the matching _data slot, and QFETCH takes the values by column
// name. Each row starts from a JPEG written into a temporary folder of its own.
class TestJpegHeader : public QObject
{
    Q_OBJECT
private slots:
    void forms_data();
    void forms();
    void damaged_data();
    void damaged();
};

void TestJpegHeader::forms_data()
{
    QTest::addColumn<JpegForm>("form");
    // The arguments are components, progressive, horizontal and vertical luma sampling, and dpi.
    QTest::newRow("colour 4:2:0") << jpegForm(3, false, 2, 2, 300);
    QTest::newRow("colour 4:2:2") << jpegForm(3, false, 2, 1, 200);
    QTest::newRow("colour 4:4:0") << jpegForm(3, false, 1, 2, 150);
    QTest::newRow("progressive 4:4:4") << jpegForm(3, true, 1, 1, 300);
    QTest::newRow("grey without resolution") << jpegForm(1, false, 1, 1, 0);
    QTest::newRow("CMYK") << jpegForm(4, false, 1, 1, 0);
}

void TestJpegHeader::forms()
{
    QFETCH(JpegForm, form);
    const int components = form.components;
    QTemporaryDir dir;
    const QString file = dir.filePath("page.jpg");
    // Neither side is a multiple of 8, so a size rounded up to whole blocks would show: 4:2:0 has
    // 16-pixel units, which would give 48 by 32.
    QVERIFY(writeJpegForm(file, 37, 21, form));

    JpegHeader h;
    QVERIFY(h.read(QFile::encodeName(file).toStdString()));
    QCOMPARE(h.width, 37);
    QCOMPARE(h.height, 21);
    QCOMPARE(h.components, components);
    QCOMPARE(h.precision, 8);
    QCOMPARE(h.progressive, form.progressive);
    QCOMPARE(h.arithmetic, false);
    QCOMPARE(h.lumaH, form.lumaH);
    QCOMPARE(h.lumaV, form.lumaV);
    if (components > 1) {
        QCOMPARE(h.chromaH, 1);
        QCOMPARE(h.chromaV, 1);
        QVERIFY(h.chromaUniform);
    }
    QCOMPARE(h.adobe, components == 4);
    // -1 stands for no Adobe marker, which keeps it apart from a marker whose transform is 0.
    QCOMPARE(h.adobeTransform, components == 4 ? 0 : -1);
    QCOMPARE(h.isYCbCr(), components == 3);
    // A form with 0 dpi must read back as 0, not as some default.
    QCOMPARE(h.dpiX, double(form.dpi));
    QCOMPARE(h.dpiY, double(form.dpi));
}

void TestJpegHeader::damaged_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("cut after the frame header") << "cut";
    QTest::newRow("not a picture") << "text";
    QTest::newRow("empty") << "empty";
    QTest::newRow("missing") << "missing";
}

void TestJpegHeader::damaged()
{
    QFETCH(QString, damage);
    QTemporaryDir dir;
    const QString file = dir.filePath("page.jpg");
    QVERIFY(writeJpegForm(file, 40, 30, JpegForm()));
    QByteArray bytes = fileBytes(file);
    if (damage == "cut") {
        // The frame is there, the scan that a decoder needs is not.
        const int frame = bytes.indexOf("\xFF\xC0");
        // Without the marker indexOf gives -1, and the length would be read from the wrong place.
        QVERIFY(frame > 0);
        // The length is big-endian and counts its own two bytes but not the marker. With three
        // components it is 8 + 3 * 3 = 17, so the cut falls at frame + 19.
        const int length = (uchar(bytes.at(frame + 2)) << 8) | uchar(bytes.at(frame + 3));
        bytes.truncate(frame + 2 + length);
    } else if (damage == "text") {
        bytes = "not a picture";
    } else if (damage == "empty") {
        bytes.clear();
    }
    // For "missing" the file is simply not written again.
    QFile::remove(file);
    if (damage != "missing")
        QVERIFY(writeFileBytes(file, bytes));
    JpegHeader h;
    QVERIFY(!h.read(QFile::encodeName(file).toStdString()));
}

QTEST_MAIN(TestJpegHeader)
#include "tst_jpegheader.moc"
