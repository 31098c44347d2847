// The device settings tab: the power times, the cache panels and the
// manual eject through the fake backend.

#include "formchild.h"
#include "modalanswerer.h"
#include "pellionsettingui.h"
#include "sanesandbox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>

#include <sane/sane.h>

#include <memory>

namespace {

// Checks that the two power times keep their order, that the cache mode shows the right panel, and
// that a manual eject reaches the backend as option writes. One sandbox serves the whole run,
// while each row gets its own dialog. An eject row writes its scenario file, starts SANE, binds
// the dialog and clicks twice, then compares the new lines in the sandbox's call log with the
// expected ones. This helper builds that scenario; its fixed first option starts with the eject
// option's name, so a lookup by prefix would find the wrong one.
QString scenarioWith(const QString &ejectLine)
{
    return QStringLiteral("device dev | Pellion | PS-286 | sheetfed scanner\n"
                          "option eject-paper-opposite-side | Other side | BOOL | NONE | 4 | | none | 0\n")
           + ejectLine + QLatin1Char('\n');
}

} // namespace

class TestDeviceTab : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init() { m_dialog = std::make_unique<PellionSettingUI>(); }
    void cleanup() { m_dialog.reset(); }

    void powerTimes_data();
    void powerTimes();
    void cachePanels_data();
    void cachePanels();
    void cacheValueLabels();
    void manualEject_data();
    void manualEject();

private:
    std::unique_ptr<SaneSandbox> m_sandbox;
    std::unique_ptr<PellionSettingUI> m_dialog;
};

void TestDeviceTab::initTestCase()
{
    // One SANE configuration for the whole run (libsane reads it once);
    // each eject case writes its own scenario before sane_init.
    m_sandbox = std::make_unique<SaneSandbox>(QStringList{QStringLiteral("fakescan")});
}

void TestDeviceTab::cleanupTestCase()
{
    m_sandbox.reset();
}

void TestDeviceTab::powerTimes_data()
{
    QTest::addColumn<int>("offMaximum");    // the device's power-off maximum
    QTest::addColumn<bool>("savingOn");     // the power-saving switch
    QTest::addColumn<QStringList>("steps"); // "saving N" or "off N", in order
    QTest::addColumn<int>("expectSaving");
    QTest::addColumn<int>("expectOff");

    // The power-off time may not fall below the saving time. A new dialog has saving 15 and off
    // 120, so saving 200 pulls off up to 200, while saving 5 changes nothing else.
    QTest::newRow("saving above off raises off") << 480 << true << QStringList{"saving 200"} << 200 << 200;
    QTest::newRow("saving below off leaves it") << 480 << true << QStringList{"saving 5"} << 5 << 120;
    // Off 10 lies under the starting saving time of 15 and is lifted back to 15. The next row
    // expects the same with the saving switch off.
    QTest::newRow("off below saving goes back") << 480 << true << QStringList{"off 10"} << 15 << 15;
    QTest::newRow("switched off saving still holds") << 480 << false << QStringList{"off 10"} << 15 << 15;
    // The device's maximum wins over the coupling: off should follow saving to 200 but stops at
    // 100.
    QTest::newRow("off maximum below saving") << 100 << true << QStringList{"saving 200"} << 200 << 100;
    // Off 50 is below saving 200, so it is pushed up again and ends at its maximum of 100, not at
    // 50.
    QTest::newRow("off dragged under saving at its maximum")
        << 100 << true << QStringList{"saving 200", "off 50"} << 200 << 100;
    // Loaded in this order: saving 200 raises off before the stored 100.
    QTest::newRow("stored 200 and 100") << 480 << true << QStringList{"saving 200", "off 100"} << 200 << 200;
}

void TestDeviceTab::powerTimes()
{
    QFETCH(int, offMaximum);
    QFETCH(bool, savingOn);
    QFETCH(QStringList, steps);
    QFETCH(int, expectSaving);
    QFETCH(int, expectOff);

    auto *saving = child<QScrollBar>(m_dialog.get(), "powersaving_time");
    auto *off = child<QScrollBar>(m_dialog.get(), "poweroff_time");
    // Has to come before the steps, so that they run under the device's limit. With a maximum of
    // 100 the starting off time of 120 is clamped at once.
    off->setRange(1, offMaximum);
    // Power saving is on in a new dialog, so one click turns it off. The check below confirms that
    // the saving bar follows the switch.
    if (!savingOn)
        child<QCheckBox>(m_dialog.get(), "powersaving")->click();
    QCOMPARE(saving->isEnabled(), savingOn);

    for (const QString &step : steps) {
        // "off 50" gives the bar in part 0 and the value in part 1. A first word other than
        // "saving" selects the power-off bar.
        const QStringList parts = step.split(QLatin1Char(' '));
        (parts.at(0) == QLatin1String("saving") ? saving : off)->setValue(parts.at(1).toInt());
    }

    QCOMPARE(saving->value(), expectSaving);
    QCOMPARE(off->value(), expectOff);
    // The labels must show the values after coupling and clamping, also for the bar that the step
    // did not touch.
    QCOMPARE(child<QLabel>(m_dialog.get(), "powersaving_value")->text(), QString::number(expectSaving));
    QCOMPARE(child<QLabel>(m_dialog.get(), "poweroff_value")->text(), QString::number(expectOff));
}

void TestDeviceTab::cachePanels_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("shown");

    // Row -1 leaves the list alone, to check which panel shows before any signal has fired.
    QTest::newRow("as built") << -1 << "cachemode_none";
    QTest::newRow("无") << 0 << "cachemode_none";
    QTest::newRow("纸张数量") << 1 << "cachemode_pagecount";
    QTest::newRow("内存模式") << 2 << "cachemode_memory";
}

void TestDeviceTab::cachePanels()
{
    QFETCH(int, row);
    QFETCH(QString, shown);

    auto *mode = child<QComboBox>(m_dialog.get(), "cachemode");
    if (row >= 0) {
        // Goes to a different row first, 1 when the target is 2 and otherwise 2, because setting
        // the current row again would emit no signal and test nothing.
        mode->setCurrentIndex(row == 2 ? 1 : 2);
        mode->setCurrentIndex(row);
    }

    // The dialog is never shown, so isVisible would be false for the three panels alike. isHidden
    // reports the panel's own flag and works without a window on screen.
    for (const char *panel : {"cachemode_none", "cachemode_pagecount", "cachemode_memory"})
        QCOMPARE(!child<QWidget>(m_dialog.get(), panel)->isHidden(), shown == QLatin1String(panel));
}

void TestDeviceTab::cacheValueLabels()
{
    const char *const rows[][2] = {{"cachemode_value", "cachemode_value_label"},
                                   {"cachemode_image_num", "cachemode_image_num_label"},
                                   {"cachemode_page_num", "cachemode_page_num_label"}};
    for (const auto &r : rows) {
        auto *bar = child<QScrollBar>(m_dialog.get(), r[0]);
        bar->setValue(bar->maximum());
        QCOMPARE(child<QLabel>(m_dialog.get(), r[1])->text(), QString::number(bar->maximum()));
    }
    // The switches open the rows they guard.
    child<QCheckBox>(m_dialog.get(), "cachemode_use_default")->click();
    QVERIFY(child<QWidget>(m_dialog.get(), "cachemode_widget")->isEnabled());
    child<QCheckBox>(m_dialog.get(), "cachemode_image_num_default")->click();
    QVERIFY(child<QWidget>(m_dialog.get(), "cachemode_widget_image_num")->isEnabled());
}

void TestDeviceTab::manualEject_data()
{
    QTest::addColumn<QString>("ejectLine"); // empty: no device bound
    QTest::addColumn<int>("expectPresses");

    // What the device makes of a press is its own affair: the dialog shows
    // nothing either way.
    QTest::newRow("button") << "option eject-paper | Eject | BUTTON | NONE | 0 | | none |" << 2;
    // The option is found without regard to case, but it is written under the device's own
    // spelling.
    QTest::newRow("name in other case") << "option Eject-Paper | Eject | BUTTON | NONE | 0 | | none |" << 2;
    QTest::newRow("no such option") << "option calibrate | Calibrate | BUTTON | NONE | 0 | | none |" << 0;
    // The right name is not enough: an option that isn't a button must not be written.
    QTest::newRow("declared as a number") << "option eject-paper | Eject | INT | NONE | 4 | | none | 0" << 0;
    // An inactive button is still pressed. The dialog leaves it to the backend to accept or
    // refuse.
    QTest::newRow("inactive button")
        << "option eject-paper | Eject | BUTTON | NONE | 0 | SOFT_SELECT|SOFT_DETECT|INACTIVE | none |" << 2;
    // An empty line keeps the handle null and skips the binding, so the clicks must do nothing.
    QTest::newRow("unbound dialog") << QString() << 0;
}

void TestDeviceTab::manualEject()
{
    QFETCH(QString, ejectLine);
    QFETCH(int, expectPresses);

    SANE_Handle handle = nullptr;
    if (!ejectLine.isEmpty()) {
        QFile scenario(m_sandbox->root() + QStringLiteral("/scenario.txt"));
        QVERIFY(scenario.open(QIODevice::WriteOnly | QIODevice::Truncate));
        scenario.write(scenarioWith(ejectLine).toUtf8());
        // Closing flushes the buffered text, so the backend finds the whole scenario when SANE
        // starts.
        scenario.close();
        QCOMPARE(sane_init(nullptr, nullptr), SANE_STATUS_GOOD);
        QCOMPARE(sane_open("fakescan:dev", &handle), SANE_STATUS_GOOD);
        QCOMPARE(m_dialog->set_device(handle), 1);
    }
    // Counted after the binding, so that calls logged while opening and binding are left out of
    // the comparison.
    const int logged = m_sandbox->calls().size();

    // Must exist before the clicks, to notice a message box that they might open. The last check
    // expects that it saw none.
    ModalAnswerer answerer;
    auto *eject = child<QPushButton>(m_dialog.get(), "eject_paper_manual");
    eject->click();
    eject->click();

    // The log is copied before SANE is closed, and SANE is closed before the comparison. A failed
    // check returns at once and would otherwise leave the library open for the next row.
    const QStringList calls = m_sandbox->calls().mid(logged);
    if (handle) {
        sane_close(handle);
        sane_exit();
    }

    // The backend logs the option under its own name.
    const QString optionName = ejectLine.section(QLatin1Char('|'), 0, 0).section(QLatin1Char(' '), 1, 1);
    // For "option Eject-Paper | ..." the cut at the bar and then at the space gives Eject-Paper,
    // so two presses expect "set Eject-Paper" twice. With zero presses the expected list is empty.
    QCOMPARE(calls, QStringList(expectPresses, QStringLiteral("set ") + optionName));

    QVERIFY(answerer.seen().isEmpty());
}

QTEST_MAIN(TestDeviceTab)
#include "tst_devicetab.moc"
