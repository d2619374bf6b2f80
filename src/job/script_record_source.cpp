// Collecting through Windows PowerShell: the host check, then the three collection scripts.
#include "job/script_record_source.h"

#include "common/error.h"
#include "common/seconds_setting.h"
#include "directory/record_reader.h"
#include "directory/sample_record_source.h"
#include "directory/scripts/collection_scripts.h"
#include "job/script_shell.h"

namespace quorvel {

// Asks the shell for the host's product type, then either hands the whole collection to the sample
// source or runs the three scripts in turn. Each script's output is parsed before the next script
// starts, so a failure ends the collection early and no partly filled sets are returned. The
// observer hears of each set before its script runs, and may throw there to stop the run.
RecordSets ScriptRecordSource::collect(CollectionObserver &observer) {
    if (m_shell.hostCheck(secondsSetting(ScriptTimeoutVariable, HostCheckTimeout)) ==
        QLatin1StringView("1"))
        return SampleRecordSource(true).collect(observer);

    RecordSets sets;
    observer.collecting(QLatin1StringView("users"));
    sets.users = readUsers(run(GetUsers(), QStringLiteral("GetUsers.ps1"),
                               QStringLiteral("The user collection script (GetUsers)")));
    observer.collecting(QLatin1StringView("groups"));
    sets.groups = readGroupMembers(run(GetGroups(), QStringLiteral("GetGroups.ps1"),
                                       QStringLiteral("The group collection script (GetGroups)")));
    observer.collecting(QLatin1StringView("computers"));
    sets.computers =
        readComputers(run(GetComputers(), QStringLiteral("GetComputers.ps1"),
                          QStringLiteral("The computer collection script (GetComputers)")));
    return sets;
}

// A script that printed nothing at all is stopped here, where the reason is still known, instead
// of failing as unreadable JSON.
QString ScriptRecordSource::run(const QString &script, const QString &fileName,
                                const QString &what) {
    const ChildLimit limit{fileName,
                           secondsSetting(ScriptTimeoutVariable, CollectionScriptTimeout)};
    const ScriptOutput output = m_shell.runScriptCapturing(script, limit);
    // Trimming serves only this test; the caller gets the output as it was printed. Error text
    // beside real output is ignored here.
    if (!output.standardOutput.trimmed().isEmpty())
        return output.standardOutput;

    QString reason = what + QStringLiteral(" printed nothing");
    // The first trim drops leading blank lines, so the first line has text if there is any. The
    // second removes the carriage return left by a Windows line end: "a\r\nb" gives "a\r", then
    // "a".
    const QString firstError = output.standardError.trimmed().section(QLatin1Char('\n'), 0, 0);
    if (!firstError.isEmpty())
        reason +=
            QStringLiteral(" (PowerShell said: ") + firstError.trimmed() + QStringLiteral(")");
    reason += QStringLiteral(". Reading the domain needs the Active Directory module for Windows "
                             "PowerShell and a reachable domain controller.");
    throw Error(reason);
}

} // namespace quorvel
