// The advanced settings tab: rotation, automatic orientation, blank-page
// removal and splitting. The separation tab has no rules.

#include "pellionsettingui.h"

#include "ui_pellionsettingui.h"

void PellionSettingUI::on_rotate_currentIndexChanged(int index)
{
    // Row 4 is "自动翻转"; the mode row keeps its choice while disabled.
    const bool automatic = index == 4;
    ui->auto_orientation_mode->setEnabled(automatic);
    ui->label_rotate_mode->setEnabled(automatic);
}

void PellionSettingUI::on_blankpage_threshold_valueChanged(int value)
{
    ui->blankpage_threshold_value->setText(QStringLiteral("%1").arg(value));
}
