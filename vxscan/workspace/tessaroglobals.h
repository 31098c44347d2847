#ifndef TESSAROGLOBALS_H
#define TESSAROGLOBALS_H

#include <QMap>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QWaitCondition>

#include <sane/sane.h>
#include <semaphore.h>

// Process-wide state defined with the main window.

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

// Page hand-off between the acquisition thread and the page writer.
extern sem_t mutex_save;
extern sem_t mutex_scan;
// Wake-ups of the acquisition thread and of the export worker.
extern QMutex scan_mutex;
extern QWaitCondition scan_mutex_wait;
extern QMutex mutex_saveas;
extern QWaitCondition saveas_mutex_wait;

extern int currentzoom;
extern const char *cacheformat;
extern QString tessaro_cache;
extern QStringList undolist;
extern QStringList redolist;

// Status-line formats of the shown page.
extern const char *const image_info_KB;
extern const char *const image_info_MB;

#endif
