// The preview tab: the selection box, the paper-size presets, the
// orientation and the four millimetre fields.

#include "pellionsettingui.h"

void PellionSettingUI::getSelectedRect(QRect rect, int standard)
{
    Q_UNUSED(rect);
    Q_UNUSED(standard);
}

void PellionSettingUI::setSelectedRect()
{
}

void PellionSettingUI::setMoveRect()
{
}

void PellionSettingUI::previewRangeGroup(int id)
{
    Q_UNUSED(id);
}

void PellionSettingUI::on_offset_x_valueChanged(double value)
{
    Q_UNUSED(value);
}

void PellionSettingUI::on_offset_y_valueChanged(double value)
{
    Q_UNUSED(value);
}

void PellionSettingUI::on_offset_w_valueChanged(double value)
{
    Q_UNUSED(value);
}

void PellionSettingUI::on_offset_h_valueChanged(double value)
{
    Q_UNUSED(value);
}

void PellionSettingUI::on_preview_scanrange_currentIndexChanged(int index)
{
    Q_UNUSED(index);
}
