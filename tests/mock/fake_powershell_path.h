// Puts the fake PowerShell first on PATH for one test (as `powershell` and `powershell.exe`),
// chooses its answers and reads back what each start of it recorded.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>

#include "mock/test_platform.h"

namespace quorvel::test {

class FakePowershellPath {
public:
    // One start of the fake: its role (HOST, USERS, GROUPS, COMPUTERS, SCRIPT), argv,
    // environment, process id and the id of the helper child it started (0 when none).
    struct Start {
        QString role;
        QStringList argv;
        QJsonObject env;
        qint64 pid = 0;
        qint64 helperPid = 0;
    };

    FakePowershellPath()
        : m_oldPath(qgetenv("PATH")) {
        for (const char *name : {"powershell", "powershell.exe"})
            m_placed = placeProgram(QStringLiteral(QUORVEL_FAKE_POWERSHELL),
                                    m_dir.filePath(QLatin1String(name))) &&
                       m_placed;
        qputenv("PATH",
                QFile::encodeName(QDir::toNativeSeparators(m_dir.path()) + QDir::listSeparator()) +
                    m_oldPath);
        qputenv("FAKE_POWERSHELL_LOG", QFile::encodeName(logPath()));
    }

    ~FakePowershellPath() {
        qputenv("PATH", m_oldPath);
        qunsetenv("FAKE_POWERSHELL_LOG");
        for (const QByteArray &name : std::as_const(m_answers))
            qunsetenv(name.constData());
    }

    FakePowershellPath(const FakePowershellPath &) = delete;
    FakePowershellPath &operator=(const FakePowershellPath &) = delete;

    [[nodiscard]] bool isValid() const { return m_dir.isValid() && m_placed; }
    [[nodiscard]] QString folder() const { return m_dir.path(); }
    [[nodiscard]] QString logPath() const { return m_dir.filePath(QStringLiteral("starts.log")); }

    // What a role prints: the bytes of `outFile` on standard output, of `errFile` on standard
    // error, then `exitStatus`. An empty file name prints nothing.
    void answer(const char *role, const QString &outFile, const QString &errFile = {},
                int exitStatus = 0) {
        set(role, "_OUT", QFile::encodeName(outFile));
        set(role, "_ERR", QFile::encodeName(errFile));
        set(role, "_EXIT", QByteArray::number(exitStatus));
    }

    // Makes a role wait `milliseconds` before it answers.
    void sleep(const char *role, int milliseconds) {
        set(role, "_SLEEP", QByteArray::number(milliseconds));
    }

    // How a role behaves besides what it prints: "read-input" reads its standard input to the
    // end first, "never-end" starts a helper child and never ends.
    void behave(const char *role, const QByteArray &mode) { set(role, "_MODE", mode); }

    // Whether the process is still running (a zombie awaiting its parent counts as ended).
    [[nodiscard]] static bool isRunning(qint64 pid) { return processIsRunning(pid); }

    // Writes `bytes` into a file of the fake's folder and returns its path.
    [[nodiscard]] QString writeFile(const QString &name, const QByteArray &bytes) const {
        QFile file(m_dir.filePath(name));
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
        return file.fileName();
    }

    [[nodiscard]] QList<Start> starts() const {
        QList<Start> result;
        QFile log(logPath());
        if (!log.open(QIODevice::ReadOnly))
            return result;
        for (const QByteArray &line : log.readAll().split('\n')) {
            if (line.isEmpty())
                continue;
            const QJsonObject entry = QJsonDocument::fromJson(line).object();
            QStringList argv;
            for (const QJsonValue &arg : entry.value(QStringLiteral("argv")).toArray())
                argv << arg.toString();
            result.append({entry.value(QStringLiteral("role")).toString(), argv,
                           entry.value(QStringLiteral("env")).toObject(),
                           entry.value(QStringLiteral("pid")).toInteger(),
                           entry.value(QStringLiteral("helperPid")).toInteger()});
        }
        return result;
    }

    [[nodiscard]] QStringList roles() const {
        QStringList result;
        for (const Start &start : starts())
            result << start.role;
        return result;
    }

private:
    void set(const char *role, const char *suffix, const QByteArray &value) {
        const QByteArray name = QByteArray("FAKE_POWERSHELL_") + role + suffix;
        qputenv(name.constData(), value);
        m_answers << name;
    }

    QTemporaryDir m_dir;
    bool m_placed = true;
    QByteArray m_oldPath;
    QList<QByteArray> m_answers;
};

} // namespace quorvel::test
