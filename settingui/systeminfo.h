#ifndef SYSTEMINFO_H
#define SYSTEMINFO_H

#include <QString>

namespace pellion {

// The parts of the information tab's system text, each read from the
// process information file at `path` ("/proc/version", "/proc/cpuinfo",
// "/proc/meminfo" in the dialog).
QString osInfoText(const QString &path);
QString cpuInfoText(const QString &path);
QString memoryInfoText(const QString &path);

} // namespace pellion

#endif
