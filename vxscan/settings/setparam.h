#ifndef SETPARAM_H
#define SETPARAM_H

#include <QByteArray>
#include <QDialog>
#include <QString>

// Scan settings dialog. For now it only receives the opened device.
class SetParam : public QDialog
{
    Q_OBJECT
public:
    explicit SetParam(QWidget *parent = nullptr);

public slots:
    void opendevice(QByteArray devname, QString model);
};

#endif
