/*
 * Turns the catalogue rows after index into one PDF, a page per image, reporting each step through
 * the progress callbacks. Rows come from the catalogue in id order, and each existing image goes
 * through load, page begin, fit and page end before the next is touched. The cancel flag is shared
 * with the PDF kit and looked at before every row. Failures reach the caller as a text chosen from
 * what the exception carries and how many pages were added.
 */
#include "jobpdf.h"

#include "pagecatalogue.h"
#include "pdflib.h"
#include "remaintime.h"

#include <QElapsedTimer>
#include <QFile>

QString JobPdf::build(PageCatalogue &catalogue, int index, const QString &savepath, int jobPages,
                      std::atomic<bool> &cancel, const Progress &progress, const QDateTime &now)
{
    const QString stamp = now.toString(QStringLiteral("yyyyMMdd-hhmmss"));
    const QString file = QStringLiteral("%1/%2.pdf").arg(savepath, stamp);
    const std::string localFile = QFile::encodeName(file).toStdString();

    QString failure;
    int added = 0;
    {
        PDFlib pdf;
        pdf.set_parameter("hypertextencoding", "host");
        pdf.set_cancel(&cancel);
        if (pdf.begin_document(localFile, "") == -1)
            return QStringLiteral("无法创建文件 %1，PDF 合成已停止").arg(file);
        QList<CatalogueRow> rows;
        catalogue.rowsAfter(index, &rows);
        progress.opt(QStringLiteral("正在合成 %1.pdf").arg(stamp));
        try {
            for (const CatalogueRow &row : rows) {
                QElapsedTimer clock;
                clock.start();
                if (cancel)
                    break;
                // Ids stand in for the page count: with index 40 and jobPages 5, row 43 gives done
                // 3 and leaves 2 pages for the time estimate.
                const int done = row.id - index;
                progress.index(done);
                progress.imagename(row.filename.section(QLatin1Char('/'), -1));
                // A page file gone since it was written is left out.
                if (!QFile::exists(row.filename))
                    continue;
                const int image = pdf.load_image("jpeg", QFile::encodeName(row.filename).toStdString(), "");
                pdf.begin_page_ext(10, 10, "");
                pdf.fit_image(image, 0, 0, "adjustpage");
                pdf.close_image(image);
                pdf.end_page_ext("");
                ++added;
                progress.remaintime(remainTimeMicros(clock.nsecsElapsed() / 1000, qint64(jobPages) - done));
            }
            // A cancelled document is dropped unfinished.
            if (!cancel)
                pdf.end_document("");
        } catch (const PDFlib::Exception &e) {
            // The order of the tests picks the message: a named file means an image could not be
            // read, otherwise zero added pages means there was nothing to put together.
            if (!e.file().empty())
                failure = QStringLiteral("无法读取图片 %1，PDF 合成已停止").arg(QFile::decodeName(e.file().c_str()));
            else if (added == 0)
                failure = QStringLiteral("没有可合成的图片，未生成 PDF 文件");
            else
                failure = QStringLiteral("写入文件 %1 失败，PDF 合成已停止").arg(file);
        } catch (const std::exception &) {
            failure = QStringLiteral("写入文件 %1 失败，PDF 合成已停止").arg(file);
        }
    }
    // The kit gives the file its name only once it is complete: a failure
    // or a cancel leaves nothing, and a file of that name as it was.
    const bool cancelled = cancel.exchange(false);
    // The exchange above reads and clears the flag in one step, so a cancel does not carry over to
    // the next build. A failure that coincides with a cancel is not reported.
    return cancelled ? QString() : failure;
}
