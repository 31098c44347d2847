// The per-device settings file. Callers reach these only while a settings
// object exists (settings is null before the first good binding).

#include "pellionsettingui.h"

void PellionSettingUI::writeConfig(QString group)
{
    Q_UNUSED(group);
}

void PellionSettingUI::writeDefaultConfig(QString group)
{
    Q_UNUSED(group);
}

void PellionSettingUI::loadConfig(QString group)
{
    Q_UNUSED(group);
}
