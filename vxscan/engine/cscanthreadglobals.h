#ifndef CSCANTHREADGLOBALS_H
#define CSCANTHREADGLOBALS_H

#include <atomic>

#include <sane/sane.h>

// The page in flight, handed from the acquisition thread to the page writer
// between the two semaphore operations (mutex_save, mutex_scan).
extern unsigned char *data;
extern SANE_Parameters params;
extern int totalsize;
// The user's cancel request, read and cleared by the acquisition thread.
extern std::atomic<bool> cancel_scan;

// File type of a job, the settings dialog's file-type index.
enum _PLX_IMAGE_TYPE {
    PLX_IMAGE_FORMAT_JPG = 0,
    PLX_IMAGE_FORMAT_BMP = 1,
    PLX_IMAGE_FORMAT_TIFF = 2,
    PLX_IMAGE_FORMAT_PDF = 3,
    PLX_IMAGE_FORMAT_OFD = 4,
    PLX_IMAGE_FORMAT_DOULAYER_OFD = 5,
};

#endif
