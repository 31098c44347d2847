// User templates: the template combo, the template manager and the host's
// button templates.

#include "pellionsettingui.h"

bool PellionSettingUI::setButtonTemplage(int n)
{
    Q_UNUSED(n);
    return false;
}

void PellionSettingUI::addUserTemplateConfig(QString name)
{
    Q_UNUSED(name);
}

void PellionSettingUI::resetCurrentUserTemplate(bool changed)
{
    Q_UNUSED(changed);
}

void PellionSettingUI::on_template_setting_clicked()
{
}

void PellionSettingUI::on_usertemplate_currentIndexChanged(int index)
{
    Q_UNUSED(index);
}
