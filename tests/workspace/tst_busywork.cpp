// Work run off the GUI thread: the user's clicks and keys made meanwhile
// are dropped, never delivered once the work is over.
#include "busywork.h"

#include <QApplication>
#include <QAction>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

#include <atomic>

#include <qpa/qwindowsysteminterface.h>

class TestBusyWork : public QObject
{
    Q_OBJECT
private slots:
    void inputDuringWorkIsDropped_data();
    void inputDuringWorkIsDropped();
    void boxRaisedDuringWorkTakesInput();
    void shortcutDuringWorkIsDropped();
};

namespace {

// Input as the platform reports it: queued for the GUI thread from another
// thread, as a display connection's reader does.
void postClick(QWidget *widget)
{
    QWindow *window = widget->window()->windowHandle();
    const QPointF local = widget->mapTo(widget->window(), widget->rect().center());
    const QPointF global = widget->mapToGlobal(widget->rect().center());
    using Async = QWindowSystemInterface::AsynchronousDelivery;
    QWindowSystemInterface::handleMouseEvent<Async>(window, local, global, Qt::LeftButton, Qt::LeftButton,
                                                    QEvent::MouseButtonPress);
    QWindowSystemInterface::handleMouseEvent<Async>(window, local, global, Qt::NoButton, Qt::LeftButton,
                                                    QEvent::MouseButtonRelease);
}

void postKey(QWidget *widget, Qt::Key key, const QString &text)
{
    QWindow *window = widget->window()->windowHandle();
    using Async = QWindowSystemInterface::AsynchronousDelivery;
    QWindowSystemInterface::handleKeyEvent<Async>(window, QEvent::KeyPress, key, Qt::NoModifier, text);
    QWindowSystemInterface::handleKeyEvent<Async>(window, QEvent::KeyRelease, key, Qt::NoModifier, text);
}

// The GUI thread has taken every queued platform event, or it never will.
void waitUntilTaken()
{
    const QDeadlineTimer deadline(5000);
    while (QWindowSystemInterface::windowSystemEventsQueued() > 0 && !deadline.hasExpired())
        QThread::msleep(2);
}

} // namespace

void TestBusyWork::inputDuringWorkIsDropped_data()
{
    QTest::addColumn<bool>("noteShown");
    QTest::newRow("short work") << false;
    QTest::newRow("work under the note") << true;
}

void TestBusyWork::inputDuringWorkIsDropped()
{
    QFETCH(bool, noteShown);
    QWidget window;
    auto *button = new QPushButton("设置", &window);
    // Clicks leave the keys to the field.
    button->setFocusPolicy(Qt::NoFocus);
    auto *field = new QLineEdit(&window);
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(button);
    layout->addWidget(field);
    window.resize(200, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    field->setFocus();
    int clicks = 0;
    connect(button, &QPushButton::clicked, [&] { ++clicks; });

    // The way of posting reaches the window when nothing runs.
    postClick(button);
    postKey(field, Qt::Key_A, "a");
    QTRY_COMPARE(clicks, 1);
    QTRY_COMPARE(field->text(), QString("a"));

    std::atomic<bool> shown{false};
    runOffGui(
        [&](bool show) {
            if (show)
                shown = true;
        },
        [&] {
            // Under the note, the user goes on clicking and typing.
            const QDeadlineTimer deadline(5000);
            while (noteShown && !shown && !deadline.hasExpired())
                QThread::msleep(5);
            postClick(button);
            postClick(button);
            postKey(field, Qt::Key_B, "b");
            waitUntilTaken();
        });
    if (noteShown)
        QVERIFY(shown);
    QTest::qWait(50);
    QCOMPARE(clicks, 1);
    QCOMPARE(field->text(), QString("a"));

    // Input after the work counts again.
    postClick(button);
    QTRY_COMPARE(clicks, 2);
}

// A box that something other than the user raises meanwhile (a device
// error, the window manager's close) must be answerable: the wait cannot end
// before the box does.
void TestBusyWork::boxRaisedDuringWorkTakesInput()
{
    QWidget window;
    window.resize(200, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    std::atomic<bool> answered{false};
    bool clicked = false;
    QTimer::singleShot(0, &window, [&] {
        QMessageBox box(QMessageBox::Warning, "错误", "设备出错", QMessageBox::Ok, &window);
        QTimer::singleShot(50, &box, [&] { postClick(box.button(QMessageBox::Ok)); });
        // Without the click the box is closed from here, so the test ends.
        QTimer::singleShot(3000, &box, [&] { box.done(-1); });
        clicked = box.exec() == QMessageBox::Ok;
        answered = true;
    });
    runOffGui([](bool) {},
              [&] {
                  const QDeadlineTimer deadline(5000);
                  while (!answered && !deadline.hasExpired())
                      QThread::msleep(5);
              });
    QVERIFY(answered);
    QVERIFY(clicked);
}

// A key combination during the work runs no action either (Ctrl+S would
// save in the middle of an edit).
void TestBusyWork::shortcutDuringWorkIsDropped()
{
    QWidget window;
    auto *field = new QLineEdit(&window);
    QAction save("save", &window);
    save.setShortcut(QKeySequence("Ctrl+S"));
    window.addAction(&save);
    window.resize(200, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    field->setFocus();
    int hits = 0;
    connect(&save, &QAction::triggered, [&] { ++hits; });
    QWindow *handle = window.windowHandle();
    using Async = QWindowSystemInterface::AsynchronousDelivery;
    auto post = [&] {
        QWindowSystemInterface::handleKeyEvent<Async>(handle, QEvent::KeyPress, Qt::Key_S, Qt::ControlModifier, "\x13");
        QWindowSystemInterface::handleKeyEvent<Async>(handle, QEvent::KeyRelease, Qt::Key_S, Qt::ControlModifier, "\x13");
    };
    post();
    QTRY_COMPARE(hits, 1);
    runOffGui([](bool) {}, [&] { post(); waitUntilTaken(); });
    QTest::qWait(50);
    QCOMPARE(hits, 1);
}

QTEST_MAIN(TestBusyWork)
#include "tst_busywork.moc"
