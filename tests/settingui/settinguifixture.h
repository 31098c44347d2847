#ifndef SETTINGUIFIXTURE_H
#define SETTINGUIFIXTURE_H

// The settings dialog bound to the fake scanner of this family, for tests
// that link the library: a sandbox with the demo scanner's option table, a
// device record, and the fake backend's SET_VALUE lines.

#include "formchild.h"
#include "pellionset.h"
#include "pellionsettingui.h"
#include "sanesandbox.h"

#include <QComboBox>
#include <QFile>
#include <QMap>
#include <QSettings>

#include <sane/sane.h>

#include <cstring>

// Every key of a group of the file, with its text.
inline QMap<QString, QString> groupOf(QSettings &s, const QString &group)
{
    QMap<QString, QString> values;
    s.beginGroup(group);
    for (const QString &key : s.allKeys())
        values.insert(key, s.value(key).toString());
    s.endGroup();
    return values;
}

inline QStringList rowsOf(const QComboBox *combo)
{
    QStringList rows;
    for (int i = 0; i < combo->count(); ++i)
        rows << combo->itemText(i);
    return rows;
}

class SettingUiFixture
{
public:
    SettingUiFixture()
    {
        QFile scenario(QStringLiteral(PELLION_SCENARIO));
        if (!scenario.open(QIODevice::ReadOnly))
            qFatal("no scenario %s", PELLION_SCENARIO);
        sandbox = new SaneSandbox({QStringLiteral("fakescan")}, QString::fromUtf8(scenario.readAll()));
        if (sane_init(nullptr, nullptr) != SANE_STATUS_GOOD || sane_open("fakescan:pellion", &handle) != SANE_STATUS_GOOD)
            qFatal("fake scanner not available");
    }
    ~SettingUiFixture()
    {
        sane_close(handle);
        sane_exit();
        delete sandbox;
    }

    static DeviceRecord record(const QByteArray &name, const QByteArray &backend = "pellion_adv")
    {
        DeviceRecord r;
        std::memset(&r, 0, sizeof r);
        std::memcpy(r.name, name.constData(), size_t(qMin(name.size(), int(sizeof r.name) - 1)));
        std::memcpy(r.backend, backend.constData(), size_t(qMin(backend.size(), int(sizeof r.backend) - 1)));
        return r;
    }

    // A new dialog bound to the fake scanner with its file in `folder`.
    PellionSettingUI *bound(const QString &folder, const QByteArray &name = "PS-286",
                            const QByteArray &backend = "pellion_adv")
    {
        auto *dialog = new PellionSettingUI;
        DeviceRecord r = record(name, backend);
        if (dialog->set_device(handle, &r, QFile::encodeName(folder).constData()) != 1)
            qFatal("binding failed");
        return dialog;
    }

    QString iniPath(const QString &folder, const QString &name = QStringLiteral("PS-286")) const
    {
        return folder + QLatin1Char('/') + name + QStringLiteral(".ini");
    }

    // The option lines the fake backend logged since the last call.
    QStringList newSets()
    {
        QStringList sets;
        const QStringList calls = sandbox->calls();
        for (int i = seen; i < calls.size(); ++i)
            if (calls.at(i).startsWith(QLatin1String("set ")))
                sets << calls.at(i);
        seen = calls.size();
        return sets;
    }

    SaneSandbox *sandbox = nullptr;
    SANE_Handle handle = nullptr;
    int seen = 0;
};

#endif
