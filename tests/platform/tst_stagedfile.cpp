// The staged file: its content takes the target's name only on commit, and
// only after the wait for the disk, which is paid where an earlier file is
// replaced (also one that took the name during the write) and for a new name
// unless the caller lets it be written back lazily; no descriptor is left
// open whichever way it ends.
#include "diskwaits.h"
#include "stagedfile.h"
#include "testpages.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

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

} // namespace

class TestStagedFile : public QObject
{
    Q_OBJECT
private slots:
    void diskWait_data();
    void diskWait();
    void noDescriptorLeft();
};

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

QTEST_MAIN(TestStagedFile)
#include "tst_stagedfile.moc"
