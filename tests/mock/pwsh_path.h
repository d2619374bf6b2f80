// PowerShell 7 (`pwsh`) standing in for Windows PowerShell in one test: a `powershell` wrapper
// first on PATH that starts pwsh with the same arguments, the stand-in modules of
// tests/mock/powershell/ (Active Directory, Get-CimInstance) on the module path, the test user's
// profile with the registry's time-zone bias, and the domain the stand-ins answer from. Where
// pwsh is not installed, `skipReason()` says why.
#pragma once

#include "mock/test_paths.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QMap>
#include <QPair>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

namespace quorvel::test {

class PwshPath {
public:
    // Every PowerShell started while this object lives answers from `domainFile` (a JSON domain
    // of tests/fixtures/pwsh/) unless a run's own values (`runValues`) name another.
    explicit PwshPath(const QString &domainFile = defaultDomain()) {
        m_pwsh = findPwsh();
        if (m_pwsh.isEmpty() || !m_dir.isValid())
            return;
        QFile wrapper(m_dir.filePath(QStringLiteral("powershell")));
        if (!wrapper.open(QIODevice::WriteOnly))
            return;
        wrapper.write("#!/bin/sh\nexec '" + QFile::encodeName(m_pwsh) + "' \"$@\"\n");
        wrapper.close();
        wrapper.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        const QString mocks = sourceDir() + QStringLiteral("/tests/mock/powershell/");
        const QDir dir(m_dir.path());
        if (!dir.mkpath(QStringLiteral("modules")) ||
            !dir.mkpath(QStringLiteral("modules-without-ad")) ||
            !dir.mkpath(QStringLiteral("config/powershell")))
            return;
        for (const char *module : {"ActiveDirectory", "CimCmdlets"})
            QFile::link(mocks + QLatin1String(module),
                        dir.filePath(QStringLiteral("modules/") + QLatin1String(module)));
        QFile::link(mocks + QStringLiteral("CimCmdlets"),
                    dir.filePath(QStringLiteral("modules-without-ad/CimCmdlets")));
        // Where PowerShell 7 on Linux looks for the current user's profile.
        QFile::link(mocks + QStringLiteral("profile.ps1"),
                    dir.filePath(QStringLiteral("config/powershell/"
                                                "Microsoft.PowerShell_profile.ps1")));

        set("PATH", QFile::encodeName(m_dir.path()) + ':' + qgetenv("PATH"));
        const QMap<QString, QString> values = runValues(domainFile);
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            set(it.key().toLatin1().constData(), QFile::encodeName(it.value()));
        // No telemetry, no update check, and nothing read from or written to the user's home.
        set("POWERSHELL_TELEMETRY_OPTOUT", "1");
        set("POWERSHELL_UPDATECHECK", "Off");
        set("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));
        set("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("data"))));
        set("XDG_CACHE_HOME", QFile::encodeName(dir.filePath(QStringLiteral("cache"))));
        m_ready = true;
    }

    ~PwshPath() {
        for (auto it = m_saved.crbegin(); it != m_saved.crend(); ++it) {
            if (it->second.isNull())
                qunsetenv(it->first.constData());
            else
                qputenv(it->first.constData(), it->second);
        }
    }

    PwshPath(const PwshPath &) = delete;
    PwshPath &operator=(const PwshPath &) = delete;

    [[nodiscard]] static QString defaultDomain() {
        return fixturePath(QStringLiteral("pwsh/small-domain.json"));
    }

    // Empty when pwsh runs here; else why the PowerShell tests are skipped.
    [[nodiscard]] QString skipReason() const {
        if (m_ready)
            return {};
        if (!m_pwsh.isEmpty())
            return QStringLiteral("could not make the powershell wrapper for %1").arg(m_pwsh);
        if (QStandardPaths::findExecutable(QStringLiteral("dotnet")).isEmpty())
            return QStringLiteral("PowerShell 7 (pwsh) is not installed, and the .NET SDK (dotnet) "
                                  "that scripts/install-deps installs it with is not there");
        return QStringLiteral("PowerShell 7 (pwsh) is not installed: run scripts/install-deps");
    }

    [[nodiscard]] const QString &pwsh() const { return m_pwsh; }

    // The environment values of one script run against `domainFile`; without the Active
    // Directory module the run is that of a host where it is not installed.
    [[nodiscard]] QMap<QString, QString> runValues(const QString &domainFile,
                                                   bool activeDirectory = true) const {
        return {{QStringLiteral("QUORVEL_TEST_DOMAIN"), domainFile},
                {QStringLiteral("PSModulePath"),
                 m_dir.filePath(activeDirectory ? QStringLiteral("modules")
                                                : QStringLiteral("modules-without-ad"))}};
    }

    // Sets a variable for this test, restored when the object goes.
    void set(const char *name, const QByteArray &value) {
        m_saved.append(
            {QByteArray(name), qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray()});
        qputenv(name, value);
    }

    // pwsh on PATH, else in the folder of .NET's global tools.
    [[nodiscard]] static QString findPwsh() {
        const QString onPath = QStandardPaths::findExecutable(QStringLiteral("pwsh"));
        if (!onPath.isEmpty())
            return onPath;
        return QStandardPaths::findExecutable(
            QStringLiteral("pwsh"), {QDir::homePath() + QStringLiteral("/.dotnet/tools")});
    }

private:
    QTemporaryDir m_dir;
    QString m_pwsh;
    bool m_ready = false;
    QList<QPair<QByteArray, QByteArray>> m_saved;
};

} // namespace quorvel::test
