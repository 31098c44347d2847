// The image enhancement tab: background processing and despeckle.

#include "pellionsettingui.h"

#include "tabrules_enhancement.h"
#include "ui_pellionsettingui.h"

void PellionSettingUI::on_despeckle_dotsnumber_valueChanged(int value)
{
    // Only a change of the dot count couples; the range may be lowered by
    // hand afterwards.
    const int range = tabrules::coupledDespeckleRange(value, ui->despeckle_ratios->value());
    if (range != ui->despeckle_ratios->value())
        ui->despeckle_ratios->setValue(range);
}

void PellionSettingUI::on_background_processing_sensitivity_valueChanged(int value)
{
    ui->label_background->setText(QStringLiteral("%1").arg(value));
}

void PellionSettingUI::on_background_processing_currentIndexChanged(int index)
{
    ui->background_widget->setDisabled(index == 0);
    // With "无" the mode list keeps what the last processing offered.
    const QStringList modes = tabrules::backgroundModeItems(ui->background_processing->currentIndex());
    if (modes.isEmpty())
        return;
    ui->background_processing_setting->clear();
    ui->background_processing_setting->addItems(modes);
}
