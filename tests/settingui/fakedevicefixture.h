#ifndef FAKEDEVICEFIXTURE_H
#define FAKEDEVICEFIXTURE_H

// A settings dialog bound to a fake scanner: SANE is started afresh on a
// scenario of the fake backend, the device is opened, and a new dialog is
// bound to it with its own settings folder. One fixture per test process
// (libsane reads its configuration folder once).

#include "formchild.h"
#include "pellionset.h"
#include "pellionsettingui.h"
#include "sanesandbox.h"
#include "systeminfo.h"

#include <QFile>
#include <QTemporaryDir>

#include <sane/sane.h>

#include <cstring>
#include <memory>

class FakeDeviceFixture
{
public:
    FakeDeviceFixture()
        : m_sandbox({QStringLiteral("fakescan")})
    {
    }
    ~FakeDeviceFixture() { stop(); }

    // The scenario's first device, bound under `name`; the binding's result.
    int bind(const QByteArray &scenario, const QByteArray &name = "dev", const QByteArray &backend = "pellion_adv")
    {
        stop();
        QFile file(m_sandbox.root() + QStringLiteral("/scenario.txt"));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return -1;
        file.write(scenario);
        file.close();
        if (sane_init(nullptr, nullptr) != SANE_STATUS_GOOD || sane_open("", &handle) != SANE_STATUS_GOOD)
            return -1;
        m_started = true;
        m_mark = m_sandbox.calls().size();
        config.reset(new QTemporaryDir);
        dialog.reset(new PellionSettingUI);
        return rebind(name, backend);
    }

    // Binds the same dialog again.
    int rebind(const QByteArray &name = "dev", const QByteArray &backend = "pellion_adv")
    {
        DeviceRecord record;
        std::memset(&record, 0, sizeof record);
        std::memcpy(record.name, name.constData(), size_t(qMin(name.size(), int(sizeof record.name))));
        std::memcpy(record.backend, backend.constData(), size_t(qMin(backend.size(), int(sizeof record.backend) - 1)));
        return dialog->set_device(handle, &record, QFile::encodeName(config->path()).constData());
    }

    // Lines of the fake backend's call log since the last look.
    QStringList newCalls()
    {
        const QStringList calls = m_sandbox.calls();
        const QStringList fresh = calls.mid(m_mark);
        m_mark = calls.size();
        return fresh;
    }

    template<typename T>
    T *widget(const char *name)
    {
        return child<T>(dialog.get(), name);
    }

    SANE_Handle handle = nullptr;
    std::unique_ptr<QTemporaryDir> config;
    std::unique_ptr<PellionSettingUI> dialog;

private:
    void stop()
    {
        dialog.reset();
        if (m_started) {
            sane_close(handle);
            sane_exit();
            m_started = false;
        }
    }

    SaneSandbox m_sandbox;
    bool m_started = false;
    int m_mark = 0;
};

// The information text after its system part (the free memory in that
// part changes between readings, so it is skipped by its line heads).
inline QString afterSystemText(const QString &text)
{
    const QString head = pellion::osInfoText(QStringLiteral("/proc/version"))
                         + pellion::cpuInfoText(QStringLiteral("/proc/cpuinfo"));
    if (!text.startsWith(head))
        return QStringLiteral("unexpected text: ") + text;
    int at = head.size();
    while (text.mid(at).startsWith(QStringLiteral("内存容量：")) || text.mid(at).startsWith(QStringLiteral("剩余内存：")))
        at = text.indexOf(QLatin1Char('\n'), at) + 1;
    return text.mid(at);
}

// The option lines of a scenario: name, type, size, capability,
// constraint and value (see tests/fakes/README.md).
inline QByteArray option(const char *name, const char *type, int size, const char *cap, const char *constraint,
                         const char *value)
{
    return QByteArray("option ") + name + " | " + name + " | " + type + " | NONE | " + QByteArray::number(size)
           + " | " + cap + " | " + constraint + " | " + value + '\n';
}

#endif
