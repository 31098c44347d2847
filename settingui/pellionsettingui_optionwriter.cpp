// Writing the settings to the device as SANE options, the blank-page switch
// and the gamma table.

#include "pellionsettingui.h"

#include "ui_pellionsettingui.h"

#include <cmath>

void PellionSettingUI::setAllParam()
{
}

bool PellionSettingUI::set_blank_page_func(bool on)
{
    if (ui->remove_blankpage->isChecked() == on)
        return false;
    ui->remove_blankpage->setChecked(on);
    plx_SetParam("blank-page-removal", ui->remove_blankpage->isChecked() ? "1" : "0");
    return true;
}

int PellionSettingUI::SetupGammaTable1(int *table, double exponent)
{
    double v[256];
    double m = 0;
    for (int i = 0; i < 256; ++i) {
        v[i] = std::pow(double(i), exponent);
        if (v[i] > m)
            m = v[i];
    }
    for (int i = 0; i < 256; ++i) {
        const double t = m > 0 ? std::round(v[i] / m * 255) : 0;
        table[i] = t > 255 ? 255 : int(t);
    }
    return 1;
}

void PellionSettingUI::on_gamma_set_valueChanged(int value)
{
    Q_UNUSED(value);
}
