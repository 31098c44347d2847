#ifndef JOBPDF_H
#define JOBPDF_H

#include <QDateTime>
#include <QString>

#include <atomic>
#include <functional>

class PageCatalogue;

// The job PDF: the pages a scan job added to the catalogue (the rows after
// index) put together into one PDF "<folder>/<yyyyMMdd-hhmmss>.pdf".
namespace JobPdf {

// The progress protocol of the conversion dialog.
struct Progress
{
    std::function<void(QString)> opt;
    std::function<void(int)> index;
    std::function<void(QString)> imagename;
    std::function<void(int)> remaintime;
};

// Returns a message for the user when the PDF could not be made, the file
// not created included; no file is left then. Empty when it was made and
// when the user cancelled (the partial file is dropped). An earlier file of
// the same name is replaced only by a complete one. jobPages is the number
// of pages the job handed over.
QString build(PageCatalogue &catalogue, int index, const QString &savepath, int jobPages,
              std::atomic<bool> &cancel, const Progress &progress,
              const QDateTime &now = QDateTime::currentDateTime());

} // namespace JobPdf

#endif
