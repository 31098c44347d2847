#ifndef SCANPROGRESS_H
#define SCANPROGRESS_H

#include <QDialog>

// Shows a running job's page count and reports the scanner's statuses.
class ScanProgress : public QDialog
{
    Q_OBJECT
public:
    explicit ScanProgress(QWidget *parent = nullptr);

signals:
    void showscannerui();

public slots:
    void test_view_progress(bool show);
    void solt_scanNum(int num);
    void set_scanProgress(int page, int value);
    void solt_invalid_path();
    void solt_sane_status_unsupported();
    void solt_sane_status_cancelled();
    void solt_sane_status_device_busy();
    void solt_sane_status_inval();
    void solt_sane_status_eof();
    void solt_sane_status_jammed();
    void solt_sane_status_no_docs();
    void solt_sane_status_cover_open();
    void solt_sane_status_io_error();
    void solt_sane_status_no_mem();
    void solt_sane_status_access_denied();
    void solt_sane_status_length_detection();
    void solt_sane_status_unknowen_error(int status);
};

#endif
