// The tests' platform on POSIX: /proc, symbolic links and the XDG folders.
#include "mock/test_platform.h"

#include <QByteArray>
#include <QFile>

namespace quorvel::test {

bool processIsRunning(qint64 pid) {
    if (pid <= 0)
        return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    const char state = close >= 0 && close + 2 < line.size() ? line.at(close + 2) : 'X';
    return state != 'Z' && state != 'X';
}

bool placeProgram(const QString &program, const QString &path) {
    return QFile::link(program, path);
}

const char *userConfigVariable() {
    return "XDG_CONFIG_HOME";
}

} // namespace quorvel::test
