#include "userlog.h"

#include "fixedfolders.h"

#include <QByteArray>
#include <QDir>

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Longest text after the time stamp; a longer one is cut, but never inside
// a UTF-8 character.
constexpr int kBodyLimit = 1023;

QByteArray cutAtCharBoundary(QByteArray text, int limit)
{
    if (text.size() <= limit)
        return text;
    int n = limit;
    while (n > 0 && (static_cast<unsigned char>(text.at(n)) & 0xC0) == 0x80)
        --n;
    text.truncate(n);
    return text;
}

} // namespace

void appendUserLog(const QString &event)
{
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);

    QByteArray body("        用户名:");
    QByteArray login = FixedFolders::loginName().toUtf8();
    if (login.size() < 10)
        login.append(QByteArray(10 - login.size(), ' '));
    body += login;
    body += event.toUtf8();

    QByteArray line(stamp);
    line += cutAtCharBoundary(body, kBodyLimit);
    line += '\n';

    // On a first run the folder is not there yet; the line would be lost.
    QDir().mkpath(FixedFolders::configDir());
    const QByteArray path = FixedFolders::userLogFile().toUtf8();
    const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return;
    // One append-mode write per line keeps lines of two threads apart.
    const char *p = line.constData();
    qsizetype left = line.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        p += n;
        left -= n;
    }
    ::close(fd);
}
