// The report job: from the report settings to a written report file, the same for the desktop
// window and for quorvel-report.
#pragma once

#include "directory/ldap_settings.h"

#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace quorvel {

class ReportFrontEnd;
class ScriptShell;

class ReportJob {
public:
    // Draws the whole report and writes it to `Output` without leaving a partial file; throws
    // Error on failure. The arguments come in the order of ReportDocument::CreateReport.
    using ReportWriter = std::function<void(const QString &Logo, const QString &Cover,
                                            const QString &Data, const QString &Output,
                                            const QString &Groups, const QString &ComputersData)>;

    // The default writer draws a new ReportDocument.
    ReportJob(ReportFrontEnd &frontEnd, ScriptShell &shell, ReportWriter writer = {});

    // Skips the host check and always uses the built-in sample data.
    void setSampleDataOnly(bool sampleOnly) { m_sampleOnly = sampleOnly; }

    // Collects the domain over LDAP instead of asking the host. Without this call the job does
    // so when QUORVEL_LDAP_URI is set (see ldapSettingsFromEnvironment).
    void setLdapSettings(std::optional<LdapSettings> settings) {
        m_ldap = std::move(settings);
        m_ldapChosen = true;
    }

    // Builds the report from users.json, groups.json and computers.json in `folder` (as
    // setSaveDataFolder writes them) instead of collecting anything.
    void setDataFolder(const QString &folder) { m_dataFolder = folder; }

    // Writes the three sets the run used to users.json, groups.json and computers.json in
    // `folder` (created when missing) before the report is drawn.
    void setSaveDataFolder(const QString &folder) { m_saveDataFolder = folder; }

    // The command: runs the job and shows the outcome in the status line. On failure the status
    // reads "Report failed: <reason>", the same line goes to standard error, and the result is
    // false. Never throws.
    bool CreateReport();

    // The job itself: returns the report file path once the file is written, throws Error at
    // the first step that fails ("out of memory while <step>" when memory ran out).
    QString run();

    static inline const QString ReportFileName = QStringLiteral("/Quorvel.pdf");
    static inline const QString DefaultCover = QStringLiteral("Covers\\Cover-01.png");
    static inline const QString DefaultLogo = QStringLiteral("Images\\logo.png");
    static inline const QString UsersFile = QStringLiteral("users.json");
    static inline const QString GroupsFile = QStringLiteral("groups.json");
    static inline const QString ComputersFile = QStringLiteral("computers.json");

    // How long each child may run, in seconds. QUORVEL_SCRIPT_TIMEOUT, when set, is the limit of
    // the host check and of every collection script alike.
    static constexpr const char *ScriptTimeoutVariable = "QUORVEL_SCRIPT_TIMEOUT";
    static constexpr std::chrono::seconds CollectionScriptTimeout{600};
    static constexpr std::chrono::seconds HostCheckTimeout{60};

private:
    [[nodiscard]] QString runSteps(const char *&step);
    [[nodiscard]] QString collect(const QString &script, const QString &fileName,
                                  const QString &what);

    ReportFrontEnd &m_frontEnd;
    ScriptShell &m_shell;
    ReportWriter m_writer;
    bool m_sampleOnly = false;
    std::optional<LdapSettings> m_ldap;
    bool m_ldapChosen = false;
    QString m_dataFolder;
    QString m_saveDataFolder;
};

} // namespace quorvel
