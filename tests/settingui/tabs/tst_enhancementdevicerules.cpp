// Table tests of the enhancement and device tab rules that are arithmetic
// on plain values.
#include "tabrules_device.h"
#include "tabrules_enhancement.h"

#include <QtTest>

using namespace tabrules;

// Calls four rule functions with plain values and compares what they return, without building a
// dialog. Each function has a table slot and a test slot; the column names given to addColumn must
// match those in QFETCH, in name and type. CachePanel is declared as a metatype because the test
// tables store their cells by type.
Q_DECLARE_METATYPE(tabrules::CachePanel)

class TestEnhancementDeviceRules : public QObject
{
    Q_OBJECT
private slots:
    void despeckleRange_data();
    void despeckleRange();
    void backgroundModes_data();
    void backgroundModes();
    void powerOff_data();
    void powerOff();
    void cachePanel_data();
    void cachePanel();
};

void TestEnhancementDeviceRules::despeckleRange_data()
{
    QTest::addColumn<int>("dots");
    QTest::addColumn<int>("range");
    QTest::addColumn<int>("expect");

    // Each window edge: the last count a window of side 2k+1 holds, and
    // the first one that needs the next window.
    QTest::newRow("0 needs nothing") << 0 << 1 << 1;
    QTest::newRow("8 needs nothing") << 8 << 1 << 1;
    // A window of side 2k+1 holds its cells less one: 3 x 3 gives 8 and 5 x 5 gives 24. So 9 is
    // the first count that needs range 2.
    QTest::newRow("9") << 9 << 1 << 2;
    QTest::newRow("24") << 24 << 1 << 2;
    QTest::newRow("25") << 25 << 1 << 3;
    QTest::newRow("48") << 48 << 1 << 3;
    QTest::newRow("49") << 49 << 1 << 4;
    QTest::newRow("80") << 80 << 1 << 4;
    QTest::newRow("81") << 81 << 1 << 5;
    QTest::newRow("120") << 120 << 1 << 5;
    QTest::newRow("121") << 121 << 1 << 6;
    QTest::newRow("168") << 168 << 1 << 6;
    QTest::newRow("169") << 169 << 1 << 7;
    QTest::newRow("224") << 224 << 1 << 7;
    QTest::newRow("225") << 225 << 1 << 8;
    // Range 8 holds 17 x 17 - 1 = 288 dots, so 255 still fits, while range 7 ends at 224.
    QTest::newRow("255") << 255 << 1 << 8;
    QTest::newRow("equal to the minimum") << 100 << 5 << 5;
    QTest::newRow("wider range kept") << 255 << 10 << 10;
    // Three dots need only range 1, but the rule never lowers a range, so 30 stays.
    QTest::newRow("small count keeps a wide range") << 3 << 30 << 30;
}

void TestEnhancementDeviceRules::despeckleRange()
{
    QFETCH(int, dots);
    QFETCH(int, range);
    QFETCH(int, expect);
    QCOMPARE(coupledDespeckleRange(dots, range), expect);
}

void TestEnhancementDeviceRules::backgroundModes_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("expect");

    // An empty result means there is no new list to fill in. The caller can then keep the items it
    // has, as the dialog does when processing is set to none.
    QTest::newRow("none keeps the list") << 0 << QStringList();
    QTest::newRow("smoothing") << 1 << QStringList{"自动", "网纹"};
    QTest::newRow("removal") << 2 << QStringList{"白色", "自动"};
    QTest::newRow("no row") << -1 << QStringList();
}

void TestEnhancementDeviceRules::backgroundModes()
{
    QFETCH(int, row);
    QFETCH(QStringList, expect);
    QCOMPARE(backgroundModeItems(row), expect);
}

void TestEnhancementDeviceRules::powerOff_data()
{
    QTest::addColumn<int>("saving");
    QTest::addColumn<int>("off");
    QTest::addColumn<int>("expect");

    QTest::newRow("saving below off") << 15 << 120 << 120;
    // The result is the larger of the two times. No device maximum enters here; that limit comes
    // from the scroll bar's range.
    QTest::newRow("saving raised above off") << 200 << 120 << 200;
    QTest::newRow("off dragged below saving") << 15 << 10 << 15;
    QTest::newRow("equal") << 60 << 60 << 60;
}

void TestEnhancementDeviceRules::powerOff()
{
    QFETCH(int, saving);
    QFETCH(int, off);
    QFETCH(int, expect);
    QCOMPARE(coupledPowerOffTime(saving, off), expect);
}

void TestEnhancementDeviceRules::cachePanel_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<CachePanel>("expect");

    // Row 0 has a panel of its own, the image count, although the mode is called none. The memory
    // panel serves both row 2 and a list with no current row.
    QTest::newRow("none: image count") << 0 << CachePanel::ImageCount;
    QTest::newRow("sheets") << 1 << CachePanel::SheetCount;
    QTest::newRow("memory") << 2 << CachePanel::Memory;
    QTest::newRow("no row: memory") << -1 << CachePanel::Memory;
}

void TestEnhancementDeviceRules::cachePanel()
{
    QFETCH(int, row);
    QFETCH(CachePanel, expect);
    QCOMPARE(cachePanelFor(row), expect);
}

// The rules need no application object, so none is created. A test that builds widgets couldn't
// run under this macro.
QTEST_APPLESS_MAIN(TestEnhancementDeviceRules)
#include "tst_enhancementdevicerules.moc"
