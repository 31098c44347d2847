/*
 * Starts a command with fork and exec, collects its standard output through a pipe and notes
 * through inotify when files appear in a watched folder. One loop serves both descriptors and asks
 * wait4 for the exit, which also yields CPU time and peak memory. Pipe and watch are read once
 * more after the exit, before they are closed. If the pipe or the fork fails, the result keeps its
 * defaults, with wall and exitCode at -1.
 */
#include "childrun.h"

#include <QFile>
#include <QSet>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// The monotonic clock is not moved when the system time is set, so differences stay valid.
double now()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + t.tv_nsec / 1e9;
}

} // namespace

ChildRun ChildRun::run(const QString &program, const QStringList &args, const QString &watchDir)
{
    ChildRun result;
    int watch = -1;
    // The watch is in place before the fork, so that the first file cannot be missed. If the
    // folder cannot be watched, the command still runs and files stays 0.
    if (!watchDir.isEmpty()) {
        watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (watch >= 0 && inotify_add_watch(watch, QFile::encodeName(watchDir).constData(), IN_MOVED_TO | IN_CLOSE_WRITE) < 0) {
            close(watch);
            watch = -1;
        }
    }
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return result;

    std::vector<QByteArray> words;
    words.push_back(QFile::encodeName(program));
    for (const QString &a : args)
        words.push_back(a.toLocal8Bit());
    // argv points into the buffers of words, so words must be complete before the pointers are
    // taken and must outlive execvp.
    std::vector<char *> argv;
    for (QByteArray &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);

    const double start = now();
    const pid_t pid = fork();
    if (pid == 0) {
        // dup2 leaves close-on-exec off for descriptor 1, while the pipe's own two descriptors
        // close at exec.
        dup2(out[1], 1);
        const int quiet = open("/dev/null", O_WRONLY);
        if (quiet >= 0)
            dup2(quiet, 2);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    // Without this close the parent would itself hold the pipe open and its reads would not reach
    // the end of the output.
    close(out[1]);
    if (pid < 0) {
        close(out[0]);
        if (watch >= 0)
            close(watch);
        return result;
    }

    QSet<QByteArray> seen;
    double first = -1, last = -1;
    // Page files under their final names; temporary ones are hidden, end
    // in ".part", or are still unnamed ("#" and the inode).
    auto takeEvents = [&](double at) {
        // One read can return several events of varying length, so the step is the header plus
        // e->len. A file that is closed and then moved to the same name counts once, at its first
        // event. With nothing to read n is -1 and the loop does not start.
        alignas(inotify_event) char events[16384];
        const ssize_t n = read(watch, events, sizeof events);
        for (ssize_t i = 0; i < n;) {
            const auto *e = reinterpret_cast<const inotify_event *>(events + i);
            const QByteArray name = e->len ? QByteArray(e->name) : QByteArray();
            if (!name.isEmpty() && !name.startsWith('.') && !name.startsWith('#')
                && !name.endsWith(".part") && !seen.contains(name)) {
                seen.insert(name);
                if (first < 0)
                    first = at;
                last = at;
            }
            i += ssize_t(sizeof(inotify_event)) + e->len;
        }
    };
    bool outputOpen = true;
    int status = 0;
    rusage usage{};
    for (;;) {
        pollfd fds[2] = {{out[0], POLLIN, 0}, {watch, POLLIN, 0}};
        poll(fds, watch >= 0 ? 2 : 1, outputOpen ? 20 : 2);
        const double at = now();
        if (outputOpen && (fds[0].revents & (POLLIN | POLLHUP))) {
            char buffer[4096];
            const ssize_t n = read(out[0], buffer, sizeof buffer);
            if (n > 0)
                result.output.append(buffer, int(n));
            else if (n == 0 || errno != EINTR)
                outputOpen = false;
        }
        if (watch >= 0 && (fds[1].revents & POLLIN)) {
            takeEvents(at);
        }
        const pid_t done = wait4(pid, &status, WNOHANG, &usage);
        if (done == pid)
            break;
    }
    result.wall = now() - start;
    // What is left in the pipe after the exit.
    for (;;) {
        char buffer[4096];
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        result.output.append(buffer, int(n));
    }
    close(out[0]);
    if (watch >= 0) {
        // Events of the last moments before the exit.
        takeEvents(now());
        close(watch);
    }
    // A command ended by a signal gets the shell's form of code: signal 9 gives 137. An exec that
    // fails gives 127.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.user = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6;
    result.sys = usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
    result.peakKb = usage.ru_maxrss;
    result.files = int(seen.size());
    // With a single file first equals last, and firstToLast stays -1 for "no figure".
    if (first >= 0 && last > first)
        result.firstToLast = last - first;
    return result;
}
