// The information tab: system description, usage counters and the scanner
// maker's driver library.

#include "pellionsettingui.h"

void PellionSettingUI::getOsInfo()
{
}

void PellionSettingUI::getCpuInfo()
{
}

void PellionSettingUI::getMemoryInfo()
{
}

void PellionSettingUI::getScannerRollerCount()
{
}

void PellionSettingUI::setScannerInfo()
{
}

void PellionSettingUI::bindDriverLibrary()
{
}
