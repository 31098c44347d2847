#ifndef TESSAROMAINWINDOW_H
#define TESSAROMAINWINDOW_H

#include <QByteArray>
#include <QMainWindow>
#include <QString>

class SetParam;

// The program's main window.
class TessaroMainwindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit TessaroMainwindow(QWidget *parent = nullptr);

    SetParam *getsetparam();

public slots:
    void curdeviceinfo(QByteArray devname, QString curdevice);

private:
    SetParam *setparam;
    QString mCurdevname;
    QString mCurdevice;
};

#endif
