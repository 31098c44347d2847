#ifndef PROGRESSDIALOG_H
#define PROGRESSDIALOG_H

#include <QDialog>
#include <QString>

namespace Ui {
class ProgressDialog;
}
class QTimer;

// Progress of one conversion of many page files into one document (export or
// job PDF). The workers never touch it: the main window relays their queued
// progress signals to the slots below.
class ProgressDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ProgressDialog(QWidget *parent = nullptr);
    ~ProgressDialog() override;

public slots:
    void setCount(int count);
    void setValue(int percent);
    void setTitle(const QString &title);
    void setProgressText(const QString &text);
    void setProgressFilename(const QString &name);
    void setProgressLabel(int strindex);
    // Estimated remaining time in microseconds; wider than the workers' int so
    // an estimate beyond 35 minutes still shows as it is.
    void setRemainTime(qint64 time);
    void setProgressEnd();

signals:
    void convert_cancled();

protected:
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private slots:
    void updateProgressBar();
    void on_cancleButton_clicked();

private:
    Ui::ProgressDialog *ui;
    int m_count = 0;
    qint64 m_remaintime = 0;
    int m_cur_remaintime = 0;
    QTimer *m_Timer = nullptr;
};

#endif
