// The image enhancement tab: background processing and despeckle.

#include "pellionsettingui.h"

void PellionSettingUI::on_despeckle_dotsnumber_valueChanged(int value)
{
    Q_UNUSED(value);
}

void PellionSettingUI::on_background_processing_sensitivity_valueChanged(int value)
{
    Q_UNUSED(value);
}

void PellionSettingUI::on_background_processing_currentIndexChanged(int index)
{
    Q_UNUSED(index);
}
