// The colour dropout tab. Its side boxes are twins of the image tab's
// (form connections) and share the image tab's side rule.

#include "pellionsettingui.h"

#include "ui_pellionsettingui.h"

void PellionSettingUI::on_color_dropout_currentIndexChanged(int index)
{
    // The check state stays, so an advanced setting survives "无" and back.
    ui->adv_color_dropout->setEnabled(index != 0);
}
