// The preview scan behind the bottom-row button "预览".

#include "pellionsettingui.h"

void PellionSettingUI::on_preview_clicked()
{
}
