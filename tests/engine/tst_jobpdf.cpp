// The job PDF: the job's catalogue rows in order, progress as the dialog
// expects it, missing pages left out, cancel and failures leaving no file.
#include "jobpdf.h"
#include "pagecatalogue.h"
#include "sanesandbox.h"
#include "testpages.h"

#include <QtTest>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

// Runs JobPdf::build() over a catalogue of eight generated JPEG pages and checks the returned
// message, the recorded progress and the files left in the folder. init() gives each test function
// and each data row a fresh sandbox, catalogue and page set. The tests damage page files before
// calling the build() helper, or set m_cancel from inside its index callback. Success and cancel
// both return an empty string, so only the file on disk tells them apart.
class TestJobPdf : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void threePagesAfterRowFive();
    void cancelThenNextJob();
    void failures_data();
    void failures();
    void earlierFileSurvives_data();
    void earlierFileSurvives();

private:
    QString build(const QString &folder, std::function<void(int)> onIndex = nullptr);

    QScopedPointer<SaneSandbox> m_sandbox;
    QString m_folder;
    QStringList m_files;
    QStringList m_log;
    // init() does not reset this flag, so a cancelled build has to clear it itself or the next one
    // would stop too.
    std::atomic<bool> m_cancel{false};
    // A fixed time makes the file name predictable: 2024-05-06 07:08:09 gives 20240506-070809.pdf.
    const QDateTime m_now{QDate(2024, 5, 6), QTime(7, 8, 9)};
};

void TestJobPdf::init()
{
    // The sandbox comes first because the catalogue's path lies under its home folder.
    m_sandbox.reset(new SaneSandbox({}));
    m_folder = m_sandbox->home() + "/out";
    QDir().mkpath(m_folder);
    PageCatalogue::ensureFolder();
    PageCatalogue catalogue;
    QVERIFY(catalogue.open() && catalogue.createTable());
    m_files.clear();
    // Rows 1..8; the widths 10..80 tell the pages apart.
    for (int id = 1; id <= 8; ++id) {
        // File names count from 1 and m_files from 0, so row 7 is IMAGE7.jpg at m_files.at(6).
        const QString file = QString("%1/IMAGE%2.jpg").arg(m_folder).arg(id);
        QVERIFY(PageFixtures::writeJpeg(file, 10 * id, 30, true, 300));
        QVERIFY(catalogue.insertPage(m_folder, file, "jpg", 300));
        m_files << file;
    }
    m_log.clear();
}

void TestJobPdf::cleanup()
{
    // The reset() in init() builds its new sandbox before deleting an old one; dropping it here
    // keeps two from overlapping.
    m_sandbox.reset();
}

// Opens its own catalogue connection for each call and logs every callback as a short text, so a
// test can compare the whole sequence at once. onIndex runs inside the build, which lets a test
// cancel at a chosen page.
QString TestJobPdf::build(const QString &folder, std::function<void(int)> onIndex)
{
    PageCatalogue catalogue;
    catalogue.open();
    JobPdf::Progress progress{[this](QString t) { m_log << "opt " + t; },
                              [this, onIndex](int i) {
                                  m_log << QString("index %1").arg(i);
                                  if (onIndex)
                                      onIndex(i);
                              },
                              [this](QString n) { m_log << "name " + n; }, [this](int) { m_log << "time"; }};
    // The job is the three rows after id 5: rows 6, 7 and 8.
    return JobPdf::build(catalogue, 5, folder, 3, m_cancel, progress, m_now);
}

void TestJobPdf::threePagesAfterRowFive()
{
    QFile::remove(m_files.at(6)); // row 7 gone since it was written
    const QString failure = build(m_folder);
    QCOMPARE(failure, QString());
    // The missing page keeps its place in the count and reports its name, but gets no "time"
    // entry.
    QCOMPARE(m_log, QStringList({"opt 正在合成 20240506-070809.pdf", "index 1", "name IMAGE6.jpg", "time",
                                 "index 2", "name IMAGE7.jpg", "index 3", "name IMAGE8.jpg", "time"}));
    const QString pdf = m_folder + "/20240506-070809.pdf";
    QPDF doc;
    doc.processFile(QFile::encodeName(pdf).constData());
    auto pages = QPDFPageDocumentHelper(doc).getAllPages();
    QCOMPARE(int(pages.size()), 2);
    // Widths are ten times the row id, so 60 followed by 80 proves that rows 6 and 8 went in, in
    // that order.
    QCOMPARE(pages[0].getImages().begin()->second.getDict().getKey("/Width").getIntValue(), 60);
    QCOMPARE(pages[1].getImages().begin()->second.getDict().getKey("/Width").getIntValue(), 80);
}

void TestJobPdf::cancelThenNextJob()
{
    const QString pdf = m_folder + "/20240506-070809.pdf";
    const QString failure = build(m_folder, [this](int i) {
        if (i == 1)
            m_cancel = true;
    });
    QCOMPARE(failure, QString());
    QVERIFY(!QFile::exists(pdf));
    QVERIFY(!m_cancel);
    // This second build uses the same flag without resetting it, so it yields a file only if the
    // cancel was used up.
    QCOMPARE(build(m_folder), QString());
    QVERIFY(QFile::exists(pdf));
}

void TestJobPdf::failures_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("message");
    // The %1 stays in the table because the sandbox folder is not known until the test runs.
    QTest::newRow("page not a picture") << "garbage" << "无法读取图片 %1/IMAGE7.jpg，PDF 合成已停止";
    QTest::newRow("every page gone") << "gone" << "没有可合成的图片，未生成 PDF 文件";
    QTest::newRow("folder cannot take the file") << "folder"
                                                 << "无法创建文件 %1/IMAGE1.jpg/20240506-070809.pdf，PDF 合成已停止";
}

void TestJobPdf::failures()
{
    QFETCH(QString, damage);
    QFETCH(QString, message);
    QString folder = m_folder;
    if (damage == "garbage") {
        QVERIFY(PageFixtures::writeFileBytes(m_files.at(6), "no picture"));
    } else if (damage == "gone") {
        // Indexes 5 to 7 are rows 6 to 8, the whole job.
        for (int k = 5; k < 8; ++k)
            QFile::remove(m_files.at(k));
    } else {
        // Nothing can be created below a regular file. Page 1 is outside the job, so the job's own
        // pages stay readable.
        folder = m_files.at(0); // a regular file
    }
    // The message without %1 passes through arg() unchanged; Qt only logs a warning.
    QCOMPARE(build(folder), message.arg(m_folder));
    QCOMPARE(QDir(m_folder).entryList({"*.pdf"}), QStringList());
}

void TestJobPdf::earlierFileSurvives_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::newRow("page not a picture") << false;
    QTest::newRow("cancelled") << true;
}

// A PDF of the same name from before is replaced only by a complete one.
void TestJobPdf::earlierFileSurvives()
{
    QFETCH(bool, cancel);
    const QString pdf = m_folder + "/20240506-070809.pdf";
    QVERIFY(PageFixtures::writeFileBytes(pdf, "earlier"));
    // Row 8 is the job's last page, so the failure comes after two good pages have been taken.
    if (!cancel)
        QVERIFY(PageFixtures::writeFileBytes(m_files.at(7), "no picture"));
    const QString failure = build(m_folder, [this, cancel](int i) {
        if (cancel && i == 2)
            m_cancel = true;
    });
    // A cancel returns no message, a bad page must return one.
    QCOMPARE(failure.isEmpty(), cancel);
    QCOMPARE(PageFixtures::fileBytes(pdf), QByteArray("earlier"));
    // The trailing * and QDir::Hidden also catch temporary files named after the PDF.
    QCOMPARE(QDir(m_folder).entryList({"*.pdf*"}, QDir::Files | QDir::Hidden), QStringList("20240506-070809.pdf"));
}

QTEST_MAIN(TestJobPdf)
#include "tst_jobpdf.moc"
