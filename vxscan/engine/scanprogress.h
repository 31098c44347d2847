/*
 * Declares a dialog whose slots take progress and status reports from a scan job, with m_Scanning
 * deciding whether a close request is accepted.
 */
#ifndef SCANPROGRESS_H
#define SCANPROGRESS_H

#include <QDialog>

#include <memory>

class QCloseEvent;
class QMessageBox;
class QTimer;

namespace Ui {
class ScanProgress;
}

// Shows a running job's page count and reports the scanner's statuses.
class ScanProgress : public QDialog
{
    Q_OBJECT
public:
    explicit ScanProgress(QWidget *parent = nullptr);
    // Defined in the .cpp, where QMessageBox is a complete type, as the unique_ptr needs in order
    // to delete it.
    ~ScanProgress() override;

    void Start();
    void Stop();

signals:
    void start_sig(bool);
    void showscannerui();

public slots:
    // With true, returns only after the dialog has been hidden again.
    void test_view_progress(bool show);
    void UpdateSlot();
    void timerDone();
    void set_scanProgress(int page, int value);
    void solt_scanNum(int num);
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

private slots:
    void on_pushButton_clicked();
    void on_pushButton_2_clicked();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void showStatus(const QString &text);

    Ui::ScanProgress *ui;
    bool m_Scanning = false;
    // A child of the dialog, so Qt deletes it.
    QTimer *m_Timer;
    // Has no parent and is therefore owned here; one box serves every scanner status, so a new job
    // can hide one left open.
    std::unique_ptr<QMessageBox> m_messageBox;
};

#endif
