// The page catalogue: the id rule across removals and rebuilds, bound values,
// and a concurrent reader that must not make an insert fail.
#include "diskwaits.h"
#include "pagecatalogue.h"
#include "sanesandbox.h"

#include <QFile>
#include <QThread>
#include <QtTest>

#include <sqlite3.h>

namespace {

// Exercises PageCatalogue on a real SQLite file in a sandbox home: numbering, a missing table,
// awkward strings, a competing reader and waits for the disk. Each test calls ensureFolder() and
// open() first, and createTable() before it inserts, often through addPages(). A failed QVERIFY in
// addPages() is recorded but leaves only the helper, so the calling test runs on.
void addPages(PageCatalogue &catalogue, int n, int from = 1)
{
    QVERIFY(catalogue.createTable());
    for (int i = from; i < from + n; ++i)
        QVERIFY(catalogue.insertPage("/out", QString("/out/p%1.jpg").arg(i), "jpg", 300));
}

// Joins id and name, as in "2 /out/p3.jpg", so one list comparison checks both numbering and
// order.
QStringList filenames(PageCatalogue &catalogue)
{
    QList<CatalogueRow> rows;
    catalogue.allRows(&rows);
    QStringList names;
    for (int i = 0; i < rows.size(); ++i)
        names << QString("%1 %2").arg(rows.at(i).id).arg(rows.at(i).filename);
    return names;
}

} // namespace

class TestPageCatalogue : public QObject
{
    Q_OBJECT
private slots:
    void init() { m_sandbox.reset(new SaneSandbox({})); }

    void idsFollowListPositions();
    void missingTableCountsAsEmpty();
    void valuesAreStoredUnchanged();
    void insertWaitsForConcurrentReader();
    void diskWaits_data();
    void diskWaits();

private:
    QScopedPointer<SaneSandbox> m_sandbox;
};

void TestPageCatalogue::idsFollowListPositions()
{
    QVERIFY(PageCatalogue::ensureFolder());
    QCOMPARE(PageCatalogue::filePath(), m_sandbox->home() + "/scan-image/scanimage.db");
    PageCatalogue catalogue;
    QVERIFY(catalogue.open());
    addPages(catalogue, 5);

    // Remove page 2, then rebuild: ids 1..4 in the old order.
    QVERIFY(catalogue.deleteRow(2));
    QList<CatalogueRow> rows;
    QVERIFY(catalogue.allRows(&rows));
    // The rows still carry ids 1, 3, 4 and 5 here; rebuild() goes by their place in the list and
    // ignores those ids.
    QVERIFY(catalogue.rebuild(rows));
    QCOMPARE(filenames(catalogue),
             QStringList({"1 /out/p1.jpg", "2 /out/p3.jpg", "3 /out/p4.jpg", "4 /out/p5.jpg"}));

    // Starting at -1 shows that lastId() really wrote a value.
    int last = -1;
    QVERIFY(catalogue.lastId(&last));
    QCOMPARE(last, 4);
    // Calls createTable() on an existing table, which must succeed and keep the rows; p6 then gets
    // id 5, the last id plus one.
    addPages(catalogue, 1, 6);
    QVERIFY(catalogue.lastId(&last));
    QCOMPARE(last, 5);

    // A reorder numbers the rows by their new places.
    QVERIFY(catalogue.allRows(&rows));
    std::reverse(rows.begin(), rows.end());
    QVERIFY(catalogue.rebuild(rows));
    QCOMPARE(filenames(catalogue).first(), QString("1 /out/p6.jpg"));
    QCOMPARE(filenames(catalogue).last(), QString("5 /out/p1.jpg"));
    QVERIFY(!QFile::exists(m_sandbox->home() + "/scan-image/tmp"));

    // Deleting the file restarts the numbering.
    catalogue.close();
    // Closed first, because an open SQLite connection could go on using the removed file.
    PageCatalogue::removeFile();
    QVERIFY(!QFile::exists(PageCatalogue::filePath()));
    QVERIFY(catalogue.open());
    addPages(catalogue, 1);
    QVERIFY(catalogue.lastId(&last));
    QCOMPARE(last, 1);
}

void TestPageCatalogue::missingTableCountsAsEmpty()
{
    QVERIFY(PageCatalogue::ensureFolder());
    PageCatalogue catalogue;
    QVERIFY(catalogue.open());
    int last = -1;
    QVERIFY(catalogue.lastId(&last));
    // Without a table lastId() still succeeds and reports 0, so the first page gets id 1.
    QCOMPARE(last, 0);

    // A catalogue file that is not a database is a real failure.
    catalogue.close();
    QFile junk(PageCatalogue::filePath());
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(4096, 'x'));
    junk.close();
    // SQLite does not read the file on opening, so the junk shows up only at the first query.
    QVERIFY(catalogue.open());
    QVERIFY(!catalogue.lastId(&last));
    QVERIFY(!catalogue.lastError().isEmpty());
}

void TestPageCatalogue::valuesAreStoredUnchanged()
{
    QVERIFY(PageCatalogue::ensureFolder());
    PageCatalogue catalogue;
    QVERIFY(catalogue.open());
    QVERIFY(catalogue.createTable());
    // Holds a format specifier, both kinds of quotes, an SQL fragment and non-ASCII text. Pasting
    // it into a format string or a statement would alter it or break the insert.
    const QString odd = "/out/100%s \"quoted\" 'x');DROP TABLE scanimage;--/扫描件.jpg";
    QVERIFY(catalogue.insertPage("/out/%d/", odd, "jpg", 600));
    CatalogueRow row;
    QVERIFY(catalogue.pageById(1, &row));
    QCOMPARE(row.filename, odd);
    QCOMPARE(row.path, QString("/out/%d/"));
    QCOMPARE(row.resolution, 600);
    QStringList all;
    QVERIFY(catalogue.allFilenames(&all));
    QCOMPARE(all, QStringList{odd});
    // Only one row exists, so an unknown id must be reported as a failure.
    QVERIFY(!catalogue.pageById(2, &row));
}

void TestPageCatalogue::insertWaitsForConcurrentReader()
{
    QVERIFY(PageCatalogue::ensureFolder());
    PageCatalogue writer;
    QVERIFY(writer.open());
    addPages(writer, 3);

    // Another connection holds a read lock for a while, as the page list does
    // while the page writer inserts.
    QSemaphore reading;
    QThread *reader = QThread::create([&reading] {
        sqlite3 *db = nullptr;
        sqlite3_open(QFile::encodeName(PageCatalogue::filePath()).constData(), &db);
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(db, "SELECT * FROM scanimage;", -1, &stmt, nullptr);
        // One step over three rows leaves the statement unfinished, which keeps its read lock
        // until the finalize.
        sqlite3_step(stmt);
        // Released only after the step, so the insert below is sure to start while the lock is
        // held.
        reading.release();
        QThread::msleep(400);
        sqlite3_finalize(stmt);
        sqlite3_close(db);
    });
    reader->start();
    reading.acquire();
    // Must wait out the reader's 400 ms instead of failing at once with a busy error.
    QVERIFY2(writer.insertPage("/out", "/out/p4.jpg", "jpg", 300), qPrintable(writer.lastError()));
    // A QThread must have finished before it is deleted.
    reader->wait();
    delete reader;
    int last = 0;
    QVERIFY(writer.lastId(&last));
    QCOMPARE(last, 4);
}

void TestPageCatalogue::diskWaits_data()
{
    QTest::addColumn<bool>("skip");
    QTest::newRow("ordinary connection") << false;
    QTest::newRow("one run's job connection") << true;
}

// A scan job's rows need not wait for the disk: the catalogue does not
// outlive the run. Every other connection keeps waiting.
void TestPageCatalogue::diskWaits()
{
    QFETCH(bool, skip);
    QVERIFY(PageCatalogue::ensureFolder());
    PageCatalogue catalogue;
    QVERIFY(catalogue.open());
    QVERIFY(catalogue.createTable());
    if (skip)
        QVERIFY(catalogue.skipDiskWaits());
    // Resetting after the set-up keeps the waits of createTable() out of the count.
    DiskWaits::reset();
    for (int i = 1; i <= 3; ++i)
        QVERIFY(catalogue.insertPage("/out", QString("/out/p%1.jpg").arg(i), "jpg", 300));
    // An ordinary insert commits by itself and waits at least once, so three inserts give three or
    // more; SQLite may sync several files per commit.
    if (skip)
        QCOMPARE(DiskWaits::count(), 0);
    else
        QVERIFY2(DiskWaits::count() >= 3, qPrintable(QString::number(DiskWaits::count())));
    QCOMPARE(filenames(catalogue).size(), 3);
}

QTEST_MAIN(TestPageCatalogue)
#include "tst_pagecatalogue.moc"
