// The system part of the information tab, read from fixture copies of the
// process information files.

#include "systeminfo.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// Writes `content` to a fixture file; a null content leaves no file.
QString fixture(const QTemporaryDir &dir, const QByteArray &content)
{
    const QString path = dir.filePath(QStringLiteral("fixture"));
    // Null and empty differ here: the missing-file rows pass QByteArray(), which leaves the path
    // without a file, while an empty but non-null array would create an empty file.
    if (!content.isNull()) {
        // Leaving this scope closes f, so the content is on disk before the path reaches the
        // function under test.
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(content);
    }
    return path;
}

} // namespace

class TestSystemInfo : public QObject
{
    Q_OBJECT

private slots:
    void os_data();
    void os();
    void cpu_data();
    void cpu();
    void memory_data();
    void memory();
};

void TestSystemInfo::os_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("expected");

    const QByteArray version("Linux version 6.1.0-18-arm64 (debian-kernel@lists.debian.org) #1 SMP Debian\n");
    // The line end of the file stays and one more follows it, so this text ends in two.
    QTest::newRow("version line kept whole") << version
                                            << QStringLiteral("系统信息：") + QString::fromUtf8(version) + "\n";
    // Longer than one read of the original buffer: still appended unchanged.
    const QByteArray longLine = QByteArray(2500, 'v') + "\nsecond\n";
    QTest::newRow("long line") << longLine << QStringLiteral("系统信息：") + QString::fromUtf8(longLine) + "\n";
    QTest::newRow("missing file") << QByteArray() << QStringLiteral("系统信息：\n");
}

void TestSystemInfo::os()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    QCOMPARE(pellion::osInfoText(fixture(dir, content)), expected);
}

void TestSystemInfo::cpu_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("expected");

    // The value is whatever follows the key, so the tab and colon stay in front. Indentation
    // before the key is skipped, the trailing spaces and carriage return are dropped, and the
    // second model line is ignored.
    QTest::newRow("first model line, separator kept")
        << QByteArray("processor\t: 0\nvendor_id\t: GenuineIntel\n\n  model name\t: Intel(R) Xeon(R) CPU  \r\n"
                      "processor\t: 1\nmodel name\t: Other CPU\n")
        << QStringLiteral("CPU信息：\t: Intel(R) Xeon(R) CPU\n");
    QTest::newRow("no model line (arm64)")
        << QByteArray("processor\t: 0\nBogoMIPS\t: 48.00\nCPU implementer\t: 0x41\n")
        << QStringLiteral("CPU信息：\n");
    QTest::newRow("key is case-sensitive") << QByteArray("Model Name\t: X\n") << QStringLiteral("CPU信息：\n");
    // The system text ends its line even without a file; the CPU text stops after the label. A
    // file that can be read but has no model line still gets the line end.
    QTest::newRow("missing file: no line end") << QByteArray() << QStringLiteral("CPU信息：");
}

void TestSystemInfo::cpu()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    QCOMPARE(pellion::cpuInfoText(fixture(dir, content)), expected);
}

void TestSystemInfo::memory_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("expected");

    // The padding after each colon is copied too: eight spaces for the total, nine for the free
    // amount. The commented MemFree line does not count.
    QTest::newRow("total and free as written")
        << QByteArray("MemTotal:        8039488 kB\n\n# MemFree: 1 kB\nMemFree:         2290168 kB\n"
                      "MemAvailable:    5764920 kB\nBuffers:          146772 kB\n")
        << QStringLiteral("内存容量：        8039488 kB\n剩余内存：         2290168 kB\n");
    // With neither value found the whole text is empty, labels included.
    QTest::newRow("blank and comment lines only") << QByteArray("\n   \n# MemTotal: 5 kB\n") << QString();
    QTest::newRow("missing file") << QByteArray() << QString();
}

void TestSystemInfo::memory()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    QCOMPARE(pellion::memoryInfoText(fixture(dir, content)), expected);
}

QTEST_GUILESS_MAIN(TestSystemInfo)
#include "tst_systeminfo.moc"
