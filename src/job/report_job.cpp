// The report job, step by step: images, output folder, report path, data source, report.
#include "job/report_job.h"

#include "common/clock.h"
#include "common/error.h"
#include "directory/ldap_collector.h"
#include "directory/ldap_connection.h"
#include "directory/logon_hours.h"
#include "directory/sample_data_set.h"
#include "directory/scripts/collection_scripts.h"
#include "job/report_front_end.h"
#include "job/report_progress.h"
#include "job/resource_folder.h"
#include "job/script_shell.h"
#include "report/report_document.h"
#include "report/report_observer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>

#include <cstdio>

namespace quorvel {

namespace {

// A text that names an existing regular file, else the default image of the resource folder.
QString imageOrDefault(const QString &text, const QString &defaultImage) {
    if (!text.isEmpty() && QFileInfo(text).isFile())
        return text;
    return resource_path(defaultImage);
}

bool isExistingFolder(const QString &text) {
    return !text.isEmpty() && QFileInfo(text).isDir();
}

QString readSet(const QString &folder, const QString &name) {
    const QString path = QDir(folder).filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("the saved record set \"%1\" cannot be read: %2")
                        .arg(path, file.errorString()));
    return QString::fromUtf8(file.readAll());
}

void writeSet(const QString &folder, const QString &name, const QString &text) {
    const QString path = QDir(folder).filePath(name);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit())
        throw Error(QStringLiteral("the record set \"%1\" cannot be written: %2")
                        .arg(path, file.errorString()));
}

ReportProgress step(ReportProgress::Step step, const QString &subject = {}, qsizetype count = -1,
                    const QString &unit = {}) {
    ReportProgress progress;
    progress.step = step;
    progress.subject = subject;
    progress.count = count;
    progress.unit = unit;
    return progress;
}

} // namespace

// Each section of the document is a step of the run: shown, and a point where a stop is obeyed.
class ReportJob::DocumentProgress : public ReportObserver {
public:
    explicit DocumentProgress(ReportJob &job)
        : m_job(job) {}

    void sectionStarted(const QString &title, qsizetype count, const QString &unit) override {
        m_job.progress(step(ReportProgress::Step::Drawing, title, count, unit));
    }
    void writingStarted() override { m_job.progress(step(ReportProgress::Step::Writing)); }

private:
    ReportJob &m_job;
};

ReportJob::ReportJob(ReportFrontEnd &frontEnd, ScriptShell &shell, ReportWriter writer)
    : m_frontEnd(frontEnd)
    , m_shell(shell)
    , m_writer(std::move(writer)) {}

void ReportJob::drawReport(const QString &Logo, const QString &Cover, const QString &Data,
                           const QString &Output, const QString &Groups,
                           const QString &ComputersData) {
    if (m_writer) {
        m_writer(Logo, Cover, Data, Output, Groups, ComputersData);
        return;
    }
    DocumentProgress observer(*this);
    ReportDocument document;
    document.setObserver(&observer);
    document.CreateReport(Logo, Cover, Data, Output, Groups, ComputersData);
}

void ReportJob::throwIfStopped() const {
    if (m_stop.stop_requested())
        throw Error(QStringLiteral("the run was stopped before the report was written"));
}

void ReportJob::progress(ReportProgress reached) {
    throwIfStopped();
    reached.sampleData = m_sampleData;
    reached.elapsedMs = m_elapsed.elapsed();
    m_frontEnd.showProgress(reached);
    // A stop that came while the step was shown holds before the step is taken.
    throwIfStopped();
}

bool ReportJob::CreateReport() {
    try {
        run();
        return true;
    } catch (const Error &error) {
        const QString text = QStringLiteral("Report failed: ") + error.message();
        m_frontEnd.showStatus(text);
        QTextStream(stderr) << text << Qt::endl;
        return false;
    }
}

QString ReportJob::run() {
    m_elapsed.start();
    m_sampleData = false;
    m_usedSampleData = false;
    m_reportPath.clear();
    const ReportSettings initial = m_frontEnd.reportSettings();
    const QString cover = imageOrDefault(initial.cover, DefaultCover);
    const QString logo = imageOrDefault(initial.logo, DefaultLogo);

    QString folder = initial.outputFolder;
    if (!isExistingFolder(folder)) {
        m_frontEnd.BrowseRptPath();
        throwIfStopped();
        m_frontEnd.SaveRptConfigurations();
        folder = m_frontEnd.reportSettings().outputFolder;
        // A cancelled choice must not end in a report at the root of the drive.
        if (!isExistingFolder(folder))
            throw Error(QStringLiteral("no output folder chosen"));
    }

    const QString reportPath = folder + ReportFileName;
    m_frontEnd.showStatus(QStringLiteral("Generating Report... [ ") + reportPath +
                          QStringLiteral(" ]"));

    QString users;
    QString groups;
    QString computers;
    const auto collecting = [this](const char *set) {
        progress(step(ReportProgress::Step::Collecting, QLatin1String(set)));
    };
    const std::optional<LdapSettings> ldap = m_ldapChosen ? m_ldap : ldapSettingsFromEnvironment();
    throwIfStopped();
    if (!m_dataFolder.isEmpty()) {
        collecting("users");
        users = readSet(m_dataFolder, UsersFile);
        collecting("groups");
        groups = readSet(m_dataFolder, GroupsFile);
        collecting("computers");
        computers = readSet(m_dataFolder, ComputersFile);
    } else if (!m_sampleOnly && ldap) {
        LdapConnection connection(*ldap);
        LdapCollector collector(connection, systemClock(), biasHours(hostStandardBiasMinutes()));
        collecting("users");
        users = collector.users();
        collecting("groups");
        groups = collector.groups();
        collecting("computers");
        computers = collector.computers();
    } else if (m_sampleOnly || m_shell.hostCheck() == QLatin1String("1")) {
        m_sampleData = true;
        // Said where the user looks, without changing the status texts: a report of invented
        // accounts must not pass for the domain's.
        m_usedSampleData = !m_sampleOnly;
        if (m_usedSampleData)
            QTextStream(stderr) << SampleDataNote << Qt::endl;
        collecting("users");
        users = LoadData();
        groups = LoadGroups();
        computers = LoadComputers();
    } else {
        collecting("users");
        users = collect(GetUsers(), QStringLiteral("The user collection script (GetUsers)"));
        collecting("groups");
        groups = collect(GetGroups(), QStringLiteral("The group collection script (GetGroups)"));
        collecting("computers");
        computers = collect(GetComputers(),
                            QStringLiteral("The computer collection script (GetComputers)"));
    }
    throwIfStopped();

    if (!m_saveDataFolder.isEmpty()) {
        if (!QDir().mkpath(m_saveDataFolder))
            throw Error(QStringLiteral("the folder \"%1\" for the record sets cannot be created")
                            .arg(m_saveDataFolder));
        writeSet(m_saveDataFolder, UsersFile, users);
        writeSet(m_saveDataFolder, GroupsFile, groups);
        writeSet(m_saveDataFolder, ComputersFile, computers);
    }

    drawReport(logo, cover, users, reportPath, groups, computers);

    m_reportPath = reportPath;
    m_frontEnd.showStatus(QStringLiteral("Report created: [ ") + reportPath + QStringLiteral(" ]"));
    return reportPath;
}

// The output is passed on untouched; only a script that printed nothing at all is stopped here,
// where the reason is still known, instead of failing later as unreadable JSON.
QString ReportJob::collect(const QString &script, const QString &what) {
    const ScriptOutput output = m_shell.runScriptCapturing(script);
    if (!output.standardOutput.trimmed().isEmpty())
        return output.standardOutput;

    QString reason = what + QStringLiteral(" printed nothing");
    const QString firstError = output.standardError.trimmed().section(QLatin1Char('\n'), 0, 0);
    if (!firstError.isEmpty())
        reason +=
            QStringLiteral(" (PowerShell said: ") + firstError.trimmed() + QStringLiteral(")");
    reason += QStringLiteral(". Reading the domain needs the Active Directory module for Windows "
                             "PowerShell and a reachable domain controller.");
    throw Error(reason);
}

} // namespace quorvel
