// Step times of the image adjustment dialog on an A4 page at 300 dpi (and,
// with "large", on a 10000 x 14000 page): how long the GUI thread is held
// at a time while a page opens or a slider step computes, and how long until
// the step's picture shows; a noise step left part-way, by Cancel or by a
// newer value; and the same for opening the deskew window and, on the large
// page, for the main window's page view (selecting the page, undo, redo, the
// dialog's Save into the main window and the window's Save). Not a test: it
// prints figures.
//
//   vxadjustbench [runs] [large]     runs per figure, default 5
#include "advanceimageprocessing.h"
#include "imagemagick.h"
#include "pagecatalogue.h"
#include "picturebox.h"
#include "tessaromainwindow.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

QTextStream out(stdout);

// A scan-like page: text lines on grainy paper.
cv::Mat scanLike(int width, int height)
{
    cv::Mat page(height, width, CV_8UC3, cv::Scalar(235, 240, 245));
    cv::RNG rng(7);
    for (int y = 60; y < height - 40; y += 40)
        for (int x = 40; x < width - 60; x += 24)
            cv::putText(page, std::string(1, char('a' + rng.uniform(0, 26))), cv::Point(x, y),
                        cv::FONT_HERSHEY_SIMPLEX, 1.0, cv::Scalar(30, 25, 20), 2, cv::LINE_AA);
    cv::Mat grain(page.size(), CV_8UC3);
    cv::randu(grain, 0, 12);
    page -= grain;
    return page;
}

struct Figures
{
    std::vector<double> block; // longest hold of the GUI thread, ms
    std::vector<double> shown; // until the picture is there, ms
};

QString spread(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const auto f = [](double x) { return QString::number(x, 'f', x < 100 ? 1 : 0); };
    return f(v.front()) + " / " + f(v[v.size() / 2]) + " / " + f(v.back());
}

// Runs act with a heartbeat on the GUI thread and waits until the runner (if
// any) has no step left; records the longest gap between heartbeats.
void measure(QObject *runner, const std::function<void()> &act, Figures &figures)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 worst = 0;
    QTimer beat;
    beat.setInterval(0);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        worst = std::max(worst, now - last);
        last = now;
    });
    beat.start();
    last = clock.nsecsElapsed();
    act();
    while (runner && runner->property("busy").toBool())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const qint64 done = clock.nsecsElapsed();
    // The repaint that follows belongs to the step.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    worst = std::max(worst, clock.nsecsElapsed() - last);
    figures.block.push_back(worst / 1e6);
    figures.shown.push_back(done / 1e6);
}

// Lets the GUI thread serve events for ms milliseconds.
void serve(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// A noise-20 step left part-way: by Cancel (until its thread has ended and
// the page is freed), and by a newer value (until that step's picture shows).
void runAbandonedSteps(AdvanceImageProcessing &dialog, QObject *runner, const QString &path, int runs)
{
    auto *cancel = dialog.findChild<QAbstractButton *>("cancel");
    Figures cancelled;
    Figures following;
    for (int i = 0; i < runs; ++i) {
        for (Figures *figures : {&cancelled, &following}) {
            dialog.close();
            dialog.setTabEnable(HOTPIXEL);
            dialog.setCurImage(path);
            dialog.show();
            auto *slider = dialog.findChild<QAbstractSlider *>("hotpixel_slider");
            slider->setValue(20);
            // Well into the step.
            serve(500);
            if (figures == &cancelled)
                measure(runner, [&] { cancel->click(); }, *figures);
            else
                measure(runner, [&] { slider->setValue(5); }, *figures);
        }
    }
    dialog.close();
    out << "cancel during noise 20: " << spread(cancelled.block) << "; " << spread(cancelled.shown) << "\n";
    out << "noise 5 after noise 20 left: " << spread(following.block) << "; " << spread(following.shown) << "\n";
    out.flush();
}

void runPage(int width, int height, int runs)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("page.jpg");
    cv::imwrite(QFile::encodeName(path).toStdString(), scanLike(width, height));

    AdvanceImageProcessing dialog;
    QObject *runner = dialog.findChild<QObject *>("adjustmentRunner");
    out << "== adjustment dialog: " << width << " x " << height << " page, " << runs
        << " runs, ms as min / median / max ==\n";
    out << "step: longest hold of the GUI thread; until the picture shows\n";
    out.flush();

    Figures open;
    for (int i = 0; i < runs; ++i) {
        dialog.close();
        dialog.setTabEnable(SHARPENING);
        measure(runner, [&] { dialog.setCurImage(path); }, open);
        dialog.show();
    }
    out << "open the page: " << spread(open.block) << "; " << spread(open.shown) << "\n";
    out.flush();

    struct Step {
        const char *name;
        int tab;
        const char *slider;
        int values[2];
    };
    const Step steps[] = {{"contrast 20 / 40", BANDC, "contrast_slider", {20, 40}},
                          {"gamma 0.5 / 1.5", GAMMA, "gamma_slider", {50, 150}},
                          {"sharpen 5 / 4", SHARPENING, "sharpen_slider", {5, 4}},
                          {"blur -5 / -4", SHARPENING, "sharpen_slider", {-5, -4}},
                          {"noise 5 / 6", HOTPIXEL, "hotpixel_slider", {5, 6}},
                          {"noise 20 / 19", HOTPIXEL, "hotpixel_slider", {20, 19}}};
    for (const Step &step : steps) {
        dialog.setTabEnable(step.tab);
        auto *slider = dialog.findChild<QAbstractSlider *>(step.slider);
        Figures figures;
        for (int i = 0; i < runs; ++i)
            measure(runner, [&] { slider->setValue(step.values[i % 2]); }, figures);
        measure(runner, [&] { slider->setValue(step.tab == GAMMA ? 100 : 0); }, figures);
        figures.block.pop_back();
        figures.shown.pop_back();
        out << step.name << ": " << spread(figures.block) << "; " << spread(figures.shown) << "\n";
        out.flush();
    }
    runAbandonedSteps(dialog, runner, path, runs);

    imagemagick window;
    Figures deskew;
    for (int i = 0; i < runs; ++i)
        measure(nullptr, [&] { window.setImage(QFile::encodeName(path).constData()); }, deskew);
    out << "deskew window, open the page: " << spread(deskew.block) << "; " << spread(deskew.shown) << "\n";
    out.flush();
}

// The main window's page view on a page of that size: two such pages listed,
// selected in turn; one turn of the page undone and redone; a gamma step
// saved from the adjustment dialog into the window, then saved over the page.
void runMainWindow(int width, int height, int runs)
{
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    const QString first = home.filePath("page-1.jpg");
    const QString second = home.filePath("page-2.jpg");
    cv::imwrite(QFile::encodeName(first).toStdString(), scanLike(width, height));
    QFile::copy(first, second);
    PageCatalogue::ensureFolder();
    {
        PageCatalogue catalogue;
        catalogue.open();
        catalogue.createTable();
        for (const QString &file : {first, second})
            catalogue.insertPage(home.path(), file, QStringLiteral("jpg"), 300);
    }

    auto *window = new TessaroMainwindow;
    window->resize(1200, 900);
    window->show();
    auto *list = window->findChild<QListWidget *>(QStringLiteral("listWidget"));
    auto action = [window](const char *name) { return window->findChild<QAction *>(QLatin1String(name)); };
    window->add_listweight(1, first, true);
    window->add_listweight(2, second, false);

    out << "== main window: " << width << " x " << height << " page, " << runs
        << " runs, ms as min / median / max ==\n";
    out.flush();
    Figures select;
    for (int i = 0; i < runs; ++i) {
        QListWidgetItem *item = list->item((i + 1) % 2);
        list->setCurrentItem(item);
        measure(nullptr, [&] { emit list->itemClicked(item); }, select);
    }
    out << "select the page: " << spread(select.block) << "; " << spread(select.shown) << "\n";
    out.flush();

    action("transfer_left")->trigger();
    Figures undo;
    Figures redo;
    for (int i = 0; i < runs; ++i) {
        measure(nullptr, [&] { action("undo")->trigger(); }, undo);
        measure(nullptr, [&] { action("redo")->trigger(); }, redo);
    }
    out << "undo: " << spread(undo.block) << "; " << spread(undo.shown) << "\n";
    out << "redo: " << spread(redo.block) << "; " << spread(redo.shown) << "\n";
    out.flush();

    auto *dialog = window->findChild<AdvanceImageProcessing *>();
    QObject *runner = dialog->findChild<QObject *>(QStringLiteral("adjustmentRunner"));
    auto *gamma = dialog->findChild<QAbstractSlider *>(QStringLiteral("gamma_slider"));
    auto *saveStep = dialog->findChild<QAbstractButton *>(QStringLiteral("saveImage"));
    Figures adjusted;
    Figures saved;
    for (int i = 0; i < runs; ++i) {
        action("gamma")->trigger();
        gamma->setValue(i % 2 ? 150 : 50);
        while (runner->property("busy").toBool())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        measure(nullptr, [&] { saveStep->click(); }, adjusted);
        measure(nullptr, [&] { action("save")->trigger(); }, saved);
    }
    out << "adjustment Save into the window: " << spread(adjusted.block) << "; " << spread(adjusted.shown) << "\n";
    out << "Save over the page: " << spread(saved.block) << "; " << spread(saved.shown) << "\n";
    out.flush();

    // Turning, zooming, then a split of the first page in two and the merge
    // of the halves, which leaves two pages again.
    Figures turned;
    Figures zoomed;
    Figures split;
    Figures merged;
    auto *box = window->findChild<PictureBox *>();
    for (int i = 0; i < runs; ++i) {
        measure(nullptr, [&] { action("transfer_right")->trigger(); }, turned);
        action("save")->trigger();
        // "zoomout" enlarges by a tenth of the page's size, "zoomin" goes back.
        for (const char *zoom : {"zoomout", "zoomin"}) {
            bool shown = false;
            const auto connection = QObject::connect(box, &PictureBox::displayUpdated, [&] { shown = true; });
            measure(nullptr,
                    [&] {
                        action(zoom)->trigger();
                        QElapsedTimer waited;
                        waited.start();
                        while (!shown && waited.elapsed() < 20000)
                            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                    },
                    zoomed);
            QObject::disconnect(connection);
        }
        QListWidgetItem *top = list->item(0);
        list->setCurrentItem(top);
        emit list->itemClicked(top);
        const QString file = top->toolTip();
        const int rows = QImageReader(file).size().height();
        measure(nullptr, [&] { window->SplitImage(file, rows / 2, 1); }, split);
        list->clearSelection();
        list->item(0)->setSelected(true);
        list->item(1)->setSelected(true);
        measure(nullptr, [&] { action("action_merge_tb")->trigger(); }, merged);
    }
    out << "turn right: " << spread(turned.block) << "; " << spread(turned.shown) << "\n";
    out << "zoom a step and back (until the new scale shows): " << spread(zoomed.block) << "; " << spread(zoomed.shown)
        << "\n";
    out << "split in two: " << spread(split.block) << "; " << spread(split.shown) << "\n";
    out << "merge the halves: " << spread(merged.block) << "; " << spread(merged.shown) << "\n";
    out.flush();
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // As the program does: a large page is larger than Qt's default limit.
    QImageReader::setAllocationLimit(0);
    const QStringList args = app.arguments();
    const int runs = std::max(1, args.size() > 1 ? args.at(1).toInt() : 5);
    runPage(2480, 3508, runs);
    if (args.contains(QStringLiteral("large"))) {
        runPage(10000, 14000, runs);
        runMainWindow(10000, 14000, runs);
    }
    // The main window's workers wait for jobs that never come.
    out.flush();
    std::_Exit(0);
}
