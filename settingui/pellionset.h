#ifndef PELLIONSET_H
#define PELLIONSET_H

// What a host program sees of the settings dialog: the device record it
// passes in and the functions it drives the dialog with. The dialog itself
// is an opaque handle (a PellionSettingUI*).

#include <QString>
#include <cstddef>
#include <cstdint>

struct DeviceRecord
{
    uint32_t vid;      // USB vendor id
    uint32_t pid;      // USB product id
    char name[128];    // device name, NUL-terminated within the field
    char backend[128]; // SANE backend name, NUL-terminated; the library reads only up to the NUL
};

static_assert(offsetof(DeviceRecord, vid) == 0, "DeviceRecord layout");
static_assert(offsetof(DeviceRecord, pid) == 4, "DeviceRecord layout");
static_assert(offsetof(DeviceRecord, name) == 8, "DeviceRecord layout");
static_assert(offsetof(DeviceRecord, backend) == 136, "DeviceRecord layout");

void *creatPellionSetUI(void *parent);
int initPellionSetUI(void *ui, void *saneHandle, void *deviceRecord, const char *configDir);
int setDevice(void *ui, void *saneHandle);
int showWindow(void *ui);
void setAllParamBySettingUI(void *ui);
bool setButtonTemplage(void *ui, int n);
int getCurrentResolution(void *ui);
int getCurrentFiletype(void *ui);
int getScanSourceType(void *ui);
int isSingleScan(void *ui);
int getWaitingJobTime(void *ui);
int isDoubleSideScan(void *ui);
bool setBlankPageFunc(void *ui, bool on);
int isSplitScan(void *ui);

QString outGetStr(QString text);

#endif
