// What starting a child takes on each platform (child_process_posix.cpp, child_process_win.cpp):
// a group that holds the child and everything it starts, so that one kill ends them all, the
// flag that keeps a console child's window from showing, and the host check's program.
#pragma once

#include <QProcess>
#include <QString>

namespace quorvel {

class ChildGroup {
public:
    ChildGroup();
    ~ChildGroup();
    ChildGroup(const ChildGroup &) = delete;
    ChildGroup &operator=(const ChildGroup &) = delete;

    // Before the start: what the child is to do first.
    void prepare(QProcess &process);
    // After the start: takes the running child in.
    void adopt(const QProcess &process);
    // Ends the child and every process of the group.
    void kill(QProcess &process);

private:
    void *m_job = nullptr; // the job object on Windows
};

// Starts a console program without a window of its own where the platform would show one.
void hideConsoleWindow(QProcess &process);

// Sets `process` up to run the host check `command` (PowerShell's words); false when no
// PowerShell is there to run it.
bool prepareHostCheck(QProcess &process, const QString &command);

} // namespace quorvel
