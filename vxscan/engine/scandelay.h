#ifndef SCANDELAY_H
#define SCANDELAY_H

#include <QDialog>

class QCloseEvent;
class QTimer;

namespace Ui {
class scanDelay;
}

// The countdown before a repeated scan job.
class scanDelay : public QDialog
{
    Q_OBJECT
public:
    explicit scanDelay(QWidget *parent = nullptr);
    ~scanDelay() override;

    // Called by every job start; also ends a countdown still running.
    void setDelayScanConfig(bool b, int time);

signals:
    void start_delayScan();

public slots:
    void startDelayTime(bool cancelled);
    void timerDone();
    void reject() override;

private slots:
    void on_cancel_clicked();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    Ui::scanDelay *ui;
    QTimer *m_Timer;
    bool m_DelayScanEnable = false;
    int m_TimeDelay = 0;
    int m_TimeRemain = 0;
};

#endif
