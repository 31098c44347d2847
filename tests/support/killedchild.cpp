/*
 * Starts the test program again for one test function, marked by an environment variable that
 * inChild() reads. The child prints a ready line and then sleeps. start() collects its output
 * until that line appears, and kill() ends it.
 */
#include "killedchild.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcessEnvironment>
#include <QtTest>

#include <cstdio>
#include <unistd.h>

namespace {

const char kChild[] = "VXSCAN_KILLED_CHILD";
const char kReady[] = "killed-child: ready";

} // namespace

bool KilledChild::inChild()
{
    return qEnvironmentVariableIsSet(kChild);
}

void KilledChild::readyToBeKilled()
{
    std::printf("\n%s\n", kReady);
    // Into a pipe, stdout is fully buffered: unflushed, the line would never reach the parent.
    std::fflush(stdout);
    for (;;)
        ::pause();
}

bool KilledChild::start(const QString &tempFolder, const QStringList &environment)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kChild, QStringLiteral("1"));
    env.insert(QStringLiteral("TMPDIR"), tempFolder);
    // Split at the first equals sign only: "A=b=c" sets A to "b=c".
    for (const QString &entry : environment)
        env.insert(entry.section(u'=', 0, 0), entry.section(u'=', 1));
    m_process.setProcessEnvironment(env);
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(QTest::currentTestFunction())});
    QByteArray said;
    const QDeadlineTimer deadline(30000);
    while (!said.contains(kReady)) {
        if (m_process.state() == QProcess::NotRunning || deadline.hasExpired())
            return false;
        m_process.waitForReadyRead(100);
        said += m_process.readAll();
    }
    return true;
}

void KilledChild::kill()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    m_process.waitForFinished(30000);
}
