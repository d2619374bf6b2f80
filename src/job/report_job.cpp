// The report job, step by step: images, output folder, report path, data source, report.
#include "job/report_job.h"

#include "common/atomic_file.h"
#include "common/clock.h"
#include "common/error.h"
#include "common/excerpt.h"
#include "common/input_file.h"
#include "common/seconds_setting.h"
#include "directory/ldap/ldap_collector.h"
#include "directory/ldap/ldap_connection.h"
#include "directory/logon_hours.h"
#include "directory/record_count.h"
#include "directory/record_sets_reader.h"
#include "directory/sample_data_set.h"
#include "directory/scripts/collection_scripts.h"
#include "job/csv_export.h"
#include "job/made_folder.h"
#include "job/report_front_end.h"
#include "job/report_progress.h"
#include "job/resource_folder.h"
#include "job/run_history.h"
#include "job/script_shell.h"
#include "report/report_document.h"
#include "report/report_observer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>
#include <new>

namespace quorvel {

namespace {

// The configured image, else the default image of the resource folder when the text is empty or
// names nothing or a folder. Anything else that is there but no image (a pipe, a device, a loop
// of links) is passed on, so that the report says what is wrong with it instead of quietly
// drawing the default.
QString imageOrDefault(const QString &text, const QString &defaultImage) {
    if (inputFilePresent(text) && !QFileInfo(text).isDir())
        return text;
    return resource_path(defaultImage);
}

bool isExistingFolder(const QString &text) {
    return !text.isEmpty() && QFileInfo(text).isDir();
}

// A saved record set of 100,000 accounts is about 60 MB; the bound only keeps a wrong file (a
// disk image, a device) from filling the memory.
constexpr qint64 kMaxRecordSetBytes = 2LL * 1024 * 1024 * 1024;

QString readSet(const QString &folder, const QString &name) {
    const QString path = QDir(folder).filePath(name);
    try {
        return QString::fromUtf8(readInputFile(path, kMaxRecordSetBytes));
    } catch (const InputFileError &error) {
        throw Error(QStringLiteral("the saved record set \"%1\" cannot be read: %2")
                        .arg(path, error.reason()));
    }
}

// The three sets of one run, replacing the earlier three together or not at all, so that a
// later --data run never mixes sets of two runs.
void writeSets(const QString &folder, const QString &users, const QString &groups,
               const QString &computers) {
    const QDir dir(folder);
    const QByteArray bytes[] = {users.toUtf8(), groups.toUtf8(), computers.toUtf8()};
    const AtomicFile::Content files[] = {{dir.filePath(ReportJob::UsersFile), bytes[0]},
                                         {dir.filePath(ReportJob::GroupsFile), bytes[1]},
                                         {dir.filePath(ReportJob::ComputersFile), bytes[2]}};
    AtomicFile::writeTogether(files, QStringLiteral("the record set \"%1\" cannot be written: %2"));
}

// The run's one reading of the clock, so that the report's date and day counts, the summary, the
// CSV files and the history's run folder all tell the same moment.
class HeldTime final : public Clock {
public:
    explicit HeldTime(QDateTime time)
        : m_time(std::move(time)) {}
    QDateTime now() const override { return m_time; }

private:
    QDateTime m_time;
};

ReportProgress progressStep(ReportProgress::Step step, const QString &subject = {},
                            qsizetype count = -1, const QString &unit = {}) {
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
        m_job.progress(progressStep(ReportProgress::Step::Drawing, title, count, unit));
    }
    void writingStarted() override { m_job.progress(progressStep(ReportProgress::Step::Writing)); }
    void progressNote(const QString &line) override { m_job.m_frontEnd.showNote(line); }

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
    const HeldTime runTime(m_runTime);
    ReportDocument document(resourceFolderResolver(), nullptr, &runTime);
    document.setObserver(&observer);
    document.setFindings(m_findings ? &*m_findings : nullptr);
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
    } catch (const std::exception &failure) {
        const QString text = QStringLiteral("Report failed: ") + failureReason(failure);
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
    // The step in hand, so that running out of memory can say where.
    const char *step = "starting the report";
    try {
        return runSteps(step);
    } catch (const std::bad_alloc &) {
        throw Error(QStringLiteral("out of memory while %1").arg(QLatin1String(step)));
    }
}

QString ReportJob::runSteps(const char *&step) {
    const ReportSettings initial = m_frontEnd.reportSettings();
    const QString cover = imageOrDefault(initial.cover, DefaultCover);
    const QString logo = imageOrDefault(initial.logo, DefaultLogo);

    QString folder = initial.outputFolder;
    const bool makeFolder = m_makeOutputFolder && !isExistingFolder(folder);
    if (makeFolder) {
        MadeFolder::checkCanMake(folder);
    } else if (!isExistingFolder(folder)) {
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
    step = "collecting the domain";
    const std::optional<LdapSettings> ldap = m_ldapChosen ? m_ldap : ldapSettingsFromEnvironment();
    throwIfStopped();
    DataSource source;
    if (!m_dataFolder.isEmpty()) {
        step = "reading the saved record sets";
        source.kind = DataSource::Kind::SavedRecordSets;
        source.location = m_dataFolder;
        m_frontEnd.showDataSource(source);
        users = collectSet("users", [&] { return readSet(m_dataFolder, UsersFile); });
        groups = collectSet("groups", [&] { return readSet(m_dataFolder, GroupsFile); });
        computers = collectSet("computers", [&] { return readSet(m_dataFolder, ComputersFile); });
    } else if (!m_sampleOnly && ldap) {
        source.kind = DataSource::Kind::Ldap;
        source.location = ldap->uri;
        source.user = ldap->user;
        m_frontEnd.showDataSource(source);
        LdapConnection connection(*ldap);
        LdapCollector collector(connection, systemClock(), biasHours(hostStandardBiasMinutes()));
        if (ldap->everyDomainController)
            collector.readEveryDomainController(
                *ldap, [this](const QString &line) { m_frontEnd.showNotice(line); });
        users = collectSet("users", [&] { return collector.users(); });
        groups = collectSet("groups", [&] { return collector.groups(); });
        computers = collectSet("computers", [&] { return collector.computers(); });
    } else {
        const QString hostReply =
            m_sampleOnly
                ? QString()
                : m_shell.hostCheck(secondsSetting(ScriptTimeoutVariable, HostCheckTimeout));
        if (m_sampleOnly || hostReply == QLatin1String("1")) {
            m_sampleData = true;
            // A report of invented accounts must not pass for the domain's: the front end says
            // where they came from, without changing the status texts.
            m_usedSampleData = !m_sampleOnly;
            source.kind = DataSource::Kind::SampleData;
            source.requested = m_sampleOnly;
            m_frontEnd.showDataSource(source);
            users = collectSet("users", [] { return LoadData(); });
            groups = collectSet("groups", [] { return LoadGroups(); });
            computers = collectSet("computers", [] { return LoadComputers(); });
        } else {
            source.kind = DataSource::Kind::PowerShell;
            source.hostReply = hostReply;
            m_frontEnd.showDataSource(source);
            users = collectSet("users", [&] {
                return collect(GetUsers(), QStringLiteral("GetUsers.ps1"),
                               QStringLiteral("The user collection script (GetUsers)"));
            });
            groups = collectSet("groups", [&] {
                return collect(GetGroups(), QStringLiteral("GetGroups.ps1"),
                               QStringLiteral("The group collection script (GetGroups)"));
            });
            computers = collectSet("computers", [&] {
                return collect(GetComputers(), QStringLiteral("GetComputers.ps1"),
                               QStringLiteral("The computer collection script (GetComputers)"));
            });
        }
    }
    throwIfStopped();

    if (!m_saveDataFolder.isEmpty()) {
        step = "saving the record sets";
        if (!QDir().mkpath(m_saveDataFolder))
            throw Error(QStringLiteral("the folder \"%1\" for the record sets cannot be created")
                            .arg(m_saveDataFolder));
        writeSets(m_saveDataFolder, users, groups, computers);
    }

    // The additions read the sets as records; without them the sets are only drawn.
    m_findings.reset();
    m_runTime = systemClock().now();
    const QDateTime &now = m_runTime;
    std::optional<RecordSets> sets;
    if (m_extras.summary || !m_extras.historyFolder.isEmpty() ||
        !m_extras.compareFolder.isEmpty() || !m_extras.csvFolder.isEmpty()) {
        step = "comparing the record sets";
        sets = readRecordSets(users, groups, computers);
        m_findings = findings(*sets, now);
    }

    step = "drawing the report";
    std::optional<MadeFolder> made;
    if (makeFolder)
        made.emplace(folder);
    drawReport(logo, cover, users, reportPath, groups, computers);
    if (made)
        made->keep();

    // What comes after the report cannot take it back: the run fails, the report stays, and the
    // reason says so.
    const auto afterReport = [&](const auto &write) {
        try {
            write();
        } catch (const Error &error) {
            throw Error(QStringLiteral("the report \"%1\" was written, but %2")
                            .arg(reportPath, error.message()));
        }
    };
    if (!m_extras.csvFolder.isEmpty()) {
        step = "writing the CSV files";
        throwIfStopped();
        afterReport([&] { writeCsvFiles(m_extras.csvFolder, *sets, now); });
    }
    if (!m_extras.historyFolder.isEmpty()) {
        step = "keeping the run in the history";
        throwIfStopped();
        afterReport([&] {
            RunHistory(m_extras.historyFolder)
                .keep(now, users, groups, computers, reportPath, m_extras.keep);
        });
    }

    m_reportPath = reportPath;
    m_frontEnd.showStatus(QStringLiteral("Report created: [ ") + reportPath + QStringLiteral(" ]"));
    return reportPath;
}

template <typename Get> QString ReportJob::collectSet(const char *set, Get get) {
    const QString name = QLatin1String(set);
    // The groups set holds one record per member of a group.
    const QString unit = name == u"groups" ? QStringLiteral("group members") : name;
    progress(progressStep(ReportProgress::Step::Collecting, name));
    QString text = get();
    // A set that is no array has no count to tell; the report says what is wrong with it.
    if (const qsizetype count = countJsonRecords(text); count >= 0)
        progress(progressStep(ReportProgress::Step::Collecting, name, count, unit));
    return text;
}

ReportFindings ReportJob::findings(const RecordSets &sets, const QDateTime &now) const {
    ReportFindings found;
    if (m_extras.summary)
        found.summary = summarize(sets, m_extras.staleDays, now);

    QString earlier;
    QDate since;
    if (!m_extras.compareFolder.isEmpty()) {
        // A --save-data folder carries no run date; its users set tells when it was written.
        earlier = m_extras.compareFolder;
        since = QFileInfo(QDir(earlier).filePath(UsersFile)).lastModified().date();
    } else if (!m_extras.historyFolder.isEmpty()) {
        if (const std::optional<RunHistory::Run> run =
                RunHistory(m_extras.historyFolder).latest()) {
            earlier = run->folder;
            since = run->time.date();
        }
    }
    if (!earlier.isEmpty()) {
        const RecordSets before =
            readRecordSets(readSet(earlier, UsersFile), readSet(earlier, GroupsFile),
                           readSet(earlier, ComputersFile));
        found.changes = Changes{since, compareRecordSets(before, sets, m_extras.staleDays)};
    }
    return found;
}

// The output is passed on untouched; only a script that printed nothing at all is stopped here,
// where the reason is still known, instead of failing later as unreadable JSON.
QString ReportJob::collect(const QString &script, const QString &fileName, const QString &what) {
    const ChildLimit limit{fileName,
                           secondsSetting(ScriptTimeoutVariable, CollectionScriptTimeout)};
    const ScriptOutput output = m_shell.runScriptCapturing(script, limit);
    if (!QStringView(output.standardOutput).trimmed().isEmpty())
        return output.standardOutput;

    QString reason = what + QStringLiteral(" printed nothing");
    const QStringView errors = QStringView(output.standardError).trimmed();
    const qsizetype lineEnd = errors.indexOf(u'\n');
    const QStringView firstError = (lineEnd < 0 ? errors : errors.first(lineEnd)).trimmed();
    if (!firstError.isEmpty())
        reason += QStringLiteral(" (PowerShell said: ") + excerpt(firstError) + QStringLiteral(")");
    reason += QStringLiteral(". Reading the domain needs the Active Directory module for Windows "
                             "PowerShell and a reachable domain controller.");
    throw Error(reason);
}

} // namespace quorvel
