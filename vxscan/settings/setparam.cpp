#include "setparam.h"

SetParam::SetParam(QWidget *parent)
    : QDialog(parent)
{
}

void SetParam::opendevice(QByteArray devname, QString model)
{
    Q_UNUSED(devname);
    Q_UNUSED(model);
}
