#ifndef CHILDRUN_H
#define CHILDRUN_H

#include <QString>
#include <QStringList>

// A command run and timed as a whole process, the same way for every
// command the benchmark compares.
struct ChildRun
{
    // Whole process: from the start to the exit, and its own CPU time.
    double wall = -1;
    double user = 0;
    double sys = 0;
    long peakKb = 0;
    int exitCode = -1;
    // Files that appeared under their final name in the watched folder
    // (moved or closed after writing; temporary names start with "." or "#"
    // or end in ".part"), and the seconds from the first to the last.
    int files = 0;
    double firstToLast = -1;
    // What the command printed on its standard output.
    QByteArray output;

    // Runs program with args, watching watchDir (empty: no watch). What it
    // prints on standard error (scanimage's progress) is dropped.
    static ChildRun run(const QString &program, const QStringList &args, const QString &watchDir = QString());
};

#endif
