// The user-log line: its layout, the login column, the byte limit that must
// not split a character, and whole lines from two writers at once.
#include "sanesandbox.h"
#include "userlog.h"

#include <QDir>
#include <QRegularExpression>
#include <QThread>
#include <QtTest>

// init() runs before each test and each data row. The new sandbox is constructed before reset()
// destroys the previous one, so the two briefly exist together.
class TestUserLog : public QObject
{
    Q_OBJECT
private slots:
    void init() { m_sandbox.reset(new SaneSandbox({})); }

    void lineLayout_data();
    void lineLayout();
    void longTextIsCutAtCharacter();
    void twoWritersKeepLinesWhole();
    void unwritableLogIsIgnored();
    void firstRunKeepsFirstLine();

private:
    QScopedPointer<SaneSandbox> m_sandbox;
};

// The login column is padded to 10 characters: "bob" gets 7 spaces and an unset name gives 10. The
// 13 characters of "administrator" are kept whole, with no space before the event.
void TestUserLog::lineLayout_data()
{
    QTest::addColumn<QByteArray>("login");
    // Tells an unset variable apart from one that is set but empty.
    QTest::addColumn<bool>("set");
    QTest::addColumn<QString>("event");
    QTest::addColumn<QString>("expected");
    QTest::newRow("short name") << QByteArray("bob") << true << "打开扫描仪：扫描仪 M7"
                                << "        用户名:bob       打开扫描仪：扫描仪 M7";
    QTest::newRow("long name whole") << QByteArray("administrator") << true << "缓存已清除"
                                     << "        用户名:administrator缓存已清除";
    QTest::newRow("unset") << QByteArray() << false << "缓存已清除" << "        用户名:          缓存已清除";
    QTest::newRow("format characters are data")
        << QByteArray("bob") << true << "删除扫描件：/home/b/100%s \"x\"%n.jpg"
        << "        用户名:bob       删除扫描件：/home/b/100%s \"x\"%n.jpg";
}

void TestUserLog::lineLayout()
{
    QFETCH(QByteArray, login);
    QFETCH(bool, set);
    QFETCH(QString, event);
    QFETCH(QString, expected);
    if (set)
        qputenv("LOGNAME", login);
    else
        qunsetenv("LOGNAME");

    appendUserLog(event);
    const QStringList lines = m_sandbox->userLogLines();
    QCOMPARE(lines.size(), 1);
    static const QRegularExpression stamp("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}$");
    // The stamp takes 19 characters, 10 for the date, a space and 8 for the time; the rest is
    // compared exactly.
    QVERIFY2(stamp.match(lines.at(0).left(19)).hasMatch(), qPrintable(lines.at(0)));
    QCOMPARE(lines.at(0).mid(19), expected);
}

void TestUserLog::longTextIsCutAtCharacter()
{
    qputenv("LOGNAME", "bob");
    // 3-byte characters; the 1023-byte limit falls inside one of them.
    appendUserLog(QString("扫描件：") + QString(600, QChar(0x6587)));
    QFile f(m_sandbox->userLogFile());
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    QVERIFY(bytes.endsWith("\n"));
    // Drops the 19-byte stamp and the final newline, neither of which counts towards the limit.
    const QByteArray body = bytes.mid(19, bytes.size() - 20);
    QVERIFY(body.size() <= 1023);
    // The fixed part is 28 bytes and the event's prefix 12, leaving 983 for the long run. That
    // fits 327 characters of 3 bytes, so the body is 1021 bytes; 1018 would mean one character too
    // many was cut.
    QVERIFY(body.size() > 1018);
    // A split character would decode to a replacement character and not convert back to the same
    // bytes.
    QCOMPARE(QString::fromUtf8(body).toUtf8(), body);
    QVERIFY(!QString::fromUtf8(body).contains(QChar::ReplacementCharacter));
}

void TestUserLog::twoWritersKeepLinesWhole()
{
    // Set before the threads start, because the environment is shared by the whole process.
    qputenv("LOGNAME", "bob");
    auto writeMany = [](QChar c) {
        return QThread::create([c] {
            for (int i = 0; i < 1000; ++i)
                appendUserLog(QString("扫描件：") + QString(200, c) + QString::number(i));
        });
    };
    // QThread::create returns a thread that is not yet running and belongs to the caller, hence
    // the start, wait and delete below.
    QThread *a = writeMany('a');
    QThread *b = writeMany('b');
    a->start();
    b->start();
    a->wait();
    b->wait();
    delete a;
    delete b;
    const QStringList lines = m_sandbox->userLogLines();
    QCOMPARE(lines.size(), 2000);
    // Requires 200 equal letters followed by the counter, so a line mixing both writers cannot
    // match. These lines stay far below the byte limit and are not cut.
    static const QRegularExpression whole("^.{19}        用户名:bob       扫描件：(a{200}|b{200})\\d+$");
    for (const QString &line : lines)
        QVERIFY2(whole.match(line).hasMatch(), qPrintable(line));
}

void TestUserLog::unwritableLogIsIgnored()
{
    // The log path is a folder: the line is lost, nothing else happens.
    QVERIFY(QDir().mkpath(m_sandbox->userLogFile()));
    appendUserLog("缓存已清除");
    QVERIFY(QFileInfo(m_sandbox->userLogFile()).isDir());
}

void TestUserLog::firstRunKeepsFirstLine()
{
    // No configuration folder yet: the first line makes it and is kept.
    const QString root = m_sandbox->root() + "/first-run";
    qputenv("VXSCAN_ROOT", QFile::encodeName(root));
    appendUserLog("打开扫描仪：DemoScan 100");
    const QStringList lines = SaneSandbox::readLines(root + "/vxconfig/USR_LOG.txt");
    QCOMPARE(lines.size(), 1);
    // Only the end is compared, because the stamp varies and this test does not set LOGNAME.
    QVERIFY(lines.at(0).endsWith("打开扫描仪：DemoScan 100"));
}

QTEST_MAIN(TestUserLog)
#include "tst_userlog.moc"
