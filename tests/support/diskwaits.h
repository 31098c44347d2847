#ifndef DISKWAITS_H
#define DISKWAITS_H

// The program's waits for the disk (fsync and fdatasync), counted. A test
// program that uses these stands in for the C library's two functions (the
// calls are passed on), SQLite's included.
namespace DiskWaits {

void reset();
int count();

} // namespace DiskWaits

#endif
