// The image tab: sides and image types, resolution (with the custom
// resolution dialog), tone and source.

#include "pellionsettingui.h"

void PellionSettingUI::setMultistream(int id)
{
    Q_UNUSED(id);
}

void PellionSettingUI::getCustomResolution(QString text)
{
    Q_UNUSED(text);
}

void PellionSettingUI::on_source_currentIndexChanged(int index)
{
    Q_UNUSED(index);
}

void PellionSettingUI::on_gamma_value_valueChanged(double value)
{
    Q_UNUSED(value);
}

void PellionSettingUI::on_customresolution_clicked()
{
}

void PellionSettingUI::on_binarization_currentIndexChanged(int index)
{
    Q_UNUSED(index);
}

void PellionSettingUI::on_color_detection_image_front_toggled(bool checked)
{
    Q_UNUSED(checked);
}

void PellionSettingUI::on_color_detection_image_back_toggled(bool checked)
{
    Q_UNUSED(checked);
}
