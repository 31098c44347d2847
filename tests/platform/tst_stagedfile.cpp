// The staged file: its content takes the target's name only on commit, and
// only after the wait for the disk, which is paid where an earlier file is
// replaced (also one that took the name during the write) and for a new name
// unless the caller lets it be written back lazily; no descriptor is left
// open whichever way it ends. Any name the folder takes can be written, the
// file is committed or removed in its folder wherever that has moved, and
// what a killed run leaves is removed by a later one, never what a run still
// going writes nor a file not of the program's own naming.
#include "diskwaits.h"
#include "killedchild.h"
#include "stagedfile.h"
#include "stagingrecord.h"
#include "testpages.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

Q_DECLARE_METATYPE(StagedFile::NewName)

using namespace PageFixtures;

namespace {

std::string local(const QString &path)
{
    return QFile::encodeName(path).toStdString();
}

bool writeAll(int fd, const QByteArray &bytes)
{
    return ::write(fd, bytes.constData(), size_t(bytes.size())) == ssize_t(bytes.size());
}

int openDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
}

QStringList allFiles(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

} // namespace

class TestStagedFile : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void diskWait_data();
    void diskWait();
    void noDescriptorLeft();
    void longestName_data();
    void longestName();
    void folderMovedMeanwhile_data();
    void folderMovedMeanwhile();
    void leftoversOfAKilledRun();

private:
    // The records of the staged files go to a home folder of the test's own.
    QTemporaryDir m_home;
};

void TestStagedFile::initTestCase()
{
    if (!KilledChild::inChild())
        qputenv("HOME", QFile::encodeName(m_home.path()));
}

void TestStagedFile::diskWait_data()
{
    QTest::addColumn<StagedFile::NewName>("newName");
    QTest::addColumn<bool>("earlier");
    QTest::addColumn<bool>("takenMeanwhile");
    QTest::addColumn<int>("fsyncs");
    QTest::newRow("new name") << StagedFile::DurableNewName << false << false << 1;
    QTest::newRow("earlier file") << StagedFile::DurableNewName << true << false << 1;
    QTest::newRow("lazy: new name") << StagedFile::LazyNewName << false << false << 0;
    QTest::newRow("lazy: earlier file") << StagedFile::LazyNewName << true << false << 1;
    QTest::newRow("lazy: name taken during the write") << StagedFile::LazyNewName << false << true << 1;
}

void TestStagedFile::diskWait()
{
    QFETCH(StagedFile::NewName, newName);
    QFETCH(bool, earlier);
    QFETCH(bool, takenMeanwhile);
    QFETCH(int, fsyncs);
    QTemporaryDir dir;
    const QString target = dir.filePath("out.pdf");
    if (earlier)
        QVERIFY(writeFileBytes(target, "yesterday's report"));
    StagedFile file;
    QVERIFY(file.create(local(target), newName));
    QVERIFY(writeAll(file.fd(), "first page "));
    file.startWriteback();
    QVERIFY(writeAll(file.fd(), "second page"));
    file.startWriteback();
    if (takenMeanwhile)
        QVERIFY(writeFileBytes(target, "someone else's"));
    DiskWaits::reset();
    // The wait comes before the rename: a crash in between must not leave
    // the name to content that is not on the disk yet.
    QByteArrayList seen;
    DiskWaits::onWait([&] { seen << fileBytes(target); });
    QVERIFY(file.commit());
    QCOMPARE(DiskWaits::count(), fsyncs);
    DiskWaits::reset();
    const QByteArray before = takenMeanwhile ? "someone else's" : earlier ? "yesterday's report" : "";
    QCOMPARE(seen, QByteArrayList(fsyncs, before));
    QCOMPARE(fileBytes(target), QByteArray("first page second page"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"out.pdf"}));
}

void TestStagedFile::noDescriptorLeft()
{
    QTemporaryDir dir;
    const QString target = dir.filePath("out.tiff");
    QVERIFY(writeFileBytes(target, "earlier"));
    // The record of this process's staged files stays open while it runs.
    StagedFile().create(local(target));
    const int before = openDescriptors();
    {
        StagedFile committed;
        QVERIFY(committed.create(local(dir.filePath("new.tiff"))));
        QVERIFY(committed.commit());
        StagedFile discarded;
        QVERIFY(discarded.create(local(target)));
        QVERIFY(writeAll(discarded.fd(), "unfinished"));
        discarded.discard();
        QCOMPARE(discarded.fd(), -1);
        StagedFile dropped;
        QVERIFY(dropped.create(local(target)));
        // A second create starts over.
        QVERIFY(dropped.create(local(target)));
        QVERIFY(writeAll(dropped.fd(), "unfinished"));
    }
    QCOMPARE(openDescriptors(), before);
    QCOMPARE(fileBytes(target), QByteArray("earlier"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"new.tiff", "out.tiff"}));
}

void TestStagedFile::longestName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("earlier");
    QTest::addColumn<bool>("taken");
    // 85 characters of three bytes each: the 255 bytes a name may have.
    const QString longest(85, QChar(0x62a5));
    QTest::newRow("255 bytes, new") << longest << false << true;
    QTest::newRow("255 bytes, replacing") << longest << true << true;
    QTest::newRow("255 ASCII bytes") << QString(255, u'a') << false << true;
    QTest::newRow("256 bytes") << longest + u'a' << false << false;
}

// Whatever name the folder takes, and only such a name.
void TestStagedFile::longestName()
{
    QFETCH(QString, name);
    QFETCH(bool, earlier);
    QFETCH(bool, taken);
    QTemporaryDir dir;
    const QString target = dir.filePath(name);
    if (earlier)
        QVERIFY(writeFileBytes(target, "earlier"));
    StagedFile file;
    QCOMPARE(file.create(local(target)), taken);
    if (taken) {
        QVERIFY(writeAll(file.fd(), "content"));
        QVERIFY(file.commit());
        QCOMPARE(fileBytes(target), QByteArray("content"));
    }
    QCOMPARE(allFiles(dir.path()), taken ? QStringList(name) : QStringList());
}

void TestStagedFile::folderMovedMeanwhile_data()
{
    QTest::addColumn<bool>("commit");
    QTest::newRow("committed") << true;
    QTest::newRow("discarded") << false;
}

// The staged file stays with its folder: committed there, or removed there.
void TestStagedFile::folderMovedMeanwhile()
{
    QFETCH(bool, commit);
    QTemporaryDir dir;
    QVERIFY(QDir().mkpath(dir.filePath("before")));
    QVERIFY(writeFileBytes(dir.filePath("before/report.pdf"), "earlier"));
    StagedFile file;
    QVERIFY(file.create(local(dir.filePath("before/report.pdf"))));
    QVERIFY(writeAll(file.fd(), "complete"));
    QVERIFY(QDir().rename(dir.filePath("before"), dir.filePath("after")));
    if (commit)
        QVERIFY(file.commit());
    else
        file.discard();
    QCOMPARE(allFiles(dir.filePath("after")), QStringList("report.pdf"));
    QCOMPARE(fileBytes(dir.filePath("after/report.pdf")), QByteArray(commit ? "complete" : "earlier"));
    QVERIFY(!QFileInfo::exists(dir.filePath("before")));
}

// A run killed while it writes leaves its staged file; a later run removes
// it, but not while the run that writes it is still going, and nothing that
// is not of the program's own naming even where a record names it.
void TestStagedFile::leftoversOfAKilledRun()
{
    const QString folder = qEnvironmentVariable("HOME") + "/exports";
    if (KilledChild::inChild()) {
        StagedFile file;
        if (file.create(local(folder + "/report.pdf")) && writeAll(file.fd(), "unfinished"))
            KilledChild::readyToBeKilled();
        return;
    }
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(writeFileBytes(folder + "/report.pdf", "earlier"));
    // Another program's hidden file, and one of ours that no record names.
    const QStringList others{".report.pdf.1a2b3c4d", ".vxscan-Ab12Cd.tmp"};
    for (const QString &other : others)
        QVERIFY(writeFileBytes(folder + "/" + other, "theirs"));
    // A record of a run that ended, naming files it must not remove.
    const QString records = QString::fromStdString(StagingRecord::folder());
    QVERIFY(QDir().mkpath(records));
    QVERIFY(writeFileBytes(records + "/oldrun.rec", QFile::encodeName(folder + "/report.pdf\n" + folder + "/"
                                                                     + others.first() + "\n" + folder + "\n")));

    QTemporaryDir childTemp;
    KilledChild child;
    QVERIFY(child.start(childTemp.path()));
    QStringList staged = allFiles(folder).filter(QRegularExpression("^\\.vxscan-\\w{6}\\.tmp$"));
    staged.removeAll(others.last());
    QCOMPARE(staged.size(), 1);

    // Still writing: left alone.
    StagingRecord::removeLeftovers();
    QVERIFY(QFileInfo::exists(folder + "/" + staged.first()));
    child.kill();
    QCOMPARE(StagingRecord::removeLeftovers(), 1);
    QStringList expected = others + QStringList("report.pdf");
    expected.sort();
    QCOMPARE(allFiles(folder), expected);
    QCOMPARE(fileBytes(folder + "/report.pdf"), QByteArray("earlier"));
    // The records of both ended runs are gone (this process may have its
    // own); a second look finds nothing.
    QVERIFY(QDir(records).entryList({"*.rec"}, QDir::Files).filter("oldrun").isEmpty());
    QVERIFY(QDir(records).entryList({"*.rec"}, QDir::Files).size() <= 1);
    QCOMPARE(StagingRecord::removeLeftovers(), 0);
}

QTEST_MAIN(TestStagedFile)
#include "tst_stagedfile.moc"
