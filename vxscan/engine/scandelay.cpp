#include "scandelay.h"

scanDelay::scanDelay(QWidget *parent)
    : QDialog(parent)
{
}

void scanDelay::startDelayTime(bool) {}
