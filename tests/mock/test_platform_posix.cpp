// The tests' platform on POSIX: /proc, symbolic links and the XDG folders.
#include "mock/test_platform.h"

#include "mock/test_files.h"

#include <QByteArray>
#include <QFile>
#include <QLatin1Char>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace quorvel::test {

// Refuses 0 and below, which QProcess::processId() returns for a process that is not running.
bool processIsRunning(qint64 pid) {
    if (pid <= 0)
        return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    // The program name stands in parentheses and may itself hold spaces or ")", so the last ")" is
    // the one to search for. In "12 (a) b) S 1" the state S is two characters after it.
    const qsizetype close = line.lastIndexOf(')');
    const char state = close >= 0 && close + 2 < line.size() ? line.at(close + 2) : 'X';
    return state != 'Z' && state != 'X';
}

bool placeProgram(const QString &program, const QString &path) {
    return QFile::link(program, path);
}

bool placeFolder(const QString &folder, const QString &path) {
    return QFile::link(folder, path);
}

void startWithoutTerminal(QProcess &process) {
    // The modifier runs in the child between fork and exec, so the test itself keeps its session
    // and terminal. It must be set before the process starts.
    process.setChildProcessModifier([] { ::setsid(); });
}

void setEnvironment(const char *name, const QString &value) {
    qputenv(name, value.toUtf8());
}

QString searchPathOnly(const QString &folder) {
    return folder;
}

QString textOfStream(const QByteArray &bytes) {
    return QString::fromUtf8(bytes);
}

const char *userConfigVariable() {
    return "XDG_CONFIG_HOME";
}

// Uses lstat, so a symbolic link reports its own mode, not its target's. The mask drops the file
// type: 0100600 becomes 0600.
int fileMode(const QString &path) {
    struct stat status {};
    return lstat(QFile::encodeName(path).constData(), &status) == 0
               ? static_cast<int>(status.st_mode & 07777)
               : -1;
}

bool setFileMode(const QString &path, int mode) {
    return chmod(QFile::encodeName(path).constData(), static_cast<mode_t>(mode)) == 0;
}

// The mode is set by chmod after writing, so the umask does not reduce it.
bool writeFileWithAccess(const QString &path, const QByteArray &bytes, int mode) {
    writeFile(path, bytes);
    return setFileMode(path, mode);
}

// Four octal digits, zero-padded: 0640 gives "mode 0640".
QString othersAccessText(int mode) {
    return QStringLiteral("mode %1").arg(mode, 4, 8, QLatin1Char('0'));
}

// Follows symbolic links, so a link and its target are the same file; a path that cannot be
// examined gives false.
bool sameFile(const QString &a, const QString &b) {
    struct stat first {
    }, second{};
    return ::stat(QFile::encodeName(a).constData(), &first) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

QString missingFolderReason() {
    return QStringLiteral("No such file or directory");
}

} // namespace quorvel::test
