#include "advanceimageprocessing.h"

AdvanceImageProcessing::AdvanceImageProcessing(QWidget *parent)
    : QDialog(parent)
{
}
