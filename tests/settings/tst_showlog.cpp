// The user-log viewer: newest line first, and the log is emptied only when
// the user cleared a list that was really read from it.
#include "sanesandbox.h"
#include "showlog.h"
#include "userlog.h"

#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

namespace {

// Puts known bytes into the sandbox's user log, opens the viewer on it and compares the listed
// rows, then presses buttons or closes the window and compares the file's bytes again. The helpers
// do the file access and reach the widgets by object name. One test runs a table of logs and
// closing steps; the other lets the log appear after the viewer has tried to read it.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    // The marker keeps a file that cannot be opened apart from an empty one, which gives no bytes.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // A failed check leaves this helper, not the test that called it, though the test is still
    // marked as failed. On success the file closes at the end of the function, so the bytes are on
    // disk before a viewer reads them.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QStringList listed(showLog &viewer)
{
    QStringList rows;
    auto *list = viewer.findChild<QListWidget *>(QStringLiteral("listWidget"));
    for (int i = 0; i < list->count(); ++i)
        rows << list->item(i)->text();
    return rows;
}

void press(showLog &viewer, const char *name)
{
    viewer.findChild<QPushButton *>(QLatin1String(name))->click();
}

} // namespace

class TestShowLog : public QObject
{
    Q_OBJECT
private slots:
    void init() { m_sandbox.reset(new SaneSandbox({})); }

    void viewAndEmpty_data();
    void viewAndEmpty();
    void unreadLogIsKept();

private:
    QScopedPointer<SaneSandbox> m_sandbox;
};

void TestShowLog::viewAndEmpty_data()
{
    QTest::addColumn<QByteArray>("log");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("steps"); // "clear", then "close" (button) or "x" (title bar)
    QTest::addColumn<QByteArray>("after");

    const QByteArray abc = "A\nB\nC\n";
    QTest::newRow("newest first") << abc << QStringList{"C", "B", "A"} << "close" << abc;
    QTest::newRow("last line without end") << QByteArray("A\nB") << QStringList{"B", "A"} << "close"
                                           << QByteArray("A\nB");
    // An empty line inside the log keeps its own row, while the final line end adds none.
    QTest::newRow("empty line inside") << QByteArray("A\n\nB\n") << QStringList{"B", "", "A"} << "close"
                                       << QByteArray("A\n\nB\n");
    QTest::newRow("chinese") << QByteArray("2024-05-01 12:00:00        用户名:张三      缓存已清除\n")
                             << QStringList{"2024-05-01 12:00:00        用户名:张三      缓存已清除"} << "close"
                             << QByteArray("2024-05-01 12:00:00        用户名:张三      缓存已清除\n");
    // An emptied log holds a single line end, not zero bytes.
    QTest::newRow("clear then close") << abc << QStringList{"C", "B", "A"} << "clear close" << QByteArray("\n");
    // Clearing changes just the list; closing by the title bar leaves the file as it was.
    QTest::newRow("clear then title bar") << abc << QStringList{"C", "B", "A"} << "clear x" << abc;
    // The log was read and gave no rows, so the button leaves the same single line end as after
    // clearing.
    QTest::newRow("zero bytes") << QByteArray() << QStringList() << "close" << QByteArray("\n");
    QTest::newRow("emptied before") << QByteArray("\n") << QStringList{""} << "close" << QByteArray("\n");
}

void TestShowLog::viewAndEmpty()
{
    QFETCH(QByteArray, log);
    QFETCH(QStringList, rows);
    QFETCH(QString, steps);
    QFETCH(QByteArray, after);

    const QString path = m_sandbox->userLogFile();
    writeAll(path, log);
    showLog viewer(nullptr);
    QCOMPARE(viewer.windowTitle(), QStringLiteral("日志管理"));
    viewer.showUserLog(path);
    viewer.show();
    QCOMPARE(listed(viewer), rows);

    // "clear close" becomes two actions, run in order. A step that is neither word, such as "x",
    // closes the window directly without the button.
    const QStringList actions = steps.split(QLatin1Char(' '));
    for (const QString &action : actions) {
        if (action == QLatin1String("clear"))
            press(viewer, "clear");
        else if (action == QLatin1String("close"))
            press(viewer, "close");
        else
            viewer.close();
    }
    QVERIFY(!viewer.isVisible());
    QCOMPARE(readAll(path), after);
}

void TestShowLog::unreadLogIsKept()
{
    // The viewer opened while the log could not be read (here: it did not
    // exist yet); a line written meanwhile must survive "关闭", with or
    // without "清空日志".
    const QString path = m_sandbox->userLogFile();
    for (bool cleared : {false, true}) {
        // The first round leaves a written log behind, so it is removed to make the second viewer
        // start without a file too.
        QFile::remove(path);
        showLog viewer(nullptr);
        viewer.showUserLog(path);
        viewer.show();
        QVERIFY(listed(viewer).isEmpty());

        appendUserLog(QStringLiteral("缓存已清除"));
        // Taken before the buttons are pressed, as the bytes that must still be there afterwards.
        const QByteArray written = readAll(path);
        // Just the ending is compared, as the line is longer than the text passed in.
        QVERIFY(written.endsWith("缓存已清除\n"));

        if (cleared)
            press(viewer, "clear");
        press(viewer, "close");
        QVERIFY(!viewer.isVisible());
        QCOMPARE(readAll(path), written);
    }
}

QTEST_MAIN(TestShowLog)
#include "tst_showlog.moc"
