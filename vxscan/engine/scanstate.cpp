/*
 * Defines the single instances of the shared scan state, starting with no device, no page and no
 * cancel request.
 */
#include "scanstate.h"

SANE_Handle device = nullptr;
const SANE_Device **device_list = nullptr;
QString current_model;
QString current_name;
QMap<QString, QString> curent_scan_map;

QString m_file_path;
bool firstImage = false;
int index_pdf_ofd = 0;
bool dorvik_dri = false;

int adf = 0;
int page_to_scan = 0;
std::atomic<bool> reopendev{false};

// Both semaphores need sem_init() before their first wait or post.
sem_t mutex_save;
sem_t mutex_scan;
QMutex scan_mutex;
QWaitCondition scan_mutex_wait;

unsigned char *data = nullptr;
SANE_Parameters params;
int totalsize = 0;
std::atomic<bool> cancel_scan{false};
