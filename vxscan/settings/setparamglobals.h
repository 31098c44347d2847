#ifndef SETPARAMGLOBALS_H
#define SETPARAMGLOBALS_H

#include <atomic>

// Job state shared with the acquisition thread, defined with the settings
// dialog.

// 1 when the job's source is the document feeder.
extern int adf;
// Page limit of a job; 0 for none.
extern int page_to_scan;
// Set once a reopened device is ready; the acquisition thread polls it.
extern std::atomic<bool> reopendev;

#endif
