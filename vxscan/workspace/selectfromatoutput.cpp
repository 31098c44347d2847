/*
 * Merges page images into one multi-page TIFF or PDF on a worker thread. The setters store the
 * output name, the format and the pages; setting the pages marks a job as pending, which run()
 * waits for. The job then goes to writeTiff or writePdf, which signal progress page by page and
 * return an empty string for success or cancel, or else a failure text that run() emits.
 * Cancelling sets a flag that the writers poll, while stopping ends the thread between jobs.
 */
#include "selectfromatoutput.h"

#include "multipagetiff.h"
#include "pdflib.h"
#include "remaintime.h"
#include "tessaroglobals.h"

#include <QElapsedTimer>
#include <QFile>
#include <QListWidgetItem>
#include <QMutexLocker>

#include <FreeImage.h>

namespace {

std::string local(const QString &path)
{
    return QFile::encodeName(path).toStdString();
}

QString lastComponent(const QString &path)
{
    return path.section(QLatin1Char('/'), -1);
}

QString unreadablePage(const QString &page)
{
    return QStringLiteral("无法读取图片 %1，导出已停止").arg(page);
}

QString writeFailed(const QString &out)
{
    return QStringLiteral("写入文件 %1 失败，导出已停止").arg(out);
}

QString cannotCreate(const QString &out)
{
    return QStringLiteral("无法创建文件 %1，导出已停止").arg(out);
}

// The kit's image type for a page file, by its name.
const char *pdfImageType(const QString &page)
{
    switch (FreeImage_GetFIFFromFilename(local(page).c_str())) {
    case FIF_BMP: return "bmp";
    case FIF_JPEG: return "jpeg";
    case FIF_TIFF: return "tiff";
    default: return nullptr;
    }
}

} // namespace

SelectFromatOutput::SelectFromatOutput(QObject *parent)
    : QThread(parent)
{
}

SelectFromatOutput::~SelectFromatOutput()
{
    stop();
    quit();
    // quit() only ends an event loop and run() has none, so it is stop() that lets the thread
    // return. The wait keeps the members alive until it has.
    wait();
}

void SelectFromatOutput::setFilename(QString filename)
{
    m_filename = filename;
}

void SelectFromatOutput::setNameFilter(QString filter)
{
    m_namefilter = filter;
}

void SelectFromatOutput::setWidgetItem(QList<QListWidgetItem *> items)
{
    // Bubble sort by the label's number, so 10, 9, 2 becomes 2, 9, 10, where text order would put
    // 10 first. A label that is no number counts as 0; equal labels keep their order.
    const int n = items.size();
    for (int i = 0; i + 1 < n; ++i)
        for (int j = 0; j + 1 < n - i; ++j)
            if (items.at(j)->text().toInt(nullptr, 10) > items.at(j + 1)->text().toInt(nullptr, 10))
                items.swapItemsAt(j, j + 1);
    // Only the paths are kept, so the worker never touches the list's items.
    m_items.clear();
    for (const QListWidgetItem *item : items)
        m_items << item->toolTip();
    // The item list completes a job.
    m_jobPending = true;
}

void SelectFromatOutput::stop()
{
    // The worker gives up this mutex only while it waits, so a stop during an export blocks here
    // until that export ends.
    QMutexLocker lock(&mutex_saveas);
    m_bStopped = true;
    saveas_mutex_wait.wakeAll();
}

void SelectFromatOutput::cancel_convert()
{
    // Takes no lock, so it gets through while an export holds the mutex.
    m_cancel_convert = true;
}

void SelectFromatOutput::run()
{
    QMutexLocker lock(&mutex_saveas);
    for (;;) {
        // The condition is tested before sleeping, so a job set before the thread started is taken
        // up at once.
        while (!m_bStopped && !m_jobPending)
            saveas_mutex_wait.wait(&mutex_saveas);
        if (m_bStopped)
            return;
        m_jobPending = false;
        // A cancel meant for an earlier export or job PDF does not stop this one.
        m_cancel_convert = false;
        emit progress_convert_show(true, m_items.size());
        emit progress_convert_opt(QStringLiteral("准备中…"));
        const QString failure = saveImagesAsOfdOrTiff();
        emit progress_convert_show(false, 0);
        if (!failure.isEmpty())
            emit sign_convertFailed(failure);
    }
}

QString SelectFromatOutput::saveImagesAsOfdOrTiff()
{
    const bool tiff = m_namefilter == QStringLiteral("tiff多页");
    const bool pdf = m_namefilter == QStringLiteral("pdf多页");
    if (!tiff && !pdf)
        return QString();
    const QString out = m_filename + (tiff ? QStringLiteral(".tiff") : QStringLiteral(".pdf"));
    emit progress_convert_opt(QStringLiteral("正在合成 %1").arg(lastComponent(out)));
    if (m_items.isEmpty())
        return QString();

    // A cancelled or failed export leaves nothing behind, and a file of the
    // same name from before as it was: the writers give the file its name
    // only once it is complete.
    const QString failure = tiff ? writeTiff(out) : writePdf(out);
    // Reads and clears the flag in one step. A cancel outranks a failure: the user gets no error
    // for an export they ended.
    const bool cancelled = m_cancel_convert.exchange(false);
    return cancelled ? QString() : failure;
}

QString SelectFromatOutput::writeTiff(const QString &out)
{
    MultiPageTiff tiff;
    // The user chose this file: a failure to create it is said, not swallowed.
    if (!tiff.open(local(out)))
        return cannotCreate(out);
    const int n = m_items.size();
    for (int i = 0; i < n; ++i) {
        QElapsedTimer clock;
        clock.start();
        if (m_cancel_convert)
            return QString(); // the unfinished file is dropped
        const QString page = m_items.at(i);
        emit progress_convert_index(i + 1);
        emit progress_convert_imagename(lastComponent(page));
        if (!tiff.appendPage(local(page)))
            return tiff.failure() == MultiPageTiff::PageUnreadable ? unreadablePage(page) : writeFailed(out);
        emit progress_convert_remaintime(remainTimeMicros(clock.nsecsElapsed() / 1000, n - i - 1));
    }
    // Catches a cancel during the last page, before close() would complete the file.
    if (m_cancel_convert)
        return QString();
    return tiff.close() ? QString() : writeFailed(out);
}

QString SelectFromatOutput::writePdf(const QString &out)
{
    PDFlib pdf;
    pdf.set_parameter("hypertextencoding", "host");
    // A cancel stops the page being written, not only the next one.
    pdf.set_cancel(&m_cancel_convert);
    if (pdf.begin_document(local(out), "") == -1)
        return cannotCreate(out);
    const int n = m_items.size();
    try {
        for (int i = 0; i < n; ++i) {
            QElapsedTimer clock;
            clock.start();
            if (m_cancel_convert)
                break;
            const QString page = m_items.at(i);
            emit progress_convert_index(i);
            emit progress_convert_imagename(lastComponent(page));
            const char *type = pdfImageType(page);
            if (!type)
                return unreadablePage(page);
            const int image = pdf.load_image(type, local(page), "");
            // The 10 by 10 size is only a placeholder: adjustpage resizes the page to the image.
            pdf.begin_page_ext(10, 10, "");
            pdf.fit_image(image, 0, 0, "adjustpage");
            pdf.close_image(image);
            pdf.end_page_ext("");
            emit progress_convert_index(i + 1);
            emit progress_convert_remaintime(remainTimeMicros(clock.nsecsElapsed() / 1000, n - i - 1));
        }
        // A cancelled document is dropped unfinished: the kit removes it.
        if (!m_cancel_convert)
            pdf.end_document("");
    } catch (const PDFlib::Exception &e) {
        // An exception that names a file blames that page; one without a name blames the output.
        return e.file().empty() ? writeFailed(out) : unreadablePage(QFile::decodeName(e.file().c_str()));
    } catch (const std::exception &) {
        return writeFailed(out);
    }
    return QString();
}
