// Collecting through Windows PowerShell: the host check, then the three collection scripts.
#include "job/script_record_source.h"

#include "common/error.h"
#include "common/excerpt.h"
#include "common/seconds_setting.h"
#include "directory/record_reader.h"
#include "directory/sample_record_source.h"
#include "directory/scripts/collection_scripts.h"
#include "job/script_shell.h"

namespace quorvel {

RecordSets ScriptRecordSource::collect(CollectionObserver &observer) {
    const QString hostReply =
        m_hostReply.isEmpty()
            ? m_shell.hostCheck(secondsSetting(ScriptTimeoutVariable, HostCheckTimeout))
            : m_hostReply;
    if (hostReply == QLatin1StringView("1"))
        return SampleRecordSource(true).collect(observer);

    DataSource source;
    source.kind = DataSource::Kind::PowerShell;
    source.hostReply = hostReply;
    observer.collectingFrom(source);
    RecordSets sets;
    sets.users = collectSet(observer, QLatin1StringView("users"), [&] {
        return readUsers(run(GetUsers(), QStringLiteral("GetUsers.ps1"),
                             QStringLiteral("The user collection script (GetUsers)")));
    });
    sets.groups = collectSet(observer, QLatin1StringView("groups"), [&] {
        return readGroupMembers(run(GetGroups(), QStringLiteral("GetGroups.ps1"),
                                    QStringLiteral("The group collection script (GetGroups)")));
    });
    sets.computers = collectSet(observer, QLatin1StringView("computers"), [&] {
        return readComputers(run(GetComputers(), QStringLiteral("GetComputers.ps1"),
                                 QStringLiteral("The computer collection script (GetComputers)")));
    });
    return sets;
}

// A script that printed nothing at all is stopped here, where the reason is still known, instead
// of failing as unreadable JSON.
QString ScriptRecordSource::run(const QString &script, const QString &fileName,
                                const QString &what) {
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
