// The adjustment dialog and the manual deskew window, driven through their
// widgets on small page files in a private HOME.
#include "advanceimageprocessing.h"
#include "scanstate.h"
#include "formchild.h"
#include "imageadjust.h"
#include "imagemagick.h"
#include "modalanswerer.h"
#include "pagelike.h"
#include "tessaroglobals.h"
#include "waitingdialog.h"

#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <atomic>
#include <new>

namespace {

QString writePage(const QString &path, const cv::Mat &page)
{
    cv::imwrite(QFile::encodeName(path).toStdString(), page);
    return path;
}

// A missing file and a file that is no picture, in dir.
QStringList unreadablePages(const QTemporaryDir &dir, const QString &suffix)
{
    QFile junk(dir.filePath("junk." + suffix));
    if (junk.open(QIODevice::WriteOnly))
        junk.write("not a picture");
    return {dir.filePath("missing." + suffix), junk.fileName()};
}

// Title and text of every box the answerer met.
QStringList boxesSeen(const ModalAnswerer &answerer)
{
    QStringList boxes;
    for (const SeenDialog &seen : answerer.seen())
        boxes << seen.title + ": " + seen.text;
    return boxes;
}

cv::Mat readPage(const QString &path)
{
    return cv::imread(QFile::encodeName(path).toStdString(), cv::IMREAD_COLOR);
}

cv::Mat toMat(const QImage &image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    const cv::Mat wrapped(rgb.height(), rgb.width(), CV_8UC3, const_cast<uchar *>(rgb.constBits()),
                          size_t(rgb.bytesPerLine()));
    cv::Mat bgr;
    cv::cvtColor(wrapped, bgr, cv::COLOR_RGB2BGR);
    return bgr;
}

QRgb pixel(const QImage &image)
{
    return image.pixel(image.width() / 2, image.height() / 2);
}

// Slider steps may compute off the GUI thread: wait until the last one shows.
void settle(QWidget *dialog)
{
    if (QObject *runner = dialog->findChild<QObject *>("adjustmentRunner"))
        QTRY_VERIFY_WITH_TIMEOUT(!runner->property("busy").toBool(), 60000);
}

// A click as the user makes it: through the window, where a modal window
// in front blocks it.
void clickAsUser(QWidget *widget, QPoint at)
{
    QWidget *top = widget->window();
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, widget->mapTo(top, at));
}

void clickAsUser(QWidget *widget)
{
    clickAsUser(widget, widget->rect().center());
}

bool runnerBusy(QWidget *dialog)
{
    return dialog->findChild<QObject *>("adjustmentRunner")->property("busy").toBool();
}

QStringList cacheFiles(const QTemporaryDir &home)
{
    return QDir(home.filePath(".tessaro_cache")).entryList(QDir::Files);
}

// Holds the nth computation of a step (counted as they start) before its
// second tile until it is asked to stop, and tells whether it was.
class StepHold
{
public:
    explicit StepHold(int nth = 1)
    {
        setTileObserver([this, nth](const ImageAdjustment &, int tile, const StopCheck &stopped) {
            if (tile == 0)
                ++m_started;
            if (tile != 1 || m_started != nth || m_held.exchange(true))
                return;
            QDeadlineTimer deadline(10000);
            while (!(stopped && stopped()) && !deadline.hasExpired())
                QThread::msleep(1);
            m_heard = stopped && stopped();
            m_released = true;
        });
    }
    ~StepHold() { setTileObserver({}); }
    bool held() const { return m_held; }
    // Released by a stop, or after ten seconds without one.
    bool released() const { return m_released; }
    bool heard() const { return m_heard; }

private:
    std::atomic<int> m_started{0};
    std::atomic<bool> m_held{false};
    std::atomic<bool> m_released{false};
    std::atomic<bool> m_heard{false};
};

// OpenCV's allocator, counting the matrices of at least a given size that
// are alive at once; on demand such an allocation fails as a full memory
// does.
class PageCounter : public cv::MatAllocator
{
public:
    enum Failure { NoFailure, BadAlloc, OpenCvNoMemory };

    static PageCounter &instance()
    {
        // Outlives every matrix it made.
        static PageCounter *counter = new PageCounter;
        return *counter;
    }
    void install(size_t large)
    {
        m_large = large;
        m_live = 0;
        m_peak = 0;
        m_failure = NoFailure;
        if (!m_original)
            m_original = cv::Mat::getDefaultAllocator();
        cv::Mat::setDefaultAllocator(this);
    }
    void uninstall()
    {
        if (m_original)
            cv::Mat::setDefaultAllocator(m_original);
    }
    void resetPeak() { m_peak = m_live.load(); }
    int peak() const { return m_peak; }
    void fail(Failure failure) { m_failure = failure; }

    cv::UMatData *allocate(int dims, const int *sizes, int type, void *data, size_t *step, cv::AccessFlag flags,
                           cv::UMatUsageFlags usage) const override
    {
        size_t total = CV_ELEM_SIZE(type);
        for (int i = 0; i < dims; ++i)
            total *= size_t(sizes[i]);
        const bool large = !data && total >= m_large;
        if (large && m_failure == BadAlloc)
            throw std::bad_alloc();
        if (large && m_failure == OpenCvNoMemory)
            CV_Error(cv::Error::StsNoMem, "Failed to allocate");
        cv::UMatData *u = std()->allocate(dims, sizes, type, data, step, flags, usage);
        u->currAllocator = this;
        if (large) {
            u->userdata = const_cast<PageCounter *>(this);
            const int live = ++m_live;
            int peak = m_peak;
            while (live > peak && !m_peak.compare_exchange_weak(peak, live)) {
            }
        }
        return u;
    }
    bool allocate(cv::UMatData *u, cv::AccessFlag flags, cv::UMatUsageFlags usage) const override
    {
        return std()->allocate(u, flags, usage);
    }
    void unmap(cv::UMatData *u) const override
    {
        if (u->urefcount == 0 && u->refcount == 0)
            deallocate(u);
    }
    void deallocate(cv::UMatData *u) const override
    {
        if (u->userdata == this)
            --m_live;
        std()->deallocate(u);
    }

private:
    static const cv::MatAllocator *std() { return cv::Mat::getStdAllocator(); }

    cv::MatAllocator *m_original = nullptr;
    size_t m_large = 0;
    mutable std::atomic<int> m_live{0};
    mutable std::atomic<int> m_peak{0};
    std::atomic<int> m_failure{NoFailure};
};

} // namespace

class TestAdjustWindows : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void tabsFollowTheTool();
    void sliderRules();
    void linkedSpinBoxes();
    void saveNamesTheNextFreeCopy();
    void saveWritesThePreviewedStepAtFullSize();
    void previewIsTheSavedPageReduced_data();
    void previewIsTheSavedPageReduced();
    void pageWorkStopsWhenTheDialogIsLeft_data();
    void pageWorkStopsWhenTheDialogIsLeft();
    void stepsRunOffTheGuiThread();
    void aStepNoLongerWantedStops_data();
    void aStepNoLongerWantedStops();
    void busyNoteLeavesTheDialogLive();
    void fewCopiesOfThePage();
    void failedAllocationIsTold_data();
    void failedAllocationIsTold();
    void saveWhileAStepComputes();
    void leaveWhileAStepComputes();
    void failedWriteKeepsTheDialog();
    void unreadablePageIsRefused();
    void fifthTabDeskewsWithOneChannelMask();

    void deskewFrame_data();
    void deskewFrame();
    void deskewButtons();
    void deskewRefusesUnreadablePage();
    void deskewPreviewTurns();

private:
    // The main window's way in: the tool's tab, the page, then show().
    bool openDialog(int tab, const QString &page);
    void holdStep(int nth = 1);

    QScopedPointer<QTemporaryDir> m_home;
    QScopedPointer<AdvanceImageProcessing> m_dialog;
    // Goes after the dialog, whose steps may still call it.
    QScopedPointer<StepHold> m_hold;
    QString m_flatPage;
};

void TestAdjustWindows::init()
{
    m_home.reset(new QTemporaryDir);
    qputenv("HOME", QFile::encodeName(m_home->path()));
    m_dialog.reset(new AdvanceImageProcessing);
    m_flatPage = writePage(m_home->filePath("flat.bmp"), cv::Mat(30, 40, CV_8UC3, cv::Scalar::all(100)));
}

void TestAdjustWindows::cleanup()
{
    m_dialog.reset();
    m_hold.reset();
    PageCounter::instance().uninstall();
    m_home.reset();
}

bool TestAdjustWindows::openDialog(int tab, const QString &page)
{
    m_dialog->setTabEnable(tab);
    if (!m_dialog->setCurImage(page))
        return false;
    m_dialog->show();
    return true;
}

void TestAdjustWindows::holdStep(int nth)
{
    // The old hold goes first: it takes its observer with it.
    m_hold.reset();
    m_hold.reset(new StepHold(nth));
}

void TestAdjustWindows::tabsFollowTheTool()
{
    auto *tabs = child<QTabWidget>(m_dialog.data(), "tabWidget");
    for (int i = 0; i < 5; ++i)
        QVERIFY(!tabs->isTabEnabled(i));

    m_dialog->setTabEnable(GAMMA);
    QVERIFY(tabs->isTabEnabled(GAMMA));
    QCOMPARE(tabs->currentIndex(), int(GAMMA));
    QCOMPARE(tabs->tabText(GAMMA), QString("Gamma"));
    QVERIFY(m_dialog->setCurImage(m_flatPage));
    m_dialog->show();
    m_dialog->close();
    QVERIFY(!tabs->isTabEnabled(GAMMA));
    QCOMPARE(tabs->tabText(GAMMA), QString());

    // Escape leaves the way Cancel does: the tab put away, the sliders back.
    QVERIFY(openDialog(GAMMA, m_flatPage));
    child<QScrollBar>(m_dialog.data(), "gamma_slider")->setValue(150);
    QTest::keyClick(m_dialog.data(), Qt::Key_Escape);
    QVERIFY(!m_dialog->isVisible());
    QVERIFY(!tabs->isTabEnabled(GAMMA));
    QCOMPARE(child<QScrollBar>(m_dialog.data(), "gamma_slider")->value(), 100);

    // Only the tab enabled last is put away.
    for (int tab : {COLOR_CORRECT, GAMMA, BANDC})
        m_dialog->setTabEnable(tab);
    QCOMPARE(tabs->currentIndex(), int(BANDC));
    QVERIFY(m_dialog->setCurImage(m_flatPage));
    m_dialog->show();
    m_dialog->close();
    QVERIFY(!tabs->isTabEnabled(BANDC));
    QVERIFY(tabs->isTabEnabled(GAMMA));
    QVERIFY(tabs->isTabEnabled(COLOR_CORRECT));
}

void TestAdjustWindows::sliderRules()
{
    m_dialog->setTabEnable(BANDC);
    QVERIFY(m_dialog->setCurImage(m_flatPage));
    auto *brightness = child<QScrollBar>(m_dialog.data(), "brightness_silder");
    auto *contrast = child<QScrollBar>(m_dialog.data(), "contrast_slider");
    auto *gamma = child<QScrollBar>(m_dialog.data(), "gamma_slider");
    auto *gammaValue = child<QDoubleSpinBox>(m_dialog.data(), "gamma_value");
    auto *sharpen = child<QSlider>(m_dialog.data(), "sharpen_slider");
    QCOMPARE(qRed(pixel(m_dialog->getCurImage())), 100);

    // A drag computes nothing until the release, then uses the last value.
    brightness->setSliderDown(true);
    brightness->setValue(30);
    brightness->setValue(60);
    settle(m_dialog.data());
    QCOMPARE(qRed(pixel(m_dialog->getCurImage())), 100);
    brightness->setSliderDown(false);
    settle(m_dialog.data());
    QCOMPARE(qRed(pixel(m_dialog->getCurImage())), 160);

    // A click, key or wheel step applies at once, both values together.
    contrast->setValue(100);
    settle(m_dialog.data());
    QCOMPARE(qRed(pixel(m_dialog->getCurImage())), 255);
    brightness->setValue(-50);
    settle(m_dialog.data());
    QCOMPARE(qRed(pixel(m_dialog->getCurImage())), 150);

    // Gamma: the shown value follows during a drag; steps start from the
    // source again, not from the brightness result.
    gamma->setSliderDown(true);
    gamma->setValue(57);
    QCOMPARE(gammaValue->value(), 0.6);
    settle(m_dialog.data());
    QCOMPARE(qRed(pixel(m_dialog->getCurImage())), 150);
    gamma->setSliderDown(false);
    settle(m_dialog.data());
    QCOMPARE(qRed(pixel(m_dialog->getCurImage())), 150); // 100 at 0.57: 149.56
    gamma->setValue(200);
    settle(m_dialog.data());
    QCOMPARE(qRed(pixel(m_dialog->getCurImage())), 39);

    // Sharpen 0 shows the source again.
    sharpen->setValue(3);
    sharpen->setValue(0);
    settle(m_dialog.data());
    QCOMPARE(qRed(pixel(m_dialog->getCurImage())), 100);

    // Reset moves every slider back and computes nothing but the source.
    brightness->setValue(20);
    child<QPushButton>(m_dialog.data(), "reset")->click();
    settle(m_dialog.data());
    QCOMPARE(brightness->value(), 0);
    QCOMPARE(contrast->value(), 0);
    QCOMPARE(gamma->value(), 100);
    QCOMPARE(gammaValue->value(), 1.0);
    QCOMPARE(qRed(pixel(m_dialog->getCurImage())), 100);
}

void TestAdjustWindows::linkedSpinBoxes()
{
    auto *noise = child<QScrollBar>(m_dialog.data(), "hotpixel_slider");
    auto *noiseValue = child<QSpinBox>(m_dialog.data(), "hotpixel_value");
    noiseValue->setValue(50);
    QCOMPARE(noise->value(), 20);
    QCOMPARE(noiseValue->value(), 20);
    noiseValue->setValue(-7);
    QCOMPARE(noise->value(), 0);
    QCOMPARE(noiseValue->value(), 0);

    auto *brightnessValue = child<QSpinBox>(m_dialog.data(), "brightness_value");
    child<QScrollBar>(m_dialog.data(), "brightness_silder")->setValue(-40);
    QCOMPARE(brightnessValue->value(), -40);
}

void TestAdjustWindows::saveNamesTheNextFreeCopy()
{
    const QString cache = m_home->filePath(".tessaro_cache");
    QSignalSpy saved(m_dialog.data(), &AdvanceImageProcessing::sign_advanceimage_processing);
    auto *save = child<QPushButton>(m_dialog.data(), "saveImage");

    // No folder yet: it is made, and the first copy is cache_0.bmp.
    QVERIFY(openDialog(BANDC, m_flatPage));
    child<QScrollBar>(m_dialog.data(), "brightness_silder")->setValue(30);
    save->click();
    QCOMPARE(saved.count(), 1);
    QCOMPARE(saved.takeFirst().at(0).toString(), cache + "/cache_0.bmp");
    QCOMPARE(tessaro_cache, cache);
    QVERIFY(!m_dialog->isVisible());
    QCOMPARE(readPage(cache + "/cache_0.bmp").at<cv::Vec3b>(5, 5), cv::Vec3b(130, 130, 130));

    // The smallest free number, with no leading zeros.
    for (int n : {1, 2, 3, 4, 6})
        writePage(cache + QString("/cache_%1.bmp").arg(n), cv::Mat(1, 1, CV_8UC3));
    QVERIFY(openDialog(BANDC, m_flatPage));
    save->click();
    QCOMPARE(saved.count(), 1);
    QCOMPARE(saved.takeFirst().at(0).toString(), cache + "/cache_5.bmp");
    // Save without a change writes the page as loaded.
    QCOMPARE(readPage(cache + "/cache_5.bmp").at<cv::Vec3b>(5, 5), cv::Vec3b(100, 100, 100));
}

void TestAdjustWindows::saveWritesThePreviewedStepAtFullSize()
{
    cv::Mat page(1200, 1600, CV_8UC3);
    cv::randu(page, 0, 255);
    cv::rectangle(page, cv::Rect(200, 300, 500, 400), cv::Scalar(30, 60, 90), cv::FILLED);
    const QString path = writePage(m_home->filePath("page.bmp"), page);
    QSignalSpy saved(m_dialog.data(), &AdvanceImageProcessing::sign_advanceimage_processing);
    // The main window takes the picture while the signal is delivered.
    QSize handedOver;
    connect(m_dialog.data(), &AdvanceImageProcessing::sign_advanceimage_processing, this,
            [&] { handedOver = m_dialog->getCurImage().size(); });

    struct Case {
        TAB_NAME tab;
        const char *slider;
        int value;
        ImageAdjustment step;
    };
    ImageAdjustment gamma, sharpen, noise;
    gamma.kind = ImageAdjustment::Gamma;
    gamma.gamma = 0.5f;
    sharpen.kind = ImageAdjustment::Blur;
    sharpen.value = -3;
    noise.kind = ImageAdjustment::Bilateral;
    noise.value = 4;
    const Case cases[] = {{GAMMA, "gamma_slider", 50, gamma},
                          {SHARPENING, "sharpen_slider", -3, sharpen},
                          {HOTPIXEL, "hotpixel_slider", 4, noise}};
    for (const Case &c : cases) {
        QVERIFY(openDialog(c.tab, path));
        m_dialog->findChild<QAbstractSlider *>(c.slider)->setValue(c.value);
        settle(m_dialog.data());
        // The live picture is the reduced page...
        QVERIFY(m_dialog->getCurImage().width() <= 470);
        QVERIFY(m_dialog->getCurImage().height() <= 370);
        child<QPushButton>(m_dialog.data(), "saveImage")->click();
        QCOMPARE(saved.count(), 1);
        // ...and the copy is the same step on the whole page.
        const cv::Mat written = readPage(saved.takeFirst().at(0).toString());
        QCOMPARE(written.size(), page.size());
        QCOMPARE(cv::norm(written, applyAdjustment(page, c.step), cv::NORM_INF), 0.0);
        QCOMPARE(handedOver, QSize(1600, 1200));
        // Left, the dialog keeps no page-sized picture of its own.
        QVERIFY(m_dialog->getCurImage().isNull());
    }
}

void TestAdjustWindows::previewIsTheSavedPageReduced_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("slider");
    QTest::addColumn<int>("value");
    QTest::newRow("contrast 20") << int(BANDC) << "contrast_slider" << 20;
    QTest::newRow("contrast 100") << int(BANDC) << "contrast_slider" << 100;
    QTest::newRow("brightness -60") << int(BANDC) << "brightness_silder" << -60;
    QTest::newRow("gamma 0.3") << int(GAMMA) << "gamma_slider" << 30;
    QTest::newRow("gamma 2.0") << int(GAMMA) << "gamma_slider" << 200;
    QTest::newRow("sharpen 5") << int(SHARPENING) << "sharpen_slider" << 5;
    QTest::newRow("blur -5") << int(SHARPENING) << "sharpen_slider" << -5;
    QTest::newRow("noise 20") << int(HOTPIXEL) << "hotpixel_slider" << 20;
}

void TestAdjustWindows::previewIsTheSavedPageReduced()
{
    QFETCH(int, tab);
    QFETCH(QString, slider);
    QFETCH(int, value);
    // Shown at a tenth of its size, as a 300-dpi page is; thin rules that a
    // tone step on the reduced picture would lose.
    cv::Mat page = pageLike(400, 3700);
    for (int y = 100; y < 3600; y += 37)
        cv::line(page, cv::Point(0, y), cv::Point(399, y), cv::Scalar::all(150), 1);
    const QString path = writePage(m_home->filePath("page.bmp"), page);
    QSignalSpy saved(m_dialog.data(), &AdvanceImageProcessing::sign_advanceimage_processing);
    QVERIFY(openDialog(tab, path));
    m_dialog->findChild<QAbstractSlider *>(slider)->setValue(value);
    settle(m_dialog.data());
    const cv::Mat preview = toMat(m_dialog->getCurImage());
    QCOMPARE(preview.rows, 370);

    child<QPushButton>(m_dialog.data(), "saveImage")->click();
    QCOMPARE(saved.count(), 1);
    const cv::Mat written = readPage(saved.at(0).at(0).toString());
    QCOMPARE(written.size(), cv::Size(400, 3700));
    const double worst = cv::norm(preview, reducePage(written, cv::Size(470, 370)), cv::NORM_INF);
    QVERIFY2(worst <= 2.0, qPrintable(QString("max %1").arg(worst)));
}

void TestAdjustWindows::pageWorkStopsWhenTheDialogIsLeft_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("leave");
    QTest::newRow("save, cancel") << "saveImage" << "cancel";
    QTest::newRow("save, Escape") << "saveImage" << "escape";
    QTest::newRow("binarise, title bar") << "bw" << "title bar";
    QTest::newRow("deskew, cancel") << "jiupian" << "cancel";
}

void TestAdjustWindows::pageWorkStopsWhenTheDialogIsLeft()
{
    QFETCH(QString, button);
    QFETCH(QString, leave);
    // The step is not shown yet, so the button computes it: held there.
    const QString path = writePage(m_home->filePath("page.bmp"), pageLike(1200, 1700));
    QSignalSpy saved(m_dialog.data(), &AdvanceImageProcessing::sign_advanceimage_processing);
    for (int tab : {COLOR_CORRECT, HOTPIXEL})
        m_dialog->setTabEnable(tab);
    QVERIFY(m_dialog->setCurImage(path));
    m_dialog->show();
    child<QLineEdit>(m_dialog.data(), "thred")->setText("128");
    holdStep(2);
    child<QScrollBar>(m_dialog.data(), "hotpixel_slider")->setValue(20);

    // The dialog takes input while the page is worked on.
    bool left = false;
    QTimer probe;
    probe.setInterval(10);
    connect(&probe, &QTimer::timeout, this, [&] {
        if (left || !m_hold->held())
            return;
        left = true;
        if (leave == "cancel")
            clickAsUser(child<QPushButton>(m_dialog.data(), "cancel"));
        else if (leave == "escape")
            QTest::keyClick(m_dialog.data(), Qt::Key_Escape);
        else
            m_dialog->close();
    });
    probe.start();
    child<QPushButton>(m_dialog.data(), qPrintable(button))->click();
    QVERIFY(left);
    QVERIFY(m_hold->heard());
    // Left with the page as it was: no copy, no signal.
    QVERIFY(!m_dialog->isVisible());
    QCOMPARE(saved.count(), 0);
    QCOMPARE(cacheFiles(*m_home), QStringList());
    QTRY_VERIFY(!runnerBusy(m_dialog.data()));
}

void TestAdjustWindows::stepsRunOffTheGuiThread()
{
    // An A4 page at 300 dpi.
    cv::Mat page(3508, 2480, CV_8UC3);
    cv::randu(page, 0, 255);
    const QString path = writePage(m_home->filePath("a4.jpg"), page);
    page = readPage(path);
    auto *note = m_dialog->findChild<WaitingDialog *>();
    int ticks = 0;
    bool noteShown = false;
    QTimer tick;
    tick.setInterval(0);
    connect(&tick, &QTimer::timeout, this, [&] {
        ++ticks;
        noteShown = noteShown || note->isVisible();
    });
    tick.start();

    // The page is read while the event loop runs.
    for (int tab : {HOTPIXEL, SHARPENING})
        m_dialog->setTabEnable(tab);
    QVERIFY(m_dialog->setCurImage(path));
    QVERIFY(ticks > 0);
    m_dialog->show();

    // The slider's slot returns before the page is filtered; the picture
    // follows while events are served.
    const QImage before = m_dialog->getCurImage();
    ticks = 0;
    child<QSlider>(m_dialog.data(), "sharpen_slider")->setValue(5);
    QCOMPARE(m_dialog->getCurImage(), before);
    settle(m_dialog.data());
    QVERIFY(ticks > 0);
    ImageAdjustment sharpen;
    sharpen.kind = ImageAdjustment::Sharpen;
    sharpen.value = 5;
    QCOMPARE(cv::norm(toMat(m_dialog->getCurImage()),
                      reducePage(applyAdjustment(page, sharpen), cv::Size(470, 370)), cv::NORM_INF),
             0.0);

    // A long wait shows the busy note until the picture is there. The note
    // waits 300 ms, so it is only required when the wait was well past
    // that: two slow steps in a row, the second asked for during the first.
    noteShown = false;
    QElapsedTimer clock;
    clock.start();
    child<QScrollBar>(m_dialog.data(), "hotpixel_slider")->setValue(20);
    child<QScrollBar>(m_dialog.data(), "hotpixel_slider")->setValue(19);
    settle(m_dialog.data());
    if (clock.elapsed() > 600)
        QVERIFY(noteShown);
    QVERIFY(!note->isVisible());
}

void TestAdjustWindows::saveWhileAStepComputes()
{
    const cv::Mat page = pageLike(1200, 1700);
    const QString path = writePage(m_home->filePath("page.bmp"), page);
    QSignalSpy saved(m_dialog.data(), &AdvanceImageProcessing::sign_advanceimage_processing);
    cv::Mat handedOver;
    connect(m_dialog.data(), &AdvanceImageProcessing::sign_advanceimage_processing, this,
            [&] { handedOver = toMat(m_dialog->getCurImage()); });
    QVERIFY(openDialog(SHARPENING, path));

    // Save right after two quick steps, neither of them shown yet: the copy
    // is the newest value's result, and so is the picture the main window
    // takes.
    auto *slider = child<QSlider>(m_dialog.data(), "sharpen_slider");
    slider->setValue(4);
    slider->setValue(-5);
    child<QPushButton>(m_dialog.data(), "saveImage")->click();
    QCOMPARE(saved.count(), 1);
    ImageAdjustment blur;
    blur.kind = ImageAdjustment::Blur;
    blur.value = -5;
    const cv::Mat expected = applyAdjustment(page, blur);
    QCOMPARE(cv::norm(readPage(saved.at(0).at(0).toString()), expected, cv::NORM_INF), 0.0);
    QCOMPARE(cv::norm(handedOver, expected, cv::NORM_INF), 0.0);
    // The dropped steps end unseen.
    settle(m_dialog.data());
    QVERIFY(m_dialog->getCurImage().isNull());
}

void TestAdjustWindows::leaveWhileAStepComputes()
{
    const QString path = writePage(m_home->filePath("page.bmp"), pageLike(1200, 1700));
    QVERIFY(openDialog(HOTPIXEL, path));
    child<QScrollBar>(m_dialog.data(), "hotpixel_slider")->setValue(20);
    child<QPushButton>(m_dialog.data(), "cancel")->click();
    QVERIFY(!m_dialog->isVisible());

    // Opened on another page at once: the first page's late result never
    // shows there, and Save writes the page the dialog shows.
    QVERIFY(openDialog(HOTPIXEL, m_flatPage));
    settle(m_dialog.data());
    QCOMPARE(m_dialog->getCurImage().size(), QSize(40, 30));
    QSignalSpy saved(m_dialog.data(), &AdvanceImageProcessing::sign_advanceimage_processing);
    child<QPushButton>(m_dialog.data(), "saveImage")->click();
    QCOMPARE(saved.count(), 1);
    QCOMPARE(readPage(saved.at(0).at(0).toString()).size(), cv::Size(40, 30));

    // The dialog goes away with a step still computing.
    QVERIFY(openDialog(HOTPIXEL, path));
    child<QScrollBar>(m_dialog.data(), "hotpixel_slider")->setValue(20);
    m_dialog.reset();
}

void TestAdjustWindows::aStepNoLongerWantedStops_data()
{
    QTest::addColumn<QString>("action");
    for (const char *action : {"cancel", "title bar", "reset", "newer value", "save"})
        QTest::newRow(action) << QString(action);
}

void TestAdjustWindows::aStepNoLongerWantedStops()
{
    QFETCH(QString, action);
    const cv::Mat page = pageLike(1200, 1700);
    const QString path = writePage(m_home->filePath("page.bmp"), page);
    QSignalSpy saved(m_dialog.data(), &AdvanceImageProcessing::sign_advanceimage_processing);
    QVERIFY(openDialog(HOTPIXEL, path));
    const cv::Mat unchanged = toMat(m_dialog->getCurImage());
    auto *slider = child<QScrollBar>(m_dialog.data(), "hotpixel_slider");
    holdStep();
    slider->setValue(20);
    QTRY_VERIFY(m_hold->held());

    if (action == "cancel")
        clickAsUser(child<QPushButton>(m_dialog.data(), "cancel"));
    else if (action == "title bar")
        m_dialog->close();
    else if (action == "reset")
        child<QPushButton>(m_dialog.data(), "reset")->click();
    else if (action == "newer value")
        slider->setValue(6);
    else
        child<QPushButton>(m_dialog.data(), "saveImage")->click();
    // The step heard the stop before its next tile, and its thread was joined.
    QTRY_VERIFY_WITH_TIMEOUT(m_hold->released(), 20000);
    QVERIFY(m_hold->heard());
    QTRY_VERIFY(!runnerBusy(m_dialog.data()));

    const cv::Size box(470, 370);
    if (action == "cancel" || action == "title bar") {
        QVERIFY(!m_dialog->isVisible());
        QCOMPARE(saved.count(), 0);
    } else if (action == "reset") {
        QCOMPARE(slider->value(), 0);
        QCOMPARE(cv::norm(toMat(m_dialog->getCurImage()), unchanged, cv::NORM_INF), 0.0);
    } else if (action == "newer value") {
        ImageAdjustment noise;
        noise.kind = ImageAdjustment::Bilateral;
        noise.value = 6;
        QCOMPARE(cv::norm(toMat(m_dialog->getCurImage()), reducePage(applyAdjustment(page, noise), box),
                          cv::NORM_INF),
                 0.0);
    } else {
        ImageAdjustment noise;
        noise.kind = ImageAdjustment::Bilateral;
        noise.value = 20;
        QCOMPARE(saved.count(), 1);
        QCOMPARE(cv::norm(readPage(saved.at(0).at(0).toString()), applyAdjustment(page, noise), cv::NORM_INF),
                 0.0);
    }
}

void TestAdjustWindows::busyNoteLeavesTheDialogLive()
{
    const cv::Mat page = pageLike(1200, 1700);
    const QString path = writePage(m_home->filePath("page.bmp"), page);
    QSignalSpy saved(m_dialog.data(), &AdvanceImageProcessing::sign_advanceimage_processing);
    QVERIFY(openDialog(HOTPIXEL, path));
    QVERIFY(QTest::qWaitForWindowExposed(m_dialog.data()));
    auto *slider = child<QScrollBar>(m_dialog.data(), "hotpixel_slider");
    auto *note = m_dialog->findChild<WaitingDialog *>();

    // A click on the track while the note is up replaces the long step.
    holdStep();
    slider->setValue(20);
    QTRY_VERIFY(m_hold->held());
    QTRY_VERIFY(note->isVisible());
    clickAsUser(slider, QPoint(40, slider->height() / 2));
    QVERIFY(slider->value() < 20);
    QTRY_VERIFY_WITH_TIMEOUT(m_hold->released(), 20000);
    QVERIFY(m_hold->heard());
    settle(m_dialog.data());
    QVERIFY(!note->isVisible());
    ImageAdjustment noise;
    noise.kind = ImageAdjustment::Bilateral;
    noise.value = slider->value();
    QCOMPARE(cv::norm(toMat(m_dialog->getCurImage()), reducePage(applyAdjustment(page, noise), cv::Size(470, 370)),
                      cv::NORM_INF),
             0.0);

    // Cancel under the note stops the step and leaves the page as it was.
    holdStep();
    slider->setValue(20);
    QTRY_VERIFY(m_hold->held());
    QTRY_VERIFY(note->isVisible());
    clickAsUser(child<QPushButton>(m_dialog.data(), "cancel"));
    QVERIFY(!m_dialog->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(m_hold->released(), 20000);
    QVERIFY(m_hold->heard());
    QTRY_VERIFY(!runnerBusy(m_dialog.data()));
    QVERIFY(!note->isVisible());
    QCOMPARE(saved.count(), 0);
    QCOMPARE(cacheFiles(*m_home), QStringList());
}

void TestAdjustWindows::fewCopiesOfThePage()
{
    const cv::Mat page = pageLike(1200, 1700);
    const QString path = writePage(m_home->filePath("page.bmp"), page);
    PageCounter &counter = PageCounter::instance();
    counter.install(page.total() * page.elemSize() / 2);
    QSignalSpy saved(m_dialog.data(), &AdvanceImageProcessing::sign_advanceimage_processing);
    QVERIFY(openDialog(HOTPIXEL, path));
    auto *slider = child<QScrollBar>(m_dialog.data(), "hotpixel_slider");
    slider->setValue(5);
    settle(m_dialog.data());

    // A new value, at once Save, and the dialog left: the page and one
    // result at a time (the stopped step's goes before Save's is made, and
    // no filter copies the whole page); the picture handed to the main
    // window is the third copy.
    counter.resetPeak();
    slider->setValue(20);
    child<QPushButton>(m_dialog.data(), "saveImage")->click();
    QCOMPARE(saved.count(), 1);
    QTRY_VERIFY(!runnerBusy(m_dialog.data()));
    QVERIFY2(counter.peak() <= 2, qPrintable(QString("%1 page-sized matrices").arg(counter.peak())));
}

void TestAdjustWindows::failedAllocationIsTold_data()
{
    QTest::addColumn<int>("failure");
    QTest::newRow("std::bad_alloc") << int(PageCounter::BadAlloc);
    QTest::newRow("OpenCV's no memory") << int(PageCounter::OpenCvNoMemory);
}

void TestAdjustWindows::failedAllocationIsTold()
{
    QFETCH(int, failure);
    const cv::Mat page = pageLike(600, 800);
    const QString path = writePage(m_home->filePath("page.bmp"), page);
    PageCounter &counter = PageCounter::instance();
    counter.install(page.total() * page.elemSize() / 2);
    QSignalSpy saved(m_dialog.data(), &AdvanceImageProcessing::sign_advanceimage_processing);
    QVERIFY(openDialog(HOTPIXEL, path));
    const cv::Mat unchanged = toMat(m_dialog->getCurImage());
    // The dialog itself counts as a modal widget too: only boxes are
    // answered.
    ModalAnswerer answerer;
    for (int i = 0; i < 10; ++i)
        answerer.act([](QWidget *w) {
            if (auto *box = qobject_cast<QMessageBox *>(w))
                box->accept();
        });
    const auto boxes = [&] {
        QStringList seen;
        for (const SeenDialog &box : answerer.seen())
            if (box.className == "QMessageBox")
                seen << box.title + ": " + box.text;
        return seen;
    };

    // No memory for the step: told, and the picture stays.
    counter.fail(PageCounter::Failure(failure));
    child<QScrollBar>(m_dialog.data(), "hotpixel_slider")->setValue(20);
    settle(m_dialog.data());
    QTRY_COMPARE(boxes(), QStringList{"错误: 内存不足，无法完成图像调整"});
    QCOMPARE(cv::norm(toMat(m_dialog->getCurImage()), unchanged, cv::NORM_INF), 0.0);
    QVERIFY(m_dialog->isVisible());

    // Nor for Save: told, no copy, the dialog stays.
    child<QPushButton>(m_dialog.data(), "saveImage")->click();
    QCOMPARE(boxes(), QStringList({"错误: 内存不足，无法完成图像调整", "错误: 内存不足，图像保存失败"}));
    QCOMPARE(saved.count(), 0);
    QCOMPARE(cacheFiles(*m_home), QStringList());
    QVERIFY(m_dialog->isVisible());

    // Memory back: the same dialog saves the step on the page.
    counter.fail(PageCounter::NoFailure);
    child<QPushButton>(m_dialog.data(), "saveImage")->click();
    QCOMPARE(saved.count(), 1);
    ImageAdjustment noise;
    noise.kind = ImageAdjustment::Bilateral;
    noise.value = 20;
    QCOMPARE(cv::norm(readPage(saved.at(0).at(0).toString()), applyAdjustment(page, noise), cv::NORM_INF), 0.0);
}

void TestAdjustWindows::failedWriteKeepsTheDialog()
{
    // A regular file where the cache folder belongs: nothing can be written.
    QFile blocker(m_home->filePath(".tessaro_cache"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    QSignalSpy saved(m_dialog.data(), &AdvanceImageProcessing::sign_advanceimage_processing);
    QVERIFY(openDialog(BANDC, m_flatPage));
    ModalAnswerer answerer;
    // While Save works the answerer may meet this dialog or the busy note as
    // the modal window; only message boxes count here.
    answerer.act([](QWidget *w) {
        if (auto *box = qobject_cast<QMessageBox *>(w))
            box->accept();
    });
    child<QPushButton>(m_dialog.data(), "saveImage")->click();
    QCOMPARE(saved.count(), 0);
    QList<SeenDialog> boxes;
    for (const SeenDialog &seen : answerer.seen())
        if (seen.className == "QMessageBox")
            boxes.append(seen);
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.at(0).title, QString("错误"));
    QCOMPARE(boxes.at(0).text, QString("图像保存失败"));
    QVERIFY(m_dialog->isVisible());
}

void TestAdjustWindows::unreadablePageIsRefused()
{
    auto *tabs = child<QTabWidget>(m_dialog.data(), "tabWidget");
    QSignalSpy saved(m_dialog.data(), &AdvanceImageProcessing::sign_advanceimage_processing);

    for (const QString &path : unreadablePages(*m_home, "jpg")) {
        ModalAnswerer answerer;
        answerer.press("OK");
        m_dialog->setTabEnable(GAMMA);
        QVERIFY(!m_dialog->setCurImage(path));
        m_dialog->show();
        QVERIFY(!m_dialog->isVisible());
        QCOMPARE(boxesSeen(answerer), QStringList{"提示: 无法读取图像文件"});
        QVERIFY(!tabs->isTabEnabled(GAMMA));
        QVERIFY(m_dialog->getCurImage().isNull() || m_dialog->getCurImage().size() == QSize(40, 30));
    }

    // Whatever reaches the dialog without a page does nothing.
    child<QScrollBar>(m_dialog.data(), "gamma_slider")->setValue(150);
    m_dialog->gammaCorrection(0.5f);
    child<QPushButton>(m_dialog.data(), "saveImage")->click();
    child<QPushButton>(m_dialog.data(), "bw")->click();
    child<QPushButton>(m_dialog.data(), "jiupian")->click();
    QCOMPARE(saved.count(), 0);
    QVERIFY(!QFile::exists(m_home->filePath(".tessaro_cache")));
}

void TestAdjustWindows::fifthTabDeskewsWithOneChannelMask()
{
    // A dark box turned -30 degrees on a white page.
    const cv::Mat page = boxesPage({cv::RotatedRect(cv::Point2f(300, 300), cv::Size2f(300, 100), -30)});
    const QString path = writePage(m_home->filePath("turned.bmp"), page);

    QVERIFY(openDialog(COLOR_CORRECT, path));
    child<QLineEdit>(m_dialog.data(), "thred")->setText("128");
    child<QPushButton>(m_dialog.data(), "bw")->click();

    params = SANE_Parameters{};
    child<QPushButton>(m_dialog.data(), "jiupian")->click();
    const QPixmap region = child<QLabel>(m_dialog.data(), "imageBox")->pixmap();
    QVERIFY2(qAbs(region.width() - 300) <= 2 && qAbs(region.height() - 100) <= 2,
             qPrintable(QString("%1 x %2").arg(region.width()).arg(region.height())));
    // The scan engine's page parameters are not the dialog's to write.
    QCOMPARE(params.lines, 0);
    QCOMPARE(params.pixels_per_line, 0);

    // Neither binarise nor deskew changes what Save writes.
    QSignalSpy saved(m_dialog.data(), &AdvanceImageProcessing::sign_advanceimage_processing);
    child<QPushButton>(m_dialog.data(), "saveImage")->click();
    QCOMPARE(saved.count(), 1);
    QCOMPARE(cv::norm(readPage(saved.at(0).at(0).toString()), page, cv::NORM_INF), 0.0);
}

void TestAdjustWindows::deskewFrame_data()
{
    QTest::addColumn<QSize>("page");
    QTest::addColumn<QRect>("frame");
    QTest::newRow("landscape") << QSize(2000, 1000) << QRect(20, 140, 400, 200);
    QTest::newRow("portrait") << QSize(1000, 2000) << QRect(120, 40, 200, 400);
    QTest::newRow("square") << QSize(1500, 1500) << QRect(20, 40, 400, 400);
}

void TestAdjustWindows::deskewFrame()
{
    QFETCH(QSize, page);
    QFETCH(QRect, frame);
    QImage image(page, QImage::Format_RGB32);
    image.fill(Qt::black);
    const QString path = m_home->filePath("page.png");
    QVERIFY(image.save(path));

    imagemagick window;
    window.setImage(QFile::encodeName(path).constData());
    auto *label = child<QLabel>(&window, "label");
    QCOMPARE(label->geometry(), frame);
    QCOMPARE(label->styleSheet(), QString("border:1px solid red;"));
}

void TestAdjustWindows::deskewButtons()
{
    const QString path = m_home->filePath("page.png");
    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(Qt::black);
    QVERIFY(image.save(path));

    imagemagick window;
    QSignalSpy chosen(&window, &imagemagick::mimagemagick);
    auto *slider = child<QSlider>(&window, "horizontalSlider");
    auto *spin = child<QSpinBox>(&window, "spinBox");
    window.setImage(QFile::encodeName(path).constData());
    window.setrotate(0);
    window.show();

    spin->setValue(45);
    QCOMPARE(spin->value(), 30);
    QCOMPARE(slider->value(), 30);
    child<QPushButton>(&window, "reset")->click();
    QCOMPARE(slider->value(), 0);
    QCOMPARE(spin->value(), 0);

    slider->setValue(-12);
    QCOMPARE(spin->value(), -12);
    child<QPushButton>(&window, "cancel")->click();
    QVERIFY(!window.isVisible());
    QCOMPARE(chosen.count(), 0);

    // The next opening starts at 0 again.
    window.setImage(QFile::encodeName(path).constData());
    window.setrotate(0);
    window.show();
    QCOMPARE(window.getrotate(), 0);
    slider->setValue(-12);
    child<QPushButton>(&window, "sure")->click();
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(chosen.at(0).at(0).toInt(), -12);
    QVERIFY(!window.isVisible());
}

void TestAdjustWindows::deskewRefusesUnreadablePage()
{
    imagemagick window;
    QSignalSpy chosen(&window, &imagemagick::mimagemagick);
    for (const QString &path : unreadablePages(*m_home, "png")) {
        ModalAnswerer answerer;
        answerer.press("OK");
        QVERIFY(!window.setImage(QFile::encodeName(path).constData()));
        window.setrotate(0);
        window.show();
        QVERIFY(!window.isVisible());
        QCOMPARE(boxesSeen(answerer), QStringList{"提示: 无法读取图像文件"});
    }
    QCOMPARE(chosen.count(), 0);
}

void TestAdjustWindows::deskewPreviewTurns()
{
    const QString path = m_home->filePath("page.png");
    QImage image(2000, 1000, QImage::Format_RGB32);
    image.fill(Qt::black);
    QVERIFY(image.save(path));

    imagemagick window;
    // The page is read and reduced while the event loop runs.
    int ticks = 0;
    QTimer tick;
    tick.setInterval(0);
    connect(&tick, &QTimer::timeout, this, [&] { ++ticks; });
    tick.start();
    QVERIFY(window.setImage(QFile::encodeName(path).constData()));
    QVERIFY(ticks > 0);
    tick.stop();
    window.setrotate(0);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // Unturned, the picture fills the frame (20, 140, 400, 200) ...
    QImage shot = window.grab().toImage();
    QCOMPARE(shot.pixelColor(220, 240), QColor(Qt::black));
    QCOMPARE(shot.pixelColor(30, 150), QColor(Qt::black));
    QVERIFY(shot.pixelColor(70, 130) != QColor(Qt::black));
    // ... turned clockwise by 30 degrees, it leaves the frame's top-left
    // corner and its left end rises above the frame.
    child<QSlider>(&window, "horizontalSlider")->setValue(30);
    shot = window.grab().toImage();
    QCOMPARE(shot.pixelColor(220, 240), QColor(Qt::black));
    QVERIFY(shot.pixelColor(30, 150) != QColor(Qt::black));
    QCOMPARE(shot.pixelColor(70, 130), QColor(Qt::black));
}

QTEST_MAIN(TestAdjustWindows)
#include "tst_adjustwindows.moc"
