/*
 * Builds a throwaway directory tree for one test and points the process environment at it. The
 * constructor creates the folders and files first and then exports their paths, so it must run
 * before other code reads those variables. The path accessors derive from the same temporary
 * directory, and both log readers go through readLines, which reads the file afresh at each call.
 */
#include "sanesandbox.h"

#include <QDir>
#include <QFile>
#include <QtGlobal>

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

} // namespace

SaneSandbox::SaneSandbox(const QStringList &backends, const QString &scenario)
{
    const QString sane = m_dir.filePath(QStringLiteral("sane"));
    QDir().mkpath(sane);
    QDir().mkpath(home());
    QDir().mkpath(configDir());

    // One backend per line: a list of a and b is written as "a\nb\n".
    writeFile(sane + QStringLiteral("/dll.conf"), backends.join(QLatin1Char('\n')).toUtf8() + '\n');
    if (backends.contains(QStringLiteral("test")))
        QFile::copy(QStringLiteral(VXSCAN_SOURCE_DIR "/demo/test.conf"), sane + QStringLiteral("/test.conf"));
    writeFile(m_dir.filePath(QStringLiteral("scenario.txt")), scenario.toUtf8());

    // No trailing colon: the system's backends must not be probed.
    qputenv("SANE_CONFIG_DIR", QFile::encodeName(sane));
    qputenv("FAKESCAN_SCENARIO", QFile::encodeName(m_dir.filePath(QStringLiteral("scenario.txt"))));
    qputenv("FAKESCAN_LOG", QFile::encodeName(m_dir.filePath(QStringLiteral("calls.log"))));
    qputenv("HOME", QFile::encodeName(home()));
    qputenv("VXSCAN_ROOT", QFile::encodeName(m_dir.filePath(QStringLiteral("root"))));
    if (qEnvironmentVariableIsEmpty("LOGNAME"))
        qputenv("LOGNAME", "tester");
}

QString SaneSandbox::home() const
{
    return m_dir.filePath(QStringLiteral("home"));
}

QString SaneSandbox::configDir() const
{
    return m_dir.filePath(QStringLiteral("root/vxconfig"));
}

QString SaneSandbox::userLogFile() const
{
    return configDir() + QStringLiteral("/USR_LOG.txt");
}

QStringList SaneSandbox::calls() const
{
    return readLines(m_dir.filePath(QStringLiteral("calls.log")));
}

QStringList SaneSandbox::userLogLines() const
{
    return readLines(userLogFile());
}

QStringList SaneSandbox::readLines(const QString &file)
{
    QFile f(file);
    // A log that does not exist yet reads as no lines, the same as an empty one.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // Text ending in a newline splits with an empty last piece: "a\nb\n" gives a, b and an empty
    // string. Just that piece is dropped, so blank lines inside the file are kept.
    QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}
