#include "scanprogress.h"

ScanProgress::ScanProgress(QWidget *parent)
    : QDialog(parent)
{
}

void ScanProgress::test_view_progress(bool) {}
void ScanProgress::solt_scanNum(int) {}
void ScanProgress::set_scanProgress(int, int) {}
void ScanProgress::solt_invalid_path() {}
void ScanProgress::solt_sane_status_unsupported() {}
void ScanProgress::solt_sane_status_cancelled() {}
void ScanProgress::solt_sane_status_device_busy() {}
void ScanProgress::solt_sane_status_inval() {}
void ScanProgress::solt_sane_status_eof() {}
void ScanProgress::solt_sane_status_jammed() {}
void ScanProgress::solt_sane_status_no_docs() {}
void ScanProgress::solt_sane_status_cover_open() {}
void ScanProgress::solt_sane_status_io_error() {}
void ScanProgress::solt_sane_status_no_mem() {}
void ScanProgress::solt_sane_status_access_denied() {}
void ScanProgress::solt_sane_status_length_detection() {}
void ScanProgress::solt_sane_status_unknowen_error(int) {}
