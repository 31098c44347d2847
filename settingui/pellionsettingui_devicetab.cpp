// The device settings tab: cache mode, power saving, power off and paper
// eject.

#include "pellionsettingui.h"

void PellionSettingUI::on_powersaving_time_valueChanged(int value)
{
    Q_UNUSED(value);
}

void PellionSettingUI::on_poweroff_time_valueChanged(int value)
{
    Q_UNUSED(value);
}

void PellionSettingUI::on_cachemode_value_valueChanged(int value)
{
    Q_UNUSED(value);
}

void PellionSettingUI::on_cachemode_image_num_valueChanged(int value)
{
    Q_UNUSED(value);
}

void PellionSettingUI::on_cachemode_page_num_valueChanged(int value)
{
    Q_UNUSED(value);
}

void PellionSettingUI::on_cachemode_currentIndexChanged(int index)
{
    Q_UNUSED(index);
}

void PellionSettingUI::on_eject_paper_manual_clicked()
{
}
