#include "customresolution.h"

CustomResolution::CustomResolution(QWidget *parent)
    : QDialog(parent)
{
}

CustomResolution::~CustomResolution() = default;
