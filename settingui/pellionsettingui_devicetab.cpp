// The device settings tab: cache mode, power saving, power off and paper
// eject.

#include "pellionsettingui.h"

#include "tabrules_device.h"
#include "ui_pellionsettingui.h"

#include <QMessageBox>

#include <strings.h>

namespace {

const char ejectOption[] = "eject-paper";

// Whether the device offers eject-paper as a button that can be pressed
// now; plx_SetParam finds options by name in the same way.
bool offersEjectButton(SANE_Handle handle)
{
    const SANE_Option_Descriptor *count = sane_get_option_descriptor(handle, 0);
    if (!count || count->type != SANE_TYPE_INT || count->size != SANE_Int(sizeof(SANE_Word)))
        return false;
    SANE_Word n = 0;
    if (sane_control_option(handle, 0, SANE_ACTION_GET_VALUE, &n, nullptr) != SANE_STATUS_GOOD)
        return false;
    for (SANE_Int i = 1; i < n; ++i) {
        const SANE_Option_Descriptor *d = sane_get_option_descriptor(handle, i);
        if (!d || !d->name || strcasecmp(d->name, ejectOption) != 0)
            continue;
        return d->type == SANE_TYPE_BUTTON && SANE_OPTION_IS_ACTIVE(d->cap);
    }
    return false;
}

void tellNoEject(const QString &text)
{
    QMessageBox box(QMessageBox::Information, QStringLiteral("提示"), text, QMessageBox::Ok);
    box.exec();
}

} // namespace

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
    // Pressing a button the device lacks would do nothing silently; say so.
    if (!sane_handle) {
        tellNoEject(QStringLiteral("未连接扫描仪，无法手动退纸"));
        return;
    }
    if (!offersEjectButton(sane_handle)) {
        tellNoEject(QStringLiteral("当前扫描仪不支持手动退纸"));
        return;
    }
    plx_SetParam(ejectOption, nullptr);
}
