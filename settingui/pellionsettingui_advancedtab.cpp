// The advanced settings tab: rotation, splitting, blank-page removal.

#include "pellionsettingui.h"

void PellionSettingUI::on_rotate_currentIndexChanged(int index)
{
    Q_UNUSED(index);
}

void PellionSettingUI::on_blankpage_threshold_valueChanged(int value)
{
    Q_UNUSED(value);
}
