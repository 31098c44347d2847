#ifndef KILLEDCHILD_H
#define KILLEDCHILD_H

#include <QProcess>
#include <QString>

// A test function that runs once more in a child process of the test
// program, which the parent kills (SIGKILL) at a point the child chooses:
// what a run of the program leaves behind when it is killed half way.
class KilledChild
{
public:
    // True in the child.
    static bool inChild();
    // In the child: tells the parent that it may kill now, then waits for it.
    [[noreturn]] static void readyToBeKilled();

    // Runs the current test function in a child with the variables added to
    // this process's environment, and waits until it is ready (false after
    // 30 s, or when it ended first). Everything the child keeps in the
    // temporary folder goes into tempFolder.
    bool start(const QString &tempFolder, const QStringList &environment = {});
    // Kills the child and waits for its end.
    void kill();
    ~KilledChild() { kill(); }

private:
    QProcess m_process;
};

#endif
