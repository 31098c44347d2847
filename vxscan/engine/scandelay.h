#ifndef SCANDELAY_H
#define SCANDELAY_H

#include <QDialog>

// The countdown before a repeated scan job.
class scanDelay : public QDialog
{
    Q_OBJECT
public:
    explicit scanDelay(QWidget *parent = nullptr);

signals:
    void start_delayScan();

public slots:
    void startDelayTime(bool cancelled);
};

#endif
