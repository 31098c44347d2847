// The preview scan of the settings dialog: its checks, a real preview with
// SANE's test backend, the start statuses and the frames it must refuse.
#include "formchild.h"
#include "modalanswerer.h"
#include "preview.h"
#include "previewbox.h"
#include "quickexittestmain.h"
#include "sanesandbox.h"
#include "scanstate.h"
#include "setparam.h"

#include <QComboBox>
#include <QDateTime>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

#include <sane/sane.h>

// A nested struct may read the private members of the class around it, so defining this one here
// gives the tests the stored image itself, at its full size and not as painted.
struct PreviewBox::TestAccess
{
    // The image comes back by value: Qt shares the pixels until one side writes, so a later
    // preview does not change a picture already fetched.
    static QImage image(SetParam &dialog)
    {
        return child<PreviewBox>(&dialog, "widget_preview_box")->m_image;
    }
};

// The same access for the ruler: the stored height can be compared as a number, where a grab would
// only show tick marks.
struct PreView::TestAccess
{
    static float maxHeight(SetParam &dialog) { return child<PreView>(&dialog, "widget_2")->m_maxHeight; }
};

namespace {

// Dark means a grey value below 128. An image without pixels has no rows to walk and counts as not
// dark.
bool hasDark(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                return true;
    return false;
}

// The custom area the preview needs, then the click.
QList<SeenDialog> preview(SetParam &dialog, double width = 200, double height = 200, int paper = 0)
{
    // The paper comes first because choosing a preset fills the area boxes; set later, it would
    // overwrite the width and height wanted here.
    child<QComboBox>(&dialog, "paper_size")->setCurrentIndex(paper);
    // A spin box clamps what it is given to its range. Without the wider range a value such as
    // 297.1 could be cut back before the click, and the size checks would not see it.
    for (const char *name : {"br_x", "br_y"})
        child<QDoubleSpinBox>(&dialog, name)->setRange(0, 356);
    child<QDoubleSpinBox>(&dialog, "br_x")->setValue(width);
    child<QDoubleSpinBox>(&dialog, "br_y")->setValue(height);
    // Tab 2 is selected by hand so that a caller can tell whether the click moved the dialog to
    // another tab.
    child<QTabWidget>(&dialog, "tabWidget")->setCurrentIndex(2);
    // The answerer has to exist before the click: a modal box opened by the click blocks it until
    // somebody answers.
    ModalAnswerer answerer;
    child<QPushButton>(&dialog, "preview")->click();
    // An empty list means that the click raised no message.
    return answerer.seen();
}

// True if either the preview box or the ruler has something dark on it, so a negated call demands
// that both are blank. Grabbing renders the widgets although the dialog is never shown.
bool showsPicture(SetParam &dialog)
{
    return hasDark(child<QWidget>(&dialog, "widget_preview_box")->grab().toImage()) ||
           hasDark(child<QWidget>(&dialog, "widget_2")->grab().toImage());
}

// Wait for the start of a wall-clock second, so that two quick clicks fall
// into the same one.
void waitForFreshSecond()
{
    // Called at 10.3 s, this returns just after 11.0 s and leaves nearly a whole second for the
    // clicks. The short waits keep the event loop running meanwhile.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    while (QDateTime::currentSecsSinceEpoch() == now)
        QTest::qWait(5);
}

} // namespace

class TestPreviewScan : public QObject
{
    Q_OBJECT
private slots:
    // QtTest calls this after each test function and after each data row.
    void cleanup();

    void checks_data();
    void checks();
    void rateLimit();
    void previewWithTestBackend();
    void previewFrameAndRuler();
    void startStatuses_data();
    void startStatuses();
    void handScannerFrameRefused();
    void unusableFrames_data();
    void unusableFrames();

private:
    void start(const QStringList &backends, const QString &scenario, const char *deviceName);
    QScopedPointer<SaneSandbox> m_sandbox;
};

// Brings up the sandbox and libsane once, and a handle whenever there is none. Later calls keep
// the first sandbox whatever they ask for, so test functions with different backends or scenarios
// need a process of their own.
void TestPreviewScan::start(const QStringList &backends, const QString &scenario, const char *deviceName)
{
    if (!m_sandbox) {
        m_sandbox.reset(new SaneSandbox(backends, scenario));
        // The sandbox must stand before this call, because libsane has to find the sandbox's
        // configuration and not the machine's.
        QCOMPARE(int(sane_init(nullptr, nullptr)), int(SANE_STATUS_GOOD));
    }
    // A handle left by the previous data row is used again; a row that ended without one gets a
    // new one.
    if (!device)
        QCOMPARE(int(sane_open(deviceName, &device)), int(SANE_STATUS_GOOD));
}

void TestPreviewScan::cleanup()
{
    // A passing row leaves the handle to the next one. A failed row may have stopped in the middle
    // of a scan, so its handle is closed and cleared, which makes start() open another.
    if (QTest::currentTestFailed() && device) {
        sane_close(device);
        device = nullptr;
    }
}

void TestPreviewScan::checks_data()
{
    QTest::addColumn<int>("paper");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<QString>("message"); // empty: accepted

    const QString max = QStringLiteral("预览扫描范围最大值为210*297（mm），请重新设置");
    const QString zero = QStringLiteral("纸张宽/纸张高不能为0（mm），请重新设置");
    // The size is within the limits, so only the choice of paper can be what is refused.
    QTest::newRow("preset paper") << 3 << 210.0 << 297.0 << QStringLiteral("请先设置扫描范围为“自定义”");
    // Both limits are inclusive: 210 by 297 passes, while 210.5 or 297.1 in one direction is
    // enough to be refused.
    QTest::newRow("largest") << 0 << 210.0 << 297.0 << QString();
    QTest::newRow("too wide") << 0 << 210.5 << 297.0 << max;
    QTest::newRow("too high") << 0 << 210.0 << 297.1 << max;
    QTest::newRow("no width") << 0 << 0.0 << 100.0 << zero;
    QTest::newRow("no height") << 0 << 100.0 << 0.0 << zero;
}

void TestPreviewScan::checks()
{
    QFETCH(int, paper);
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(QString, message);

    // Without a scanner an accepted click has nothing to scan, so a message can only come from the
    // checks on the form.
    device = nullptr;
    SetParam dialog;
    const auto seen = preview(dialog, width, height, paper);
    if (message.isEmpty()) {
        QVERIFY(seen.isEmpty());
        QCOMPARE(child<QTabWidget>(&dialog, "tabWidget")->currentIndex(), 2);
        return;
    }
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen.at(0).title, QStringLiteral("提示"));
    QCOMPARE(seen.at(0).text, message);
    QCOMPARE(seen.at(0).className, QStringLiteral("QMessageBox"));
    // A refusal also takes the user from tab 2 to tab 1.
    QCOMPARE(child<QTabWidget>(&dialog, "tabWidget")->currentIndex(), 1);
}

// The limit goes by the second: a second click within the same one is refused, and once the next
// second has begun a click is accepted again.
void TestPreviewScan::rateLimit()
{
    device = nullptr;
    SetParam dialog;
    waitForFreshSecond();
    QVERIFY(preview(dialog).isEmpty());
    const auto seen = preview(dialog);
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen.at(0).text, QStringLiteral("请勿频繁点击"));
    // Unlike the refusals in checks(), this one leaves the tab alone.
    QCOMPARE(child<QTabWidget>(&dialog, "tabWidget")->currentIndex(), 2);
    waitForFreshSecond();
    QVERIFY(preview(dialog).isEmpty());
}

void TestPreviewScan::previewWithTestBackend()
{
    start({"test"}, QString(), "test:0");
    SetParam dialog;
    dialog.opendevice(QByteArray("test:0"), QStringLiteral("frontend-tester"));
    // Blank beforehand, so what is dark later was drawn by the preview.
    QVERIFY(!showsPicture(dialog));
    QVERIFY(preview(dialog).isEmpty());
    // The preview's own options stay on the device: colour at 200 dpi.
    SANE_Parameters params{};
    QCOMPARE(int(sane_get_parameters(device, &params)), int(SANE_STATUS_GOOD));
    QCOMPARE(int(params.format), int(SANE_FRAME_RGB));
    // 200 mm at 200 dpi are 200 / 25.4 * 200 = 1574.8, so 1575 pixels; one pixel either way is
    // left to the backend's rounding.
    QVERIFY(qAbs(params.pixels_per_line - qRound(200 / 25.4 * 200)) <= 1);
    // The whole frame is shown, and the ruler is as high as it.
    const QImage shown = PreviewBox::TestAccess::image(dialog);
    QCOMPARE(shown.size(), QSize(params.pixels_per_line, params.lines));
    // Lines become millimetres at 200 dpi: 1575 lines would give 1575 * 25.4 / 200, about 200 mm.
    QCOMPARE(PreView::TestAccess::maxHeight(dialog), float(params.lines * 25.4 / 200));
    QVERIFY(hasDark(child<QWidget>(&dialog, "widget_2")->grab().toImage()));
}

void TestPreviewScan::previewFrameAndRuler()
{
    // A small frame whose lines carry 5 bytes of padding after the pixels.
    start({"fakescan"}, "frame ppl=40 lines=30 bpl=125\n", "fakescan:docscan");
    SetParam dialog;
    QVERIFY(preview(dialog).isEmpty());
    // Images compare equal only in the same format, so the stored one is brought to the format of
    // the expected one built below.
    const QImage shown = PreviewBox::TestAccess::image(dialog).convertToFormat(QImage::Format_RGB32);
    // 30 lines at 200 dpi are 30 * 25.4 / 200 = 3.81 mm.
    QCOMPARE(PreView::TestAccess::maxHeight(dialog), float(30 * 25.4 / 200));

    // The same page read again by hand and converted pixel by pixel.
    sane_close(device);
    QCOMPARE(int(sane_open("fakescan:docscan", &device)), int(SANE_STATUS_GOOD));
    // The same seven options, values and order that startStatuses() finds in the log of a preview,
    // so both scans ask for the same page.
    for (const auto &option : {std::pair{"mode", "Color"}, {"paper-size", "user_define"}, {"tl-x", "0"},
                               {"br-x", "356"}, {"tl-y", "0"}, {"br-y", "356"}, {"resolution", "200"}})
        dialog.setDriverParam(option.first, option.second);
    QCOMPARE(int(sane_start(device)), int(SANE_STATUS_GOOD));
    QByteArray bytes(125 * 30, '\0');
    int filled = 0;
    SANE_Int got = 0;
    // One read may return fewer bytes than asked for, so each continues where the last one ended.
    // The loop stops at a full buffer or at the first status other than good.
    while (filled < bytes.size()
           && sane_read(device, reinterpret_cast<SANE_Byte *>(bytes.data()) + filled, bytes.size() - filled, &got)
               == SANE_STATUS_GOOD)
        filled += got;
    sane_cancel(device);
    QCOMPARE(filled, bytes.size());
    QImage expected(40, 30, QImage::Format_RGB32);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            // Rows are 125 bytes apart, not 3 * 40 = 120: pixel 2 of row 1 starts at byte 125 + 6
            // = 131. Stepping by 120 would shear the picture.
            const auto *p = reinterpret_cast<const uchar *>(bytes.constData()) + y * 125 + 3 * x;
            expected.setPixel(x, y, qRgb(p[0], p[1], p[2]));
        }
    QCOMPARE(shown, expected);
    // Not a blank page: the comparison sees the picture.
    QVERIFY(hasDark(expected));
}

// The row names double as the status names expected in the log, so they must be spelled as in the
// scenario.
void TestPreviewScan::startStatuses_data()
{
    QTest::addColumn<QString>("message"); // empty: none
    QTest::addColumn<bool>("cancelled");

    // In the order of the scenario's rules, each used once. The area boxes
    // reach 356 mm here, and the preview asks for their maxima.
    QTest::newRow("UNSUPPORTED") << "操作不支持" << false;
    QTest::newRow("CANCELLED") << "操作被取消" << false;
    QTest::newRow("DEVICE_BUSY") << "设备忙,稍后再试" << true;
    QTest::newRow("INVAL") << "数据是无效的" << false;
    QTest::newRow("EOF") << "没有可用数据" << true;
    QTest::newRow("JAMMED") << "自动进稿器卡纸" << true;
    QTest::newRow("NO_DOCS") << "自动进稿器无纸" << true;
    QTest::newRow("COVER_OPEN") << "扫描仪盖打开" << true;
    QTest::newRow("IO_ERROR") << "设备已拔出，请重新插入" << false;
    QTest::newRow("NO_MEM") << "内存出错" << true;
    QTest::newRow("ACCESS_DENIED") << "访问资源一直不存在" << true;
    // The last two statuses have no text: the preview ends without a message, and still without a
    // picture.
    QTest::newRow("100") << "" << false;
    QTest::newRow("42") << "" << false;
}

void TestPreviewScan::startStatuses()
{
    QFETCH(QString, message);
    QFETCH(bool, cancelled);

    QString scenario;
    // Only the first row's scenario takes effect, as start() keeps the sandbox. The rows therefore
    // have to run together, and this list must stay in their order.
    for (const char *status : {"UNSUPPORTED", "CANCELLED", "DEVICE_BUSY", "INVAL", "EOF", "JAMMED", "NO_DOCS",
                               "COVER_OPEN", "IO_ERROR", "NO_MEM", "ACCESS_DENIED", "100", "42"})
        scenario += QStringLiteral("start_status 1 %1 1\n").arg(QLatin1String(status));
    start({"fakescan"}, scenario, "fakescan:docscan");

    SetParam dialog;
    // Counted after the device was opened, so that only the calls of the preview are compared.
    const int before = m_sandbox->calls().size();
    const auto seen = preview(dialog);
    const QStringList calls = m_sandbox->calls().mid(before);
    QCOMPARE(calls.first(), QStringLiteral("set mode Color"));
    QCOMPARE(calls.mid(0, 7), QStringList({"set mode Color", "set paper-size user_define", "set tl-x 0",
                                           "set br-x 356", "set tl-y 0", "set br-y 356", "set resolution 200"}));
    // The start follows directly on the seven options. Its status must be that of this row, which
    // also proves that rows and rules have not drifted apart.
    QCOMPARE(calls.at(7), "start " + QString::fromLatin1(QTest::currentDataTag()));
    QCOMPARE(calls.contains(QStringLiteral("cancel")), cancelled);
    if (message.isEmpty()) {
        QVERIFY(seen.isEmpty());
    } else {
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen.at(0).title, QStringLiteral("提示"));
        QCOMPARE(seen.at(0).text, message);
    }
    QVERIFY(!showsPicture(dialog));
}

void TestPreviewScan::handScannerFrameRefused()
{
    // Lines unknown until the scan ends: nothing to size a picture by.
    start({"test"}, QString(), "test:0");
    SetParam dialog;
    dialog.opendevice(QByteArray("test:0"), QStringLiteral("frontend-tester"));
    dialog.setDriverParam("hand-scanner", "1");
    SANE_Parameters params{};
    sane_get_parameters(device, &params);
    // Makes sure that the backend really reports an unknown length, without which the refusal
    // below would prove nothing.
    QCOMPARE(params.lines, -1);
    QVERIFY(preview(dialog).isEmpty());
    QVERIFY(!showsPicture(dialog));
}

void TestPreviewScan::unusableFrames_data()
{
    QTest::addColumn<QString>("frame");
    // Grey although the preview asked for colour.
    QTest::newRow("grey") << "format=GRAY";
}

void TestPreviewScan::unusableFrames()
{
    QFETCH(QString, frame);
    start({"fakescan"}, "frame " + frame + "\n", "fakescan:docscan");
    SetParam dialog;
    const int before = m_sandbox->calls().size();
    QVERIFY(preview(dialog).isEmpty());
    const QStringList calls = m_sandbox->calls().mid(before);
    // The start succeeded, so the refused frame still has to be cancelled to end the scan; the
    // cancel comes right after the parameters.
    QCOMPARE(calls.mid(calls.size() - 3), QStringList({"start GOOD", "parameters", "cancel"}));
    QVERIFY(!showsPicture(dialog));
}

VXSCAN_QUICK_EXIT_TEST_MAIN(TestPreviewScan)
#include "tst_previewscan.moc"
