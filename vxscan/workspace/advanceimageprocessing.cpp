#include "advanceimageprocessing.h"

AdvanceImageProcessing::AdvanceImageProcessing(QWidget *parent)
    : QDialog(parent)
{
}

void AdvanceImageProcessing::setTabEnable(int)
{
}

void AdvanceImageProcessing::setCurImage(QString)
{
}

QImage AdvanceImageProcessing::getCurImage()
{
    return QImage();
}
