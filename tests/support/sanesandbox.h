#ifndef SANESANDBOX_H
#define SANESANDBOX_H

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A private world for one test: its own SANE configuration (the backends it
// names, the fake backend's scenario and call log), HOME, LOGNAME and
// configuration root. Set up before sane_init; restores nothing, since each
// test runs in its own process or sandbox.
class SaneSandbox
{
public:
    explicit SaneSandbox(const QStringList &backends, const QString &scenario = QString());

    QString root() const { return m_dir.path(); }
    QString home() const;
    QString configDir() const;
    QString userLogFile() const;

    // Lines of the fake backend's call log.
    QStringList calls() const;
    QStringList userLogLines() const;

    static QStringList readLines(const QString &file);

private:
    QTemporaryDir m_dir;
};

#endif
