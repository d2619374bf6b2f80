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
#include "job/resource_folder.h"
#include "job/script_shell.h"
#include "report/report_document.h"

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

void drawReportDocument(const QString &Logo, const QString &Cover, const QString &Data,
                        const QString &Output, const QString &Groups,
                        const QString &ComputersData) {
    ReportDocument document;
    document.CreateReport(Logo, Cover, Data, Output, Groups, ComputersData);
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

} // namespace

ReportJob::ReportJob(ReportFrontEnd &frontEnd, ScriptShell &shell, ReportWriter writer)
    : m_frontEnd(frontEnd)
    , m_shell(shell)
    , m_writer(writer ? std::move(writer) : ReportWriter(drawReportDocument)) {}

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
    const std::optional<LdapSettings> ldap = m_ldapChosen ? m_ldap : ldapSettingsFromEnvironment();
    if (!m_dataFolder.isEmpty()) {
        users = readSet(m_dataFolder, UsersFile);
        groups = readSet(m_dataFolder, GroupsFile);
        computers = readSet(m_dataFolder, ComputersFile);
    } else if (!m_sampleOnly && ldap) {
        LdapConnection connection(*ldap);
        LdapCollector collector(connection, systemClock(), biasHours(hostStandardBiasMinutes()));
        if (ldap->everyDomainController)
            collector.readEveryDomainController(
                *ldap, [](const QString &line) { QTextStream(stderr) << line << Qt::endl; });
        users = collector.users();
        groups = collector.groups();
        computers = collector.computers();
    } else if (m_sampleOnly || m_shell.hostCheck() == QLatin1String("1")) {
        users = LoadData();
        groups = LoadGroups();
        computers = LoadComputers();
    } else {
        users = collect(GetUsers(), QStringLiteral("The user collection script (GetUsers)"));
        groups = collect(GetGroups(), QStringLiteral("The group collection script (GetGroups)"));
        computers = collect(GetComputers(),
                            QStringLiteral("The computer collection script (GetComputers)"));
    }

    if (!m_saveDataFolder.isEmpty()) {
        if (!QDir().mkpath(m_saveDataFolder))
            throw Error(QStringLiteral("the folder \"%1\" for the record sets cannot be created")
                            .arg(m_saveDataFolder));
        writeSet(m_saveDataFolder, UsersFile, users);
        writeSet(m_saveDataFolder, GroupsFile, groups);
        writeSet(m_saveDataFolder, ComputersFile, computers);
    }

    m_writer(logo, cover, users, reportPath, groups, computers);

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
