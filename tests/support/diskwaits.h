#ifndef DISKWAITS_H
#define DISKWAITS_H

// The program's waits for the disk (fsync and fdatasync), counted. A test
// program that uses these stands in for the C library's two functions (the
// calls are passed on), SQLite's included.
#include <functional>

namespace DiskWaits {

void reset();
int count();
// Called at each wait before it is passed on, until reset(); for tests of
// what is on disk at that moment.
void onWait(std::function<void()> look);

} // namespace DiskWaits

#endif
