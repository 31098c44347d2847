// The functions a host program drives the dialog with.
//
// Qt 6 reads 8-bit text as UTF-8 throughout and has no process-wide codecs to
// set, so creating the dialog changes nothing in the host's process.

#include "pellionset.h"

#include "pellionsettingui.h"

namespace {

PellionSettingUI *dialog(void *ui)
{
    return static_cast<PellionSettingUI *>(ui);
}

} // namespace

void *creatPellionSetUI(void *parent)
{
    return new PellionSettingUI(static_cast<QWidget *>(parent));
}

int initPellionSetUI(void *ui, void *saneHandle, void *deviceRecord, const char *configDir)
{
    return dialog(ui)->set_device(saneHandle, deviceRecord, configDir);
}

int setDevice(void *ui, void *saneHandle)
{
    return dialog(ui)->set_device(saneHandle);
}

int showWindow(void *ui)
{
    PellionSettingUI *d = dialog(ui);
    d->reset_preview();
    return d->exec();
}

void setAllParamBySettingUI(void *ui)
{
    dialog(ui)->setAllParam();
}

bool setButtonTemplage(void *ui, int n)
{
    return dialog(ui)->setButtonTemplage(n);
}

int getCurrentResolution(void *ui)
{
    return dialog(ui)->get_resolution();
}

int getCurrentFiletype(void *ui)
{
    return dialog(ui)->get_color_correction();
}

int getScanSourceType(void *ui)
{
    return dialog(ui)->get_scan_source_type();
}

int isSingleScan(void *)
{
    return 0;
}

int getWaitingJobTime(void *ui)
{
    return dialog(ui)->get_waiting_job_time();
}

int isDoubleSideScan(void *ui)
{
    return dialog(ui)->is_double_side_scan() ? 1 : 0;
}

bool setBlankPageFunc(void *ui, bool on)
{
    return dialog(ui)->set_blank_page_func(on);
}

int isSplitScan(void *ui)
{
    return dialog(ui)->is_split_scan() ? 1 : 0;
}

QString outGetStr(QString text)
{
    PellionSettingUI *d = new PellionSettingUI(nullptr);
    d->show();
    return text + QStringLiteral(" hell");
}
