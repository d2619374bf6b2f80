// A stand-in for Windows PowerShell, installed as `powershell` and `powershell.exe` first on PATH
// by the tests: it records its argument vector, environment and process id and answers the host
// check and each collection script from files the test names in its environment.
//
//   FAKE_POWERSHELL_LOG             file to which one JSON line per start is appended
//   FAKE_POWERSHELL_<ROLE>_SLEEP    milliseconds to wait before answering (a slow domain)
//   FAKE_POWERSHELL_<ROLE>_OUT      file whose bytes go to standard output
//   FAKE_POWERSHELL_<ROLE>_ERR      file whose bytes go to standard error
//   FAKE_POWERSHELL_<ROLE>_EXIT     exit status (default 0)
//   FAKE_POWERSHELL_<ROLE>_MODE     "read-input": reads standard input to its end first;
//                                   "never-end": starts a helper child, then both wait forever
//
// Each log line holds the role, argv, environment, the process id and, in "never-end", the
// helper's process id, so a test can see that a stopped run leaves nothing running.
//
// ROLE is HOST for the product-type query, USERS, GROUPS or COMPUTERS for the collection
// scripts (told apart by their text), SCRIPT for any other -Command run.
#include "mock/fake_powershell_helper.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QThread>

#include <cstdio>

namespace {

QString roleOf(const QStringList &args) {
    if (args.size() == 2 && args.at(0) == QLatin1String("-Command")) {
        const QString &script = args.at(1);
        if (script.contains(QLatin1String("OctetToHours")))
            return QStringLiteral("USERS");
        if (script.contains(QLatin1String("Get-ADGroupMember")))
            return QStringLiteral("GROUPS");
        if (script.contains(QLatin1String("Get-ADComputer")))
            return QStringLiteral("COMPUTERS");
        return QStringLiteral("SCRIPT");
    }
    for (const QString &arg : args) {
        if (arg.contains(QLatin1String("Win32_OperatingSystem")))
            return QStringLiteral("HOST");
    }
    return QStringLiteral("UNKNOWN");
}

void record(const QString &logPath, const QStringList &argv, const QString &role,
            qint64 helperPid) {
    if (logPath.isEmpty())
        return;
    QJsonObject environment;
    const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
    for (const QString &key : system.keys())
        environment.insert(key, system.value(key));
    const QJsonObject entry{{QStringLiteral("role"), role},
                            {QStringLiteral("argv"), QJsonArray::fromStringList(argv)},
                            {QStringLiteral("env"), environment},
                            {QStringLiteral("pid"), QCoreApplication::applicationPid()},
                            {QStringLiteral("helperPid"), helperPid}};
    QFile log(logPath);
    if (log.open(QIODevice::WriteOnly | QIODevice::Append))
        log.write(QJsonDocument(entry).toJson(QJsonDocument::Compact) + '\n');
}

void copyTo(const QByteArray &fileVariable, FILE *stream) {
    const QString path = qEnvironmentVariable(fileVariable.constData());
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "fake powershell: cannot read %s\n", qPrintable(path));
        return;
    }
    const QByteArray bytes = file.readAll();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fflush(stream);
}

} // namespace

int main(int argc, char **argv) {
    if (argc == 2 && qstrcmp(argv[1], quorvel::test::FakePowershellHelperArgument) == 0)
        quorvel::test::waitForever();
    quorvel::test::useBinaryOutput();
    QStringList all;
    for (int i = 0; i < argc; ++i)
        all << QString::fromLocal8Bit(argv[i]);
    const QString role = roleOf(all.mid(1));
    const QByteArray prefix = "FAKE_POWERSHELL_" + role.toLatin1();
    const QByteArray mode = qgetenv((prefix + "_MODE").constData());

    qint64 helperPid = 0;
    if (mode == "never-end")
        helperPid = quorvel::test::startWaitingHelper(argv[0]);
    record(qEnvironmentVariable("FAKE_POWERSHELL_LOG"), all, role, helperPid);
    if (mode == "never-end")
        quorvel::test::waitForever();
    if (mode == "read-input") {
        char buffer[4096];
        while (std::fread(buffer, 1, sizeof buffer, stdin) > 0) {
        }
    }
    bool slow = false;
    const int sleepMs = qEnvironmentVariableIntValue((prefix + "_SLEEP").constData(), &slow);
    if (slow)
        QThread::msleep(static_cast<unsigned long>(sleepMs));

    copyTo(prefix + "_OUT", stdout);
    copyTo(prefix + "_ERR", stderr);
    bool ok = false;
    const int status = qEnvironmentVariableIntValue((prefix + "_EXIT").constData(), &ok);
    return ok ? status : 0;
}
