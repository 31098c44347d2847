// The preview scan: the conversion of the scanner's packed RGB lines, the
// frames the preview refuses, the status messages, and the preview button
// against the fake backend.

#include "modalanswerer.h"
#include "previewboxui.h"
#include "previewframe.h"
#include "fakedevicefixture.h"

#include <QComboBox>
#include <QImage>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Option lines of a small device; a `frame` line may follow.
const char kDevice[] = R"(device dev | Pellion | PS-286 | sheetfed scanner
option source     | Source     | STRING | NONE | 32 |  | list:Flatbed,ADF Front | ADF Front
option mode       | Mode       | STRING | NONE | 32 |  | list:Gray,Color        | Gray
option resolution | Resolution | INT    | DPI  | 4  |  | range:72,600,1         | 200
option tl-x       | Left       | FIXED  | MM   | 4  |  | range:0,50.8,0         | 0
option tl-y       | Top        | FIXED  | MM   | 4  |  | range:0,50.8,0         | 0
option br-x       | Width      | FIXED  | MM   | 4  |  | range:0,50.8,0         | 50.8
option br-y       | Height     | FIXED  | MM   | 4  |  | range:0,25.4,0         | 25.4
)";

// Fills a packed image with bytes that differ between channels and neighbouring pixels, so a
// swapped channel or a shifted pixel shows up. Pixel 0 is 0, 1, 5 and pixel 1 is 7, 14, 5; larger
// values wrap to a byte. The buffer may start uninitialized because the loop writes all of it.
QByteArray sourcePattern(int width, int height)
{
    QByteArray src(width * height * 3, Qt::Uninitialized);
    for (int i = 0; i < width * height; ++i) {
        src[i * 3] = char(i * 7);
        src[i * 3 + 1] = char(i * 13 + 1);
        src[i * 3 + 2] = char(i / 3 + 5);
    }
    return src;
}

// Keeps the option writes in the order they were made, so a test can compare the sequence and not
// just the set of options.
QStringList sets(const QStringList &calls)
{
    QStringList out;
    for (const QString &c : calls)
        if (c.startsWith(QLatin1String("set ")))
            out << c;
    return out;
}

} // namespace

// All tests share one fixture, and those that scan bind it anew to their own scenario. newCalls()
// hands out what was logged since it was last asked, so a test calls it once to drop the calls
// made by binding and again after the action.
class TestSettingUiPreview : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void convertsEveryPixel_data();
    void convertsEveryPixel();
    void convertRefusesNoPixels();
    void frameSize_data();
    void frameSize();
    void errorTexts_data();
    void errorTexts();

    void previewOptions_data();
    void previewOptions();
    void showsTheFrame();
    void refusesFramesItCannotShow_data();
    void refusesFramesItCannotShow();
    void startFailureShowsTheStatus();
    void scanErrorIgnoresOtherStatuses();

private:
    QImage shownPreview();
    void clickPreview();

    FakeDeviceFixture *m_scanner = nullptr;
};

void TestSettingUiPreview::initTestCase()
{
    m_scanner = new FakeDeviceFixture;
}

void TestSettingUiPreview::cleanupTestCase()
{
    delete m_scanner;
}

// Takes the box as it is painted, so two grabs compare what a user would see. The tests use it
// before and after a scan to tell whether the picture changed.
QImage TestSettingUiPreview::shownPreview()
{
    return m_scanner->widget<PreviewBoxUI>("preview_box")->grab().toImage();
}

// Goes to tab 5 first, the one with the preview button. A failing QVERIFY returns from this helper
// only; the calling test carries on, but is marked as failed.
void TestSettingUiPreview::clickPreview()
{
    m_scanner->widget<QTabWidget>("tabWidget")->setCurrentIndex(5);
    QPushButton *preview = m_scanner->widget<QPushButton>("preview");
    QVERIFY(!preview->isHidden());
    preview->click();
}

void TestSettingUiPreview::convertsEveryPixel_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("A4 at 75 dpi") << 620 << 877;
    QTest::newRow("one line") << 5 << 1;
    QTest::newRow("one pixel") << 1 << 1;
}

// Converts a pattern and compares each pixel twice: as the colour Qt reads from the buffer, and as
// the raw fourth byte, which pixel() would not reveal because it reports RGB32 as opaque.
void TestSettingUiPreview::convertsEveryPixel()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QByteArray src = sourcePattern(width, height);
    char *converted = RGB24TO32(reinterpret_cast<unsigned char *>(src.data()), width, height);
    QVERIFY(converted);
    // QImage only wraps the buffer here without copying it, so the memory must not be freed before
    // the last pixel() call.
    const QImage image(reinterpret_cast<const uchar *>(converted), width, height, QImage::Format_RGB32);
    for (int r = 0; r < height; ++r) {
        for (int c = 0; c < width; ++c) {
            const uchar *s = reinterpret_cast<const uchar *>(src.constData()) + (r * width + c) * 3;
            const uchar *d = reinterpret_cast<const uchar *>(converted) + (r * width + c) * 4;
            if (image.pixel(c, r) != qRgb(s[0], s[1], s[2]) || d[3] != 0) {
                // QFAIL returns from the function, so the buffer has to be freed first. It belongs
                // to the caller and is released with free(), not delete[].
                std::free(converted);
                QFAIL(qPrintable(QStringLiteral("pixel %1,%2").arg(c).arg(r)));
            }
        }
    }
    // The example of the byte order: red 10, green 20, blue 30.
    unsigned char rgb[3] = {10, 20, 30};
    char *one = RGB24TO32(rgb, 1, 1);
    QVERIFY(one);
    // In memory the order is blue, green, red, zero: 30, 20, 10 are 1e, 14, 0a. The length of 4 is
    // given because the last byte is a NUL.
    QCOMPARE(QByteArray(one, 4), QByteArray("\x1e\x14\x0a\x00", 4));
    std::free(one);
    std::free(converted);
}

// Zero or negative sizes and a missing source give null, so there is nothing to free.
void TestSettingUiPreview::convertRefusesNoPixels()
{
    unsigned char rgb[3] = {1, 2, 3};
    QVERIFY(!RGB24TO32(rgb, 0, 1));
    QVERIFY(!RGB24TO32(rgb, 1, -1));
    QVERIFY(!RGB24TO32(nullptr, 1, 1));
}

// An expected size of 0 means the frame is refused. Most refused rows differ from the good
// "packed" row in one respect, so each rule is tested by itself.
void TestSettingUiPreview::frameSize_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("depth");
    QTest::addColumn<int>("pixels");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<int>("lines");
    QTest::addColumn<qint64>("expected");

    QTest::newRow("packed") << int(SANE_FRAME_RGB) << 8 << 620 << 1860 << 877 << qint64(1860 * 877);
    // Four bytes more per line than 620 * 3 = 1860 are allowed, and the size counts them: 1864 * 2
    // = 3728.
    QTest::newRow("padded lines") << int(SANE_FRAME_RGB) << 8 << 620 << 1864 << 2 << qint64(1864 * 2);
    // SANE reports -1 lines when the length is not known in advance.
    QTest::newRow("unknown length") << int(SANE_FRAME_RGB) << 8 << 620 << 1860 << -1 << qint64(0);
    QTest::newRow("no lines") << int(SANE_FRAME_RGB) << 8 << 620 << 1860 << 0 << qint64(0);
    QTest::newRow("no pixels") << int(SANE_FRAME_RGB) << 8 << 0 << 0 << 10 << qint64(0);
    // One byte less than three per pixel is already too short.
    QTest::newRow("short lines") << int(SANE_FRAME_RGB) << 8 << 620 << 1859 << 877 << qint64(0);
    // 3720 is the right line length for 620 pixels of three 16-bit samples, so only the depth can
    // be the reason for refusal.
    QTest::newRow("16 bit") << int(SANE_FRAME_RGB) << 16 << 620 << 3720 << 877 << qint64(0);
    QTest::newRow("grey") << int(SANE_FRAME_GRAY) << 8 << 620 << 1860 << 877 << qint64(0);
    QTest::newRow("one colour plane") << int(SANE_FRAME_RED) << 8 << 620 << 1860 << 877 << qint64(0);
    QTest::newRow("unknown format") << 42 << 8 << 620 << 1860 << 877 << qint64(0);
    // Products past 32 bits must not wrap into a small buffer.
    QTest::newRow("huge") << int(SANE_FRAME_RGB) << 8 << 0x10000 << 0x30000 << 0x10001 << qint64(0);
    // Three bytes for each of 0x40000000 pixels make 0xC0000000, which is negative as a signed
    // 32-bit number. Compared that way, the line would seem long enough.
    QTest::newRow("line bytes overflow") << int(SANE_FRAME_RGB) << 8 << 0x40000000 << 0x7fffffff << 1 << qint64(0);
}

void TestSettingUiPreview::frameSize()
{
    QFETCH(int, format);
    QFETCH(int, depth);
    QFETCH(int, pixels);
    QFETCH(int, bytes);
    QFETCH(int, lines);
    QFETCH(qint64, expected);
    SANE_Parameters p;
    // Copies the bytes because 42 is not a value of the SANE_Frame enumeration; int and the
    // enumeration must have the same size.
    std::memcpy(&p.format, &format, sizeof format);
    p.last_frame = SANE_TRUE;
    p.bytes_per_line = bytes;
    p.pixels_per_line = pixels;
    p.lines = lines;
    p.depth = depth;
    QCOMPARE(pellion::previewFrameSize(p), expected);
}

// Four statuses, 1, 2, 5 and 10, share the general text. GOOD and the unknown 12 give an empty
// one, and for these two scan_error() opens no box, as the last test checks.
void TestSettingUiPreview::errorTexts_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("text");
    const QString state = QStringLiteral("扫描仪状态错误");
    QTest::newRow("GOOD") << 0 << QString();
    QTest::newRow("UNSUPPORTED") << 1 << state;
    QTest::newRow("CANCELLED") << 2 << state;
    QTest::newRow("DEVICE_BUSY") << 3 << QStringLiteral("扫描仪忙，请稍后再试");
    QTest::newRow("INVAL") << 4 << QStringLiteral("数据无效，没有打开的设备");
    QTest::newRow("EOF") << 5 << state;
    QTest::newRow("JAMMED") << 6 << QStringLiteral("文档进纸器被卡住");
    QTest::newRow("NO_DOCS") << 7 << QStringLiteral("没有纸张");
    QTest::newRow("COVER_OPEN") << 8 << QStringLiteral("扫描仪的盖子被打开");
    QTest::newRow("IO_ERROR") << 9 << QStringLiteral("扫描仪输入输出错误，可能扫描仪已断开");
    QTest::newRow("NO_MEM") << 10 << state;
    QTest::newRow("ACCESS_DENIED") << 11 << QStringLiteral("对资源的访问已被拒绝");
    QTest::newRow("12") << 12 << QString();
}

void TestSettingUiPreview::errorTexts()
{
    QFETCH(int, status);
    QFETCH(QString, text);
    QCOMPARE(pellion::scanErrorText(status), text);
}

// The expected lists hold the complete writes in order, so an added, dropped or moved option fails
// the test. The order is source, head, height, left and top, then the tail.
void TestSettingUiPreview::previewOptions_data()
{
    QTest::addColumn<QByteArray>("scenario");
    QTest::addColumn<int>("sourceRow");
    QTest::addColumn<QStringList>("expected");

    QFile demo(QStringLiteral(PELLION_SCENARIO));
    QVERIFY(demo.open(QIODevice::ReadOnly));
    const QByteArray pellion = demo.readAll();
    // Every option of the preview that the demo scanner has, in order.
    const QStringList tail = {
        "set ultrasonic Disable", "set additional-length-detection Disable", "set rotate None",
        "set eject-paper-opposite-side 0", "set blank-page-removal 0", "set punch-hole-removal 0", "set invert 0",
        "set split-image None", "set background-processing None", "set cachemode None", "set cachemode-value 1",
        "set cachemode-use-default 0", "set auto-scan-source-setting ADF Front"};
    const QStringList head = {"set mode Color",          "set multistream-list No Multi-Stream",
                              "set resolution 75",       "set brightness 0",
                              "set contrast 0",          "set autocropdeskew 0",
                              "set long-paper-scan 0",   "set center-alignment 0",
                              "set color-register 0",    "set br-x 215.9"};
    const QStringList area = {"set tl-x 0", "set tl-y 0"};

    // With the automatic choice the height is the flatbed's whole length.
    QTest::newRow("automatic choice") << pellion << 2
                                      << QStringList{"set source Automatic"} + head + QStringList{"set br-y 297"}
                                             + area + tail;
    QTest::newRow("feeder row") << pellion << 0
                                << QStringList{"set source ADF Front"} + head + QStringList{"set br-y 297"} + area
                                       + tail;
    // This small device has two sources, and no source is written for it although row 1 is chosen.
    // Options it lacks are left out, and the area is its full 50.8 x 25.4 mm, the upper ends of
    // its ranges.
    QTest::newRow("two sources: none sent")
        << QByteArray(kDevice) << 1
        << QStringList{"set mode Color", "set resolution 75", "set br-x 50.8", "set br-y 25.4", "set tl-x 0",
                       "set tl-y 0"};
}

void TestSettingUiPreview::previewOptions()
{
    QFETCH(QByteArray, scenario);
    QFETCH(int, sourceRow);
    QFETCH(QStringList, expected);

    QCOMPARE(m_scanner->bind(scenario), 1);
    // Chosen before the log is emptied, so that writes caused by the choice itself do not count as
    // the preview's.
    m_scanner->widget<QComboBox>("source")->setCurrentIndex(sourceRow);
    m_scanner->newCalls();
    clickPreview();
    const QStringList calls = m_scanner->newCalls();
    QCOMPARE(sets(calls), expected);
    QVERIFY(calls.contains(QStringLiteral("start GOOD")));
    // SANE wants sane_cancel() at the end of a scan, also after a good one.
    QCOMPARE(calls.last(), QStringLiteral("cancel"));
}

// The calls end in the same way as for a refused frame, so only the changed picture proves that
// the frame was shown.
void TestSettingUiPreview::showsTheFrame()
{
    QCOMPARE(m_scanner->bind(kDevice), 1);
    const QImage empty = shownPreview();
    m_scanner->newCalls();
    clickPreview();
    const QStringList calls = m_scanner->newCalls();
    QCOMPARE(calls.mid(calls.size() - 3), (QStringList{"start GOOD", "parameters", "cancel"}));
    QVERIFY(shownPreview() != empty);
}

// Each row adds a frame line to the small device, which makes the scan start well and then deliver
// something the preview cannot paint.
void TestSettingUiPreview::refusesFramesItCannotShow_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::newRow("unknown length") << QByteArray("frame lines=-1");
    QTest::newRow("no lines") << QByteArray("frame lines=0");
    QTest::newRow("short lines") << QByteArray("frame bpl=100");
    QTest::newRow("16 bit") << QByteArray("frame depth=16 bpl=960");
    QTest::newRow("grey") << QByteArray("frame format=GRAY bpl=160");
}

void TestSettingUiPreview::refusesFramesItCannotShow()
{
    QFETCH(QByteArray, frame);
    QCOMPARE(m_scanner->bind(QByteArray(kDevice) + frame + '\n'), 1);
    const QImage before = shownPreview();
    m_scanner->newCalls();
    clickPreview();
    const QStringList calls = m_scanner->newCalls();
    QCOMPARE(calls.mid(calls.size() - 3), (QStringList{"start GOOD", "parameters", "cancel"}));
    // A refused frame leaves the earlier picture in place and does not clear the box.
    QCOMPARE(shownPreview(), before);
}

// When the start fails, the status text appears in a single box, the parameters are not asked for,
// the scan is still cancelled, and the picture stays.
void TestSettingUiPreview::startFailureShowsTheStatus()
{
    QCOMPARE(m_scanner->bind(QByteArray(kDevice) + "start_status 1 NO_DOCS\n"), 1);
    const QImage before = shownPreview();
    ModalAnswerer answerer;
    // Queued before the click, because the box opens during it and would otherwise wait for an
    // answer.
    answerer.press();
    m_scanner->newCalls();
    clickPreview();
    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(answerer.seen().first().title, QStringLiteral("提示"));
    QCOMPARE(answerer.seen().first().text, QStringLiteral("没有纸张"));
    const QStringList calls = m_scanner->newCalls();
    QCOMPARE(calls.mid(calls.size() - 2), (QStringList{"start NO_DOCS", "cancel"}));
    QCOMPARE(shownPreview(), before);
}

void TestSettingUiPreview::scanErrorIgnoresOtherStatuses()
{
    QCOMPARE(m_scanner->bind(kDevice), 1);
    ModalAnswerer answerer;
    m_scanner->newCalls();
    m_scanner->dialog->scan_error(SANE_STATUS_GOOD);
    m_scanner->dialog->scan_error(SANE_Status(12));
    // Runs the event loop for a moment, so that a box opened with a delay would be noticed as
    // well.
    QTest::qWait(50);
    QVERIFY(answerer.seen().isEmpty());
    QVERIFY(m_scanner->newCalls().isEmpty());
}

QTEST_MAIN(TestSettingUiPreview)
#include "tst_settinguipreview.moc"
