// The report job, step by step: images, output folder, report path, data source, report.
#include "job/report_job.h"

#include "common/atomic_file.h"
#include "common/clock.h"
#include "common/error.h"
#include "common/input_file.h"
#include "common/seconds_setting.h"
#include "directory/ldap_collector.h"
#include "directory/ldap_connection.h"
#include "directory/logon_hours.h"
#include "directory/sample_data_set.h"
#include "directory/scripts/collection_scripts.h"
#include "job/report_front_end.h"
#include "job/resource_folder.h"
#include "job/script_shell.h"
#include "report/report_document.h"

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

void drawReportDocument(const QString &Logo, const QString &Cover, const QString &Data,
                        const QString &Output, const QString &Groups,
                        const QString &ComputersData) {
    ReportDocument document(resourceFolderResolver());
    document.CreateReport(Logo, Cover, Data, Output, Groups, ComputersData);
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

} // namespace

ReportJob::ReportJob(ReportFrontEnd &frontEnd, ScriptShell &shell, ReportWriter writer)
    : m_frontEnd(frontEnd)
    , m_shell(shell)
    , m_writer(writer ? std::move(writer) : ReportWriter(drawReportDocument)) {}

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
    if (!isExistingFolder(folder)) {
        m_frontEnd.BrowseRptPath();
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
    if (!m_dataFolder.isEmpty()) {
        step = "reading the saved record sets";
        users = readSet(m_dataFolder, UsersFile);
        groups = readSet(m_dataFolder, GroupsFile);
        computers = readSet(m_dataFolder, ComputersFile);
    } else if (!m_sampleOnly && ldap) {
        LdapConnection connection(*ldap);
        LdapCollector collector(connection, systemClock(), biasHours(hostStandardBiasMinutes()));
        users = collector.users();
        groups = collector.groups();
        computers = collector.computers();
    } else if (m_sampleOnly ||
               m_shell.hostCheck(secondsSetting(ScriptTimeoutVariable, HostCheckTimeout)) ==
                   QLatin1String("1")) {
        users = LoadData();
        groups = LoadGroups();
        computers = LoadComputers();
    } else {
        users = collect(GetUsers(), QStringLiteral("GetUsers.ps1"),
                        QStringLiteral("The user collection script (GetUsers)"));
        groups = collect(GetGroups(), QStringLiteral("GetGroups.ps1"),
                         QStringLiteral("The group collection script (GetGroups)"));
        computers = collect(GetComputers(), QStringLiteral("GetComputers.ps1"),
                            QStringLiteral("The computer collection script (GetComputers)"));
    }

    if (!m_saveDataFolder.isEmpty()) {
        step = "saving the record sets";
        if (!QDir().mkpath(m_saveDataFolder))
            throw Error(QStringLiteral("the folder \"%1\" for the record sets cannot be created")
                            .arg(m_saveDataFolder));
        writeSets(m_saveDataFolder, users, groups, computers);
    }

    step = "drawing the report";
    m_writer(logo, cover, users, reportPath, groups, computers);

    m_frontEnd.showStatus(QStringLiteral("Report created: [ ") + reportPath + QStringLiteral(" ]"));
    return reportPath;
}

// The output is passed on untouched; only a script that printed nothing at all is stopped here,
// where the reason is still known, instead of failing later as unreadable JSON.
QString ReportJob::collect(const QString &script, const QString &fileName, const QString &what) {
    const ChildLimit limit{fileName,
                           secondsSetting(ScriptTimeoutVariable, CollectionScriptTimeout)};
    const ScriptOutput output = m_shell.runScriptCapturing(script, limit);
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
