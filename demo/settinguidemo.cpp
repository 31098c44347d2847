// Opens the settings-dialog library's dialog on a SANE device, as a host
// program does: load the library, create the dialog, bind it, show it, then
// write the settings to the device and print what the getters say.
//
//   settingui-demo [device] [config folder]
// (defaults: fakescan:pellion and ./settingui-config)

#include "pellionset.h" // the device record's layout only

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QWidget>

#include <dlfcn.h>
#include <sane/sane.h>

#include <cstdio>
#include <cstring>

template<typename F>
static F symbol(void *lib, const char *name)
{
    F f = reinterpret_cast<F>(dlsym(lib, name));
    if (!f) {
        std::fprintf(stderr, "settingui-demo: %s is missing: %s\n", name, dlerror());
        std::exit(1);
    }
    return f;
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QByteArray device = argc > 1 ? QByteArray(argv[1]) : QByteArray("fakescan:pellion");
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QDir::current().filePath("settingui-config");
    QDir().mkpath(folder);

    void *lib = dlopen(SETTINGUI_LIBRARY, RTLD_NOW);
    if (!lib) {
        std::fprintf(stderr, "settingui-demo: %s\n", dlerror());
        return 1;
    }
    auto create = symbol<void *(*)(void *)>(lib, "_Z17creatPellionSetUIPv");
    auto init = symbol<int (*)(void *, void *, void *, const char *)>(lib, "_Z16initPellionSetUIPvS_S_PKc");
    auto show = symbol<int (*)(void *)>(lib, "_Z10showWindowPv");
    auto writeAll = symbol<void (*)(void *)>(lib, "_Z22setAllParamBySettingUIPv");
    auto resolution = symbol<int (*)(void *)>(lib, "_Z20getCurrentResolutionPv");
    auto filetype = symbol<int (*)(void *)>(lib, "_Z18getCurrentFiletypePv");
    auto source = symbol<int (*)(void *)>(lib, "_Z17getScanSourceTypePv");
    auto duplex = symbol<int (*)(void *)>(lib, "_Z16isDoubleSideScanPv");
    auto split = symbol<int (*)(void *)>(lib, "_Z11isSplitScanPv");

    sane_init(nullptr, nullptr);
    SANE_Handle handle = nullptr;
    SANE_Status st = sane_open(device.constData(), &handle);
    if (st != SANE_STATUS_GOOD) {
        std::fprintf(stderr, "settingui-demo: cannot open %s: %s\n", device.constData(), sane_strstatus(st));
        sane_exit();
        return 1;
    }

    // The record's name is the part after the backend's prefix.
    DeviceRecord record;
    std::memset(&record, 0, sizeof record);
    const QByteArray name = device.mid(device.lastIndexOf(':') + 1);
    std::strncpy(record.name, name.constData(), sizeof record.name - 1);
    std::strncpy(record.backend, "pellion_adv", sizeof record.backend - 1);

    void *ui = create(nullptr);
    if (init(ui, handle, &record, QFile::encodeName(folder).constData()) != 1) {
        std::fprintf(stderr, "settingui-demo: the dialog refused the device\n");
        return 1;
    }
    show(ui);
    writeAll(ui);
    std::printf("resolution %d, file type %d, source %d, duplex %d, split %d\n", resolution(ui), filetype(ui),
                source(ui), duplex(ui), split(ui));

    delete static_cast<QWidget *>(static_cast<QObject *>(ui));
    sane_close(handle);
    sane_exit();
    return 0;
}
