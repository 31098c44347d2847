#ifndef BENCHSCANJOB_H
#define BENCHSCANJOB_H

#include <QString>
#include <QStringList>

// One engine job on the project's fake scanner, as the benchmark runs it:
// the acquisition thread, the page writer, the catalogue and the log, no
// window.
namespace BenchScanJob {

// A private SANE configuration under root with the fake scanner and a
// feeder of the given pages; set in the environment, so that child
// processes (scanimage, the job) see the same device.
void prepareScanner(const QString &root, int pages);
// The job of the given pages into outDir; the seconds from the job's start
// to its last announced page, or a negative value when the scanner cannot be
// opened. files receives the announced page files.
double run(const QString &outDir, int pages, QStringList *files);
// Peak resident memory of this process in kB.
long peakKb();
// CPUs this process may run on (taskset narrows them).
int coresAvailable();

} // namespace BenchScanJob

#endif
