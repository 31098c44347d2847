#ifndef SCANSTATE_H
#define SCANSTATE_H

#include <QMap>
#include <QMutex>
#include <QString>
#include <QWaitCondition>

#include <atomic>

#include <sane/sane.h>
#include <semaphore.h>

// Process-wide scan state: the open device, the job flags and the page
// hand-off between the acquisition thread and the page writer.

// The open scanner; null until one was opened.
extern SANE_Handle device;
// Device array of the start-up search, owned by SANE.
extern const SANE_Device **device_list;
// Model and SANE name of the chosen scanner, by which it is found again.
extern QString current_model;
extern QString current_name;
extern QMap<QString, QString> curent_scan_map;

// Output folder of the running job.
extern QString m_file_path;
extern bool firstImage;
// Last catalogue id before the running job.
extern int index_pdf_ofd;
extern bool dorvik_dri;

// 1 when the job's source is the document feeder.
extern int adf;
// Page limit of a job; 0 for none.
extern int page_to_scan;
// Set once a reopened device is ready; the acquisition thread polls it.
extern std::atomic<bool> reopendev;

// Page hand-off between the acquisition thread and the page writer.
extern sem_t mutex_save;
extern sem_t mutex_scan;
// Wake-up of the acquisition thread.
extern QMutex scan_mutex;
extern QWaitCondition scan_mutex_wait;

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
