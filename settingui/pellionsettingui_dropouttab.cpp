// The colour dropout tab.

#include "pellionsettingui.h"

void PellionSettingUI::on_color_dropout_currentIndexChanged(int index)
{
    Q_UNUSED(index);
}
