// The domain's policy: who may add computers, password and lockout rules, who may replicate
// the directory, trusts and anonymous reading.
#include "security/check_run.h"

#include <QSet>

namespace quorvel::security {

namespace {

// The first two are floors and the third is a ceiling. The value itself still passes: a length of
// 8, a history of 10 and a threshold of 10 are not reported.
constexpr qint64 kMinPasswordLength = 8;
constexpr qint64 kMinPasswordHistory = 10;
constexpr qint64 kMaxLockoutThreshold = 10;

// trustDirection and trustAttributes bits (MS-ADTS 6.1.6.7.9 and 6.1.6.7.12).
constexpr qint64 kDirectionOutbound = 0x2; // this domain trusts the other one
constexpr qint64 kQuarantined = 0x4;       // SID filtering on an external trust
// This bit decides which of the two filtering rules applies to a trust, since forest and external
// trusts have opposite defaults.
constexpr qint64 kForestTransitive = 0x8;
constexpr qint64 kWithinForest = 0x20;
constexpr qint64 kTreatAsExternal = 0x40; // SID history allowed over a forest trust

// The right that gives every secret (DCSync), and the holders it is given to by default: the
// domain controllers and the Administrators group (and the admin groups above it).
const QString kGetChangesAll = QStringLiteral("DS-Replication-Get-Changes-All");
// Groups of a domain are known by the last part of their SID, because the part before it differs
// from domain to domain. The numbers are kept as text, so the caller has to convert before looking
// one up.
const QSet<QString> kDefaultHolderRids{QStringLiteral("498"), QStringLiteral("512"),
                                       QStringLiteral("516"), QStringLiteral("519"),
                                       QStringLiteral("521")};
const QSet<QString> kDefaultHolderSids{QStringLiteral("S-1-5-32-544"), QStringLiteral("S-1-5-9"),
                                       QStringLiteral("S-1-5-18")};

// Everyone, Anonymous Logon, Authenticated Users.
const QSet<QString> kEveryoneSids{QStringLiteral("S-1-1-0"), QStringLiteral("S-1-5-7"),
                                  QStringLiteral("S-1-5-11")};

// Dereferences the domain record without a test, so one has to exist. It is called here only from
// the checks that name DomainPolicy as their data.
QString domainName(const SecurityView &view) {
    return view.domain()->account.text();
}

// Built-in SIDs are the same everywhere and are compared whole; 544, for instance, is not among
// the RIDs, so the Administrators group matches only by its full SID. A SID without a readable RID
// is no default holder and is therefore reported.
bool defaultHolder(const QString &sid) {
    if (kDefaultHolderSids.contains(sid))
        return true;
    const std::optional<qint64> rid = ridOf(sid);
    return rid && kDefaultHolderRids.contains(QString::number(*rid));
}

} // namespace

void domainPolicyChecks(CheckRun &run) {
    const SecurityView &view = run.view();
    run.check(QLatin1StringView("machine-account-quota"), {SecurityData::DomainPolicy}, [&] {
        std::vector<FoundObject> found;
        const std::optional<qint64> quota = numberOf(view.domain()->machineAccountQuota);
        // A missing quota is unknown, not zero, and reports nothing; 0 means that ordinary users
        // may add no computers.
        if (quota && *quota > 0)
            found.push_back(
                {domainName(view), QStringLiteral("ms-DS-MachineAccountQuota %1").arg(*quota)});
        return found;
    });
    run.check(QLatin1StringView("weak-password-policy"), {SecurityData::DomainPolicy}, [&] {
        std::vector<FoundObject> found;
        // Both weaknesses go into one finding for the domain: length 7 and history 5 give "minimum
        // length 7, history of 5". A value that is missing adds nothing.
        QStringList weak;
        const std::optional<qint64> length = numberOf(view.domain()->minPwdLength);
        if (length && *length < kMinPasswordLength)
            weak << QStringLiteral("minimum length %1").arg(*length);
        const std::optional<qint64> history = numberOf(view.domain()->pwdHistoryLength);
        if (history && *history < kMinPasswordHistory)
            weak << QStringLiteral("history of %1").arg(*history);
        if (!weak.isEmpty())
            found.push_back({domainName(view), weak.join(QStringLiteral(", "))});
        return found;
    });
    run.check(QLatin1StringView("weak-lockout-policy"), {SecurityData::DomainPolicy}, [&] {
        std::vector<FoundObject> found;
        const std::optional<qint64> threshold = numberOf(view.domain()->lockoutThreshold);
        // Zero has to be tested on its own: it means accounts are never locked, yet as a number it
        // lies below the ceiling and would pass as strict.
        if (threshold && *threshold == 0)
            found.push_back({domainName(view), QStringLiteral("no lockout")});
        else if (threshold && *threshold > kMaxLockoutThreshold)
            found.push_back(
                {domainName(view), QStringLiteral("locked after %1 attempts").arg(*threshold)});
        return found;
    });
    run.check(QLatin1StringView("replication-rights"), {SecurityData::ReplicationRights}, [&] {
        std::vector<FoundObject> found;
        QSet<QString> seen;
        for (const SecurityRecord *holder : view.replicationRights()) {
            const QString sid = holder->sid.text();
            // A holder may appear in several records; the first one that counts supplies the name,
            // and later ones with the same SID are dropped.
            if (holder->right.text() != kGetChangesAll || defaultHolder(sid) || seen.contains(sid))
                continue;
            seen.insert(sid);
            // The SID stands in for a holder without an account name, so that the finding still
            // names an object.
            const QString name = holder->account.isText() ? holder->account.text() : sid;
            found.push_back({name, kGetChangesAll + QStringLiteral(" (") + sid + u')'});
        }
        return found;
    });
    run.check(QLatin1StringView("trust-without-sid-filtering"), {SecurityData::Trusts}, [&] {
        std::vector<FoundObject> found;
        for (const SecurityRecord *trust : view.trusts()) {
            const qint64 direction = numberOf(trust->trustDirection).value_or(0);
            const qint64 attributes = numberOf(trust->trustAttributes).value_or(0);
            // Only trusts by which this domain accepts the other's users matter, so inbound ones
            // are skipped, as are those within the forest. Direction 3 has both bits and stays in;
            // a missing direction reads as 0 and is skipped.
            if ((direction & kDirectionOutbound) == 0 || (attributes & kWithinForest) != 0)
                continue;
            const bool forest = (attributes & kForestTransitive) != 0;
            // A forest trust filters unless told otherwise, an external one only when told to.
            // Attributes 0x8 are therefore filtered and 0x48 are not; 0x4 is filtered and 0, which
            // is also what a missing value gives, is reported as an external trust.
            const bool filtered =
                forest ? (attributes & kTreatAsExternal) == 0 : (attributes & kQuarantined) != 0;
            if (!filtered)
                found.push_back({trust->account.text(),
                                 forest ? QStringLiteral("forest trust with SID history")
                                        : QStringLiteral("external trust, not quarantined")});
        }
        return found;
    });
    run.check(QLatin1StringView("pre-windows-2000-access"), {SecurityData::PreWindows2000}, [&] {
        std::vector<FoundObject> found;
        for (const SecurityRecord *member : view.preWindows2000()) {
            // Matched by SID because the names of these identities depend on the language of the
            // system. Other members of the group are not reported.
            if (kEveryoneSids.contains(member->sid.text()))
                found.push_back(
                    {member->account.isText() ? member->account.text() : member->sid.text(),
                     member->sid.text()});
        }
        return found;
    });
}

} // namespace quorvel::security
