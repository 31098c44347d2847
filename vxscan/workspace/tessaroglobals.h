#ifndef TESSAROGLOBALS_H
#define TESSAROGLOBALS_H

#include <QMutex>
#include <QString>
#include <QStringList>
#include <QWaitCondition>

// Process-wide state of the windows, defined with the main window. The scan
// state the engine shares is in scanstate.h.

// Wake-up of the export worker.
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
