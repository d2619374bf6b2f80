// Computers: the local administrator password and operating systems without updates.
#include "security/check_run.h"
#include "security/end_of_support.h"

#include <QHash>

namespace quorvel::security {

namespace {

// A missing userAccountControl counts as 0, so a computer without the value is treated as an
// ordinary one and stays in the LAPS check. The PartialSecrets flag brings in read-only domain
// controllers.
bool isDomainController(const SecurityRecord &computer) {
    return (numberOf(computer.userAccountControl).value_or(0) &
            (Uac::ServerTrust | Uac::PartialSecrets)) != 0;
}

} // namespace

void computerChecks(CheckRun &run) {
    const SecurityView &view = run.view();
    // Domain controllers have no local accounts for LAPS to manage.
    run.check(QLatin1StringView("no-laps"), {SecurityData::Computers, SecurityData::Laps}, [&] {
        std::vector<FoundObject> found;
        for (const SecurityRecord *computer : view.computers()) {
            // The operating system is only a detail here: a computer without one is still
            // reported, with an empty detail.
            if (enabled(*computer) && !isDomainController(*computer) &&
                !isTrue(computer->lapsExpiry))
                found.push_back({computer->account.text(), computer->operatingSystem.isText()
                                                               ? computer->operatingSystem.text()
                                                               : QString()});
        }
        return found;
    });
    run.check(QLatin1StringView("unsupported-os"), {SecurityData::Computers}, [&] {
        std::vector<FoundObject> found;
        // A domain has a few dozen distinct systems and many computers on each.
        QHash<QString, std::optional<EndOfSupport>> ends;
        for (const SecurityRecord *computer : view.computers()) {
            // Without a system name there is nothing to look up. A missing version does not stop
            // the lookup; it goes on as an empty text.
            if (!enabled(*computer) || !computer->operatingSystem.isText())
                continue;
            const QString system = computer->operatingSystem.text();
            const QString version = computer->operatingSystemVersion.isText()
                                        ? computer->operatingSystemVersion.text()
                                        : QString();
            // The line break keeps the two parts apart, so that "A" with "BC" and "AB" with "C" do
            // not share a key.
            const QString key = system + u'\n' + version;
            // Systems the table does not know are kept too, as an empty optional, so they are also
            // looked up once.
            auto known = ends.constFind(key);
            if (known == ends.cend())
                known = ends.insert(key, endOfSupport(system, version));
            const std::optional<EndOfSupport> &end = *known;
            // The date is the last supported day, so the comparison is strict: an end of
            // 2025-10-14 is reported from 2025-10-15 on.
            if (end && end->date < view.now().date())
                found.push_back(
                    {computer->account.text(),
                     QStringLiteral("%1: support ended %2")
                         .arg(computer->operatingSystem.text(), end->date.toString(Qt::ISODate))});
        }
        return found;
    });
}

} // namespace quorvel::security
