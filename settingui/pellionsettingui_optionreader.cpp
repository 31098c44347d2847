// Adapting the form to the bound device's option descriptors.

#include "pellionsettingui.h"

int PellionSettingUI::GetOptionByName()
{
    return 0;
}
