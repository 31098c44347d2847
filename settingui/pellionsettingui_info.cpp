// The information tab: system description, usage counters and the scanner
// maker's driver library.

#include "pellionsettingui.h"

#include "devicename.h"
#include "systeminfo.h"
#include "ui_pellionsettingui.h"
#include "vendordriver.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>
#include <cstring>
#include <dlfcn.h>

namespace {

// Only these characters are trimmed from the lines of the process files.
QString trim(const QString &line)
{
    static const QString blanks = QStringLiteral(" \t\n\r");
    int b = 0;
    int e = line.size();
    while (b < e && blanks.contains(line.at(b)))
        ++b;
    while (e > b && blanks.contains(line.at(e - 1)))
        --e;
    // A line of blanks alone leaves b equal to e, so the result is an empty string, which the
    // readers below skip.
    return line.mid(b, e - b);
}

// A signed 32-bit counter at a byte offset of a buffer the driver filled.
int counterAt(const unsigned char *buffer, size_t offset)
{
    // The bytes are copied rather than read through a cast pointer, because the offset need not
    // suit an int's alignment. The caller must make sure that offset plus four bytes lies inside
    // the buffer; nothing is checked here.
    int value = 0;
    std::memcpy(&value, buffer + offset, sizeof value);
    return value;
}

} // namespace

namespace pellion {

// The label and the closing newline are returned even when the file cannot be opened, so the tab
// still shows its line. The content is not trimmed: a newline at the end of the file is followed
// by the one added here.
QString osInfoText(const QString &path)
{
    QString text = QStringLiteral("系统信息：");
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        text += QString::fromUtf8(file.readAll());
    } else {
        std::printf("failed to open version\n");
        std::fflush(stdout);
    }
    text += QLatin1Char('\n');
    return text;
}

// Reading stops at the first model line, so a machine that lists many processors still gives one
// line of text. A file that opens but names no model gives the label and a newline; one that
// cannot be opened gives the label alone.
QString cpuInfoText(const QString &path)
{
    QString text = QStringLiteral("CPU信息：");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return text;
    QTextStream in(&file);
    QString line;
    while (in.readLineInto(&line)) {
        line = trim(line);
        if (line.isEmpty())
            continue;
        // For "model name\t: ABC" the split gives an empty part and "\t: ABC", and value(1) takes
        // the second.
        if (line.contains(QLatin1String("model name"))) {
            // The separator after the key stays in front of the model.
            text += line.split(QStringLiteral("model name"), Qt::KeepEmptyParts).value(1);
            break;
        }
    }
    text += QLatin1Char('\n');
    return text;
}

// A file that cannot be opened gives an empty string with no label. The whole file is read and the
// two lines come out in the file's order: "MemTotal:  16 kB" becomes the first label followed by "
// 16 kB".
QString memoryInfoText(const QString &path)
{
    QString text;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return text;
    static const QString total = QStringLiteral("MemTotal:");
    static const QString free = QStringLiteral("MemFree:");
    QTextStream in(&file);
    QString line;
    while (in.readLineInto(&line)) {
        line = trim(line);
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.contains(total))
            text += QStringLiteral("内存容量：") + line.mid(line.indexOf(total) + total.size()) + QLatin1Char('\n');
        else if (line.contains(free))
            text += QStringLiteral("剩余内存：") + line.mid(line.indexOf(free) + free.size()) + QLatin1Char('\n');
    }
    return text;
}

const char vendorDriverFolder[] = "/usr/local/lib64/sane/";

// A refused name gives an empty string, which vendorDriverToLoad passes on as nothing to load. A
// name "abc" gives "/usr/local/lib64/sane/abc_x64.so.1.0".
QString vendorDriverFileName(const QString &deviceName)
{
    if (!isSafeDeviceName(deviceName))
        return QString();
    return QLatin1String(vendorDriverFolder) + deviceName + QLatin1String("_x64.so.1.0");
}

QString vendorDriverToLoad(const QString &deviceName)
{
    const QString path = vendorDriverFileName(deviceName);
    if (path.isEmpty() || !QFileInfo::exists(path))
        return QString();
    // The host's device name picks a file that is loaded into the host:
    // nothing a link leads out of the folder to is ever loaded.
    const QString folder = QFileInfo(QLatin1String(vendorDriverFolder)).canonicalFilePath();
    // canonicalFilePath follows links and is empty for a target that does not exist, which isFile
    // then rejects. The folder is resolved in the same way, since it may itself be a link and the
    // two paths are compared as text.
    const QFileInfo resolved(QFileInfo(path).canonicalFilePath());
    // The added slash keeps a neighbour such as ".../sane2/x" from matching the prefix ".../sane".
    if (folder.isEmpty() || !resolved.isFile()
        || !resolved.filePath().startsWith(folder + QLatin1Char('/')))
        return QString();
    return resolved.filePath();
}

} // namespace pellion

void PellionSettingUI::getOsInfo()
{
    system_info_text += pellion::osInfoText(QStringLiteral("/proc/version"));
}

void PellionSettingUI::getCpuInfo()
{
    system_info_text += pellion::cpuInfoText(QStringLiteral("/proc/cpuinfo"));
}

void PellionSettingUI::getMemoryInfo()
{
    system_info_text += pellion::memoryInfoText(QStringLiteral("/proc/meminfo"));
}

// Clearing comes first, so each early return leaves all entry points null and
// getScannerRollerCount then keeps the counts it has.
void PellionSettingUI::bindDriverLibrary()
{
    // A library bound for an earlier device must never be called for this one.
    ReadNVMData = nullptr;
    KXInitializeDriver = nullptr;
    KXTerminateDriver = nullptr;
    KXInitializeDevice = nullptr;
    KXMemFree = nullptr;
    KXReadNVMData = nullptr;

    // This is the expected path as built from the name. It is stored even when no such file
    // exists, and it is not the link-resolved path that gets loaded.
    driver_library_path = pellion::vendorDriverFileName(device_name);
    const QString file = pellion::vendorDriverToLoad(device_name);
    if (file.isEmpty())
        return;
    // Kept loaded: its entry points are called by later setScannerInfo calls.
    void *library = dlopen(QFile::encodeName(file).constData(), RTLD_LAZY);
    if (!library) {
        qDebug() << "vendor driver library not loaded:" << dlerror();
        return;
    }
    KXInitializeDriver = reinterpret_cast<KXInitializeDriverFn>(dlsym(library, "KXInitializeDriver"));
    // The presence of KXInitializeDriver decides which of the two interfaces the library has. Just
    // one set of pointers is filled, so getScannerRollerCount reads through one of its two
    // branches.
    if (KXInitializeDriver) {
        KXTerminateDriver = reinterpret_cast<KXTerminateDriverFn>(dlsym(library, "KXTerminateDriver"));
        KXInitializeDevice = reinterpret_cast<KXInitializeDeviceFn>(dlsym(library, "KXInitializeDevice"));
        KXReadNVMData = reinterpret_cast<KXReadNVMDataFn>(dlsym(library, "KXReadNVMData"));
        KXMemFree = reinterpret_cast<KXMemFreeFn>(dlsym(library, "KXMemFree"));
    } else {
        ReadNVMData = reinterpret_cast<ReadNVMDataFn>(dlsym(library, "ReadNVMData"));
    }
}

void PellionSettingUI::getScannerRollerCount()
{
    if (ReadNVMData) {
        unsigned char buffer[136] = {};
        // A non-zero return means the counters are taken. One number serves as both the separation
        // and the feed roller count, because this block has a single value for the feeder.
        if (ReadNVMData(buffer)) {
            separation_count = feed_roller_count = counterAt(buffer, 0);
            flatbed_count = counterAt(buffer, 12);
        }
    }
    if (KXInitializeDriver) {
        if (KXInitializeDriver(driver_tag) != 0 && KXTerminateDriver)
            KXTerminateDriver(driver_tag);
        if (KXInitializeDevice)
            KXInitializeDevice(driver_tag, 0, &driver_device);
        if (KXReadNVMData) {
            unsigned char buffer[272] = {};
            void *data = buffer;
            long length = 0;
            // Here zero is the result that lets the counters be taken, the reverse of ReadNVMData,
            // and they sit 8 bytes further into the block.
            if (KXReadNVMData(driver_tag, &driver_device, &data, 0, &length) == 0) {
                separation_count = feed_roller_count = counterAt(buffer, 8);
                flatbed_count = counterAt(buffer, 20);
            }
        }
    }
}

// The counts are refreshed before the texts are built from them. The counter text is assigned, not
// appended, so repeated calls do not repeat its lines.
void PellionSettingUI::setScannerInfo()
{
    getScannerRollerCount();

    const QString flatbed = QStringLiteral("平台扫描次数：%1\n").arg(flatbed_count);
    const QString feeder = QStringLiteral("自动分纸滚轮/垫片次数：%1\n").arg(separation_count)
                           + QStringLiteral("自动进纸滚轮次数：%1\n").arg(feed_roller_count);
    // The kind comes from readSourceList: 0 when Flatbed was the first source recognised, 1 when
    // ADF Front was, 2 when the device offers Automatic. It is -1 when no source was recognised,
    // and then no counters are shown.
    switch (scanner_kind) {
    case 0:
        counter_text = flatbed;
        break;
    case 1:
        counter_text = feeder;
        break;
    case 2:
        counter_text = feeder + flatbed;
        break;
    default:
        counter_text.clear();
        break;
    }
    ui->scanner_info->clear();
    ui->scanner_info->setPlainText(system_info_text + device_text + counter_text);
}
