#include "tessaromainwindow.h"

#include "setparam.h"
#include "tessaroglobals.h"

#include <QIcon>

SANE_Handle device = nullptr;
const SANE_Device **device_list = nullptr;
QString current_model;
QString current_name;
QMap<QString, QString> curent_scan_map;

TessaroMainwindow::TessaroMainwindow(QWidget *parent)
    : QMainWindow(parent)
{
    setWindowIcon(QIcon(QStringLiteral(":/tessaro/picture/tessaro/tessaro.ico")));
    resize(1024, 700);
    setparam = new SetParam;
}

SetParam *TessaroMainwindow::getsetparam()
{
    return setparam;
}

void TessaroMainwindow::curdeviceinfo(QByteArray devname, QString curdevice)
{
    mCurdevname = QString::fromUtf8(devname);
    mCurdevice = curdevice;
}
