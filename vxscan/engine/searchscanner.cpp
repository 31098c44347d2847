/*
 * Asks SANE for the locally attached devices on a worker thread and reports by signals:
 * searchdev(true) goes out first, searchdev(false) on either way out, and showdevlist last, when
 * the query succeeded and m_devOnline is set.
 */
#include "searchscanner.h"

#include "scanstate.h"

#include <sane/sane.h>

SearchScannerThread::SearchScannerThread(QObject *parent)
    : QThread(parent)
{
}

void SearchScannerThread::init()
{
}

void SearchScannerThread::run()
{
    emit searchdev(true, m_devOnline);

    device_list = nullptr;
    const SANE_Status status = sane_get_devices(&device_list, SANE_TRUE);
    curent_scan_map.clear();
    if (status != SANE_STATUS_GOOD || !device_list) {
        emit searchdev(false, m_devOnline);
        return;
    }

    QStringList names;
    QStringList models;
    for (int i = 0; device_list[i]; ++i) {
        // A null name or model becomes an empty string, so both lists keep equal length and share
        // their index.
        names.append(QString::fromUtf8(device_list[i]->name ? device_list[i]->name : ""));
        models.append(QString::fromUtf8(device_list[i]->model ? device_list[i]->model : ""));
        m_devOnline = true;
    }

    emit searchdev(false, m_devOnline);
    if (m_devOnline)
        emit showdevlist(names, models);
}

#include "moc_searchscanner.cpp"
