#ifndef SHOWLOG_H
#define SHOWLOG_H

#include <QDialog>
#include <QString>

namespace Ui {
class showLog;
}

// Lists the user log, newest line first, and lets the user empty it.
class showLog : public QDialog
{
    Q_OBJECT
public:
    explicit showLog(QWidget *parent = nullptr);
    ~showLog() override;

    void showUserLog(QString logfile);

private slots:
    void on_clear_clicked();
    void on_close_clicked();

private:
    Ui::showLog *ui;
    QString m_logfileFIle;
    // An empty list may only empty the file when the list really came from
    // it: a log we failed to read is not the user's to lose.
    bool m_logRead = false;
};

#endif
