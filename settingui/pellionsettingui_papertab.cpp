// The paper tab: paper sizes, orientation, the scan area and its limits,
// crop modes and long-paper scanning.

#include "pellionsettingui.h"

void PellionSettingUI::on_center_alignment_toggled(bool checked)
{
    Q_UNUSED(checked);
}

void PellionSettingUI::on_autocropdeskew_currentIndexChanged(int index)
{
    Q_UNUSED(index);
}

void PellionSettingUI::on_tl_x_valueChanged(double value)
{
    Q_UNUSED(value);
}

void PellionSettingUI::on_tl_y_valueChanged(double value)
{
    Q_UNUSED(value);
}

void PellionSettingUI::on_br_x_valueChanged(double value)
{
    Q_UNUSED(value);
}

void PellionSettingUI::on_br_y_valueChanged(double value)
{
    Q_UNUSED(value);
}

void PellionSettingUI::on_scanrange_setting_currentIndexChanged(int index)
{
    Q_UNUSED(index);
}

void PellionSettingUI::testGroup(int id)
{
    Q_UNUSED(id);
}

void PellionSettingUI::on_long_paper_scan_toggled(bool checked)
{
    Q_UNUSED(checked);
}
