// The device settings tab: cache mode, power saving, power off and paper
// eject.

#include "pellionsettingui.h"

#include "tabrules_device.h"
#include "ui_pellionsettingui.h"

void PellionSettingUI::on_powersaving_time_valueChanged(int value)
{
    ui->powersaving_value->setText(QStringLiteral("%1").arg(value));
    // Raising power-off fires its own slot, which updates its label. A
    // scroll bar set to the value it holds emits nothing, so a power-off
    // maximum below the power-saving time ends the chain.
    const int off = tabrules::coupledPowerOffTime(value, ui->poweroff_time->value());
    if (off != ui->poweroff_time->value())
        ui->poweroff_time->setValue(off);
}

void PellionSettingUI::on_poweroff_time_valueChanged(int value)
{
    ui->poweroff_value->setText(QStringLiteral("%1").arg(value));
    const int off = tabrules::coupledPowerOffTime(ui->powersaving_time->value(), value);
    if (off != value)
        ui->poweroff_time->setValue(off);
}

void PellionSettingUI::on_cachemode_value_valueChanged(int value)
{
    ui->cachemode_value_label->setText(QStringLiteral("%1").arg(value));
}

void PellionSettingUI::on_cachemode_image_num_valueChanged(int value)
{
    ui->cachemode_image_num_label->setText(QStringLiteral("%1").arg(value));
}

void PellionSettingUI::on_cachemode_page_num_valueChanged(int value)
{
    ui->cachemode_page_num_label->setText(QStringLiteral("%1").arg(value));
}

void PellionSettingUI::on_cachemode_currentIndexChanged(int index)
{
    const tabrules::CachePanel panel = tabrules::cachePanelFor(index);
    ui->cachemode_memory->setVisible(panel == tabrules::CachePanel::Memory);
    ui->cachemode_none->setVisible(panel == tabrules::CachePanel::ImageCount);
    ui->cachemode_pagecount->setVisible(panel == tabrules::CachePanel::SheetCount);
}

void PellionSettingUI::on_eject_paper_manual_clicked()
{
    // Without a device, or with no such button, the setter sends nothing.
    plx_SetParam("eject-paper", nullptr);
}
