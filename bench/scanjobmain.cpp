// One engine job on the fake scanner as a process of its own, for the
// benchmark to time whole against scanimage:
//
//   vxscanjob N OUTDIR     N pages into OUTDIR; the scanner comes from the
//                          environment the benchmark prepared
//
// It links the engine only, so that its start-up is the engine's.
#include "benchscanjob.h"
#include "pagehandoff.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        QTextStream(stderr) << "usage: vxscanjob PAGES OUTDIR\n";
        return 2;
    }
    const int pages = args.at(1).toInt();
    QStringList files;
    const double seconds = BenchScanJob::run(args.at(2), pages, &files);
    if (seconds < 0) {
        QTextStream(stderr) << "cannot open the fake scanner (is LD_LIBRARY_PATH set?)\n";
        return 1;
    }
    const int written = int(files.size());
    QTextStream(stdout) << QStringLiteral("pages %1 seconds %2 peak_kb %3 in_flight %4 in_flight_mb %5 budget_mb %6 "
                                          "cores %7 streamed %8\n")
                               .arg(written)
                               .arg(seconds, 0, 'f', 3)
                               .arg(BenchScanJob::peakKb())
                               .arg(PageHandOff::peakPages())
                               .arg(PageHandOff::peakBytes() >> 20)
                               .arg(PageHandOff::budget() >> 20)
                               .arg(BenchScanJob::coresAvailable())
                               .arg(PageHandOff::peakBytes() == 0 ? 1 : 0);
    return written == pages ? 0 : 1;
}
