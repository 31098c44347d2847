#include "edittemplate.h"

EditTemplate::EditTemplate(QWidget *parent)
    : QDialog(parent)
{
}

EditTemplate::~EditTemplate() = default;

void EditTemplate::setPathINI(QString iniPath)
{
    ini_path = iniPath;
}
