#ifndef TESSAROGLOBALS_H
#define TESSAROGLOBALS_H

#include <QMap>
#include <QString>

#include <sane/sane.h>

// Process-wide state defined with the main window.

// The open scanner; null until one was opened.
extern SANE_Handle device;
// Device array of the start-up search, owned by SANE.
extern const SANE_Device **device_list;
// Model and SANE name of the chosen scanner, by which it is found again.
extern QString current_model;
extern QString current_name;
extern QMap<QString, QString> curent_scan_map;

#endif
