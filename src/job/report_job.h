// The report job: from the report settings to a written report file, the same for the desktop
// window and for quorvel-report.
#pragma once

#include "directory/ldap/ldap_settings.h"
#include "job/report_extras.h"
#include "report/report_findings.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>
#include <stop_token>

namespace quorvel {

class ReportFrontEnd;
class ScriptShell;
struct ReportProgress;

class ReportJob {
public:
    // Draws the whole report and writes it to `Output` without leaving a partial file; throws
    // Error on failure. The arguments come in the order of ReportDocument::CreateReport.
    using ReportWriter = std::function<void(const QString &Logo, const QString &Cover,
                                            const QString &Data, const QString &Output,
                                            const QString &Groups, const QString &ComputersData)>;

    // The default writer draws a new ReportDocument and reports each of its sections as
    // progress.
    ReportJob(ReportFrontEnd &frontEnd, ScriptShell &shell, ReportWriter writer = {});

    // Once `token` is stopped the run ends at its next step, through the failure path: no
    // report file and no temporary file are left. The script shell is stopped separately.
    void setStopToken(std::stop_token token) { m_stop = std::move(token); }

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

    // A missing output folder is made right before the report is drawn (and removed again when
    // the report fails) instead of being asked for: the command line's way.
    void setMakeOutputFolder(bool make) { m_makeOutputFolder = make; }

    // Writes the three sets the run used to users.json, groups.json and computers.json in
    // `folder` (created when missing) before the report is drawn.
    void setSaveDataFolder(const QString &folder) { m_saveDataFolder = folder; }

    // The summary page, the changes since an earlier run, the history and the CSV files.
    void setExtras(ReportExtras extras) { m_extras = std::move(extras); }

    // The command: runs the job and shows the outcome in the status line. On failure the status
    // reads "Report failed: <reason>", the same line goes to standard error, and the result is
    // false. Never throws.
    bool CreateReport();

    // The job itself: returns the report file path once the file is written, throws Error at
    // the first step that fails ("out of memory while <step>" when memory ran out).
    QString run();

    // Whether the last run built its report from the built-in sample data because the host
    // check found no domain to read (not because setSampleDataOnly asked for it).
    [[nodiscard]] bool usedSampleData() const { return m_usedSampleData; }

    // The report file the last run wrote; empty when it failed.
    [[nodiscard]] const QString &reportPath() const { return m_reportPath; }

    static inline const QString ReportFileName = QStringLiteral("/Quorvel.pdf");
    static inline const QString DefaultCover = QStringLiteral("Covers\\Cover-01.png");
    static inline const QString DefaultLogo = QStringLiteral("Images\\logo.png");
    static inline const QString UsersFile = QStringLiteral("users.json");
    static inline const QString GroupsFile = QStringLiteral("groups.json");
    static inline const QString ComputersFile = QStringLiteral("computers.json");
    // Written to standard error by default (and shown by the window) when usedSampleData()
    // holds; see ReportFrontEnd::showDataSource.
    static inline const QString SampleDataNote =
        QStringLiteral("Note: this host is a workstation or has no Windows PowerShell, so the "
                       "report shows the built-in sample data, not the domain.");

    // How long each child may run, in seconds. QUORVEL_SCRIPT_TIMEOUT, when set, is the limit of
    // the host check and of every collection script alike.
    static constexpr const char *ScriptTimeoutVariable = "QUORVEL_SCRIPT_TIMEOUT";
    static constexpr std::chrono::seconds CollectionScriptTimeout{600};
    static constexpr std::chrono::seconds HostCheckTimeout{60};

private:
    class DocumentProgress;

    [[nodiscard]] QString runSteps(const char *&step);
    [[nodiscard]] QString collect(const QString &script, const QString &fileName,
                                  const QString &what);
    // Obtains one record set with `get` and tells its record count.
    template <typename Get> [[nodiscard]] QString collectSet(const char *set, Get get);
    void drawReport(const QString &Logo, const QString &Cover, const QString &Data,
                    const QString &Output, const QString &Groups, const QString &ComputersData);
    // Throws when a stop was requested; otherwise tells the front end.
    void progress(ReportProgress reached);
    void throwIfStopped() const;
    // The summary figures and the changes since an earlier run that the extras ask for.
    [[nodiscard]] ReportFindings findings(const RecordSets &sets, const QDateTime &now) const;

    ReportFrontEnd &m_frontEnd;
    ScriptShell &m_shell;
    ReportWriter m_writer;
    bool m_sampleOnly = false;
    std::optional<LdapSettings> m_ldap;
    bool m_ldapChosen = false;
    QString m_dataFolder;
    QString m_saveDataFolder;
    bool m_makeOutputFolder = false;
    ReportExtras m_extras;
    std::optional<ReportFindings> m_findings;
    // The moment of the run, read once before the report is drawn.
    QDateTime m_runTime;
    std::stop_token m_stop;
    QElapsedTimer m_elapsed;
    bool m_sampleData = false;
    bool m_usedSampleData = false;
    QString m_reportPath;
};

} // namespace quorvel
