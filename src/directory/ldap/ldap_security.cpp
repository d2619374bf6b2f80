// The security set over LDAP, read with the bind user's own rights: the accounts' and
// computers' flags, delegation, SID history and LAPS, the domain's policy, trusts, who may
// replicate the directory and who is in Pre-Windows 2000 Compatible Access. What the bind user
// may not read becomes a NotRead record with the reason, so the checks say "not evaluated"
// instead of passing.
#include "directory/ldap/ldap_collector.h"

#include "common/error.h"
#include "directory/file_time.h"
#include "directory/ldap/ldap_connection.h"
#include "directory/ldap/ldap_domain_controllers.h"
#include "directory/ldap/ldap_records.h"
#include "directory/ldap/security_descriptor.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <limits>

namespace quorvel {

namespace {

// The groups whose members Active Directory protects (AdminSDHolder), but the domain
// controllers' own groups; their English names, whatever the domain calls them.
const LdapCollector::WellKnownGroup kProtectedGroups[] = {
    {"Administrators", "S-1-5-32-544"},    {"Domain Admins", "-512"},
    {"Enterprise Admins", "-519"},         {"Schema Admins", "-518"},
    {"Account Operators", "S-1-5-32-548"}, {"Server Operators", "S-1-5-32-549"},
    {"Print Operators", "S-1-5-32-550"},   {"Backup Operators", "S-1-5-32-551"},
    {"Replicator", "S-1-5-32-552"},        {"Key Admins", "-526"},
    {"Enterprise Key Admins", "-527"},
};
// A suffix that starts with a hyphen is relative to the domain: sidOf() puts m_domainSid in front
// of it. The built-in SIDs beginning with S-1-5-32 are the same in each domain and are written in
// full.
const char *const kProtectedUsersRid = "-525";
const QString kPreWindows2000Sid = QStringLiteral("S-1-5-32-554");

// Names of the well-known principals that hold rights or memberships without an object of the
// domain behind them.
QString wellKnownName(const QString &sid) {
    // Built once, at the first call. A SID that is not in the table gives an empty string, which
    // the callers take as "no name known" and replace with null or with the name found in the DN.
    static const QHash<QString, QString> names{
        {QStringLiteral("S-1-1-0"), QStringLiteral("Everyone")},
        {QStringLiteral("S-1-5-7"), QStringLiteral("Anonymous Logon")},
        {QStringLiteral("S-1-5-9"), QStringLiteral("Enterprise Domain Controllers")},
        {QStringLiteral("S-1-5-11"), QStringLiteral("Authenticated Users")},
        {QStringLiteral("S-1-5-18"), QStringLiteral("SYSTEM")},
        {QStringLiteral("S-1-5-32-544"), QStringLiteral("Administrators")},
    };
    return names.value(sid);
}

// An LDAP search returns just the attributes it is asked for, so whatever the account lambda in
// security() reads has to be listed here or, for computers, in kComputerAttributes. One that is
// left out would look like a missing value on the entries, and a missing userAccountControl is
// even counted as unreadable.
const QStringList kAccountAttributes{
    QStringLiteral("sAMAccountName"),
    QStringLiteral("objectSid"),
    QStringLiteral("userAccountControl"),
    QStringLiteral("servicePrincipalName"),
    QStringLiteral("msDS-SupportedEncryptionTypes"),
    QStringLiteral("adminCount"),
    QStringLiteral("pwdLastSet"),
    QStringLiteral("sIDHistory"),
    QStringLiteral("msDS-AllowedToDelegateTo"),
    QStringLiteral("msDS-AllowedToActOnBehalfOfOtherIdentity"),
    QStringLiteral("memberOf"),
    QStringLiteral("primaryGroupID"),
};
// Requested in addition to kAccountAttributes, in the computer search alone. For LAPS just the two
// expiry times are asked for; no password attribute is requested.
const QStringList kComputerAttributes{
    QStringLiteral("operatingSystem"),
    QStringLiteral("operatingSystemVersion"),
    QStringLiteral("ms-Mcs-AdmPwdExpirationTime"),
    QStringLiteral("msLAPS-PasswordExpirationTime"),
};

// Packs a list into one field as compact JSON text, for example ["HTTP/web1","HTTP/web2"]. An
// empty list becomes [] and not null.
RecordValue textArray(const QStringList &texts) {
    QJsonArray array;
    for (const QString &text : texts)
        array.append(text);
    return RecordValue::ofKind(
        RecordValue::Kind::Composite,
        QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)));
}

// Keeps a missing value apart from zero: no number becomes null, while an adminCount of 0 stays
// the number 0.
RecordValue numberOrNull(const std::optional<qint64> &number) {
    return number ? RecordValue::number(*number) : RecordValue::null();
}

// Decodes each value of a multi-valued attribute as UTF-8, so this is for text attributes. The
// binary ones, objectSid and sIDHistory, go through sidText() instead.
QStringList texts(const LdapEntry &entry, const QString &attribute) {
    QStringList values;
    for (const QByteArray &value : entry.values(attribute))
        values << QString::fromUtf8(value);
    return values;
}

// The account field carries the name of the data that could not be read, one of the SecurityData
// constants, and not an account name.
SecurityRecord notReadRecord(QLatin1StringView data, const QString &reason) {
    SecurityRecord record;
    record.kind = RecordValue::text(SecurityKind::NotRead);
    record.account = RecordValue::text(data);
    record.reason = RecordValue::text(reason);
    return record;
}

// maxPwdAge is a negative count of 100-nanosecond ticks; "never" is 0 or the most negative.
std::optional<qint64> maxPasswordAgeDays(const std::optional<qint64> &ticks) {
    // No value stays no value, so that an unreadable maxPwdAge does not turn into 0, which here
    // means that passwords never expire.
    if (!ticks)
        return std::nullopt;
    constexpr qint64 ticksPerDay = 864'000'000'000;
    // The most negative value has to be caught before the negation below, because its positive
    // counterpart does not fit in a qint64 and the negation would overflow.
    if (*ticks == 0 || *ticks == std::numeric_limits<qint64>::min())
        return 0;
    // For example -36288000000000 ticks give 36288000000000 / 864000000000 = 42 days.
    return -*ticks / ticksPerDay;
}

} // namespace

// The steps depend on their order: the group chains are built before the accounts are judged
// against them, and `names` is filled by the groups and both account passes before the replication
// rights look names up. A refusal while reading the schema, the trusts, the security descriptor or
// the members of the Pre-Windows 2000 group becomes a NotRead record and the collection goes on;
// other LdapErrors there are thrown again. The account and computer searches and the read of the
// domain head have no handler here, so an error in them ends the whole collection.
std::vector<SecurityRecord> LdapCollector::security() {
    readUsers();
    std::vector<SecurityRecord> records;
    const auto notRead = [&](QLatin1StringView data, const QString &reason) {
        records.push_back(notReadRecord(data, reason));
    };
    const QString domainName = dnsDomainOf(m_namingContext);
    // With a domain SID of S-1-5-21-1-2-3, "-512" becomes S-1-5-21-1-2-3-512, while "S-1-5-32-544"
    // is returned unchanged.
    const auto sidOf = [&](const char *suffix) {
        const QString text = QLatin1String(suffix);
        return text.startsWith(u'-') ? m_domainSid + text : text;
    };
    // Finds groups by SID because their names differ between languages and can be changed. The
    // pointer refers into m_groups, so it is valid as long as that container is not modified; null
    // means that no group read has this SID.
    const auto groupWithSid = [&](const QString &sid) -> const GroupNode * {
        for (const GroupNode &group : std::as_const(m_groups)) {
            if (group.sid == sid)
                return &group;
        }
        return nullptr;
    };
    // The name is the value of the DN's first component: CN=Domain
    // Admins,CN=Users,DC=example,DC=com gives "Domain Admins". The account passes below add the
    // sAMAccountName of users and computers under their SIDs.
    QHash<QString, QString> names; // SID → account name, for the holders of rights
    for (const GroupNode &group : std::as_const(m_groups))
        names.insert(group.sid, group.dn.section(u',', 0, 0).section(u'=', 1));

    // Each protected group with every group nested in it, and the RIDs of those groups, which
    // a primary group names.
    struct Chain {
        // The name from kProtectedGroups, which is what the records show even where the domain
        // calls the group something else.
        QString name;
        // DNs in lower case, the form in which m_groups is looked up and to which inChain()
        // converts each memberOf value. A DN in another case would not match.
        QSet<QString> dns;
        // Just groups of this domain have an entry here. primaryGroupID holds a RID relative to
        // the account's own domain, so it cannot name a built-in group such as S-1-5-32-544.
        QSet<qint64> rids;
    };
    // Starts with the group's DN and lets chainOf() supply the nested groups, then derives the
    // RIDs from the SIDs of all of them.
    const auto chainWithRids = [&](const GroupNode &group, const QString &name) {
        Chain chain{name, chainOf(group.dn.toLower()), {}};
        for (const QString &dn : std::as_const(chain.dns)) {
            const QString sid = m_groups.value(dn).sid;
            // The hyphen is part of the comparison, so that a domain SID ending in -3 does not
            // match one that goes on as -31. The RID is what follows it: S-1-5-21-1-2-3-512 gives
            // 512.
            if (sid.startsWith(m_domainSid + u'-'))
                chain.rids.insert(sid.mid(m_domainSid.size() + 1).toLongLong());
        }
        return chain;
    };
    // Groups that are not found are left out without a record of their own. That is normal for
    // some of them: Enterprise Admins and Schema Admins exist only in the forest's root domain, so
    // a child domain has no group with its own SID and -519 or -518.
    std::vector<Chain> protectedChains;
    for (const WellKnownGroup &group : kProtectedGroups) {
        if (const GroupNode *node = groupWithSid(sidOf(group.sid)))
            protectedChains.push_back(chainWithRids(*node, QLatin1String(group.name)));
    }
    // Administrators and Domain Admins exist in every domain, so if either is absent from the
    // groups read, the reason is the bind user's rights and not the domain. The accounts are still
    // collected then, with whatever chains were found.
    const bool groupsReadable =
        groupWithSid(sidOf("S-1-5-32-544")) != nullptr && groupWithSid(sidOf("-512")) != nullptr;
    if (!groupsReadable)
        notRead(SecurityData::PrivilegedGroups,
                QStringLiteral("the privileged groups (Administrators, Domain Admins) are not "
                               "readable by this bind user"));
    // Stays empty when the group is not found. Every account then gets protectedUser = false, and
    // the NotRead record is what tells that this false was not established.
    std::optional<Chain> protectedUsers;
    if (const GroupNode *node = groupWithSid(sidOf(kProtectedUsersRid)))
        protectedUsers = chainWithRids(*node, QStringLiteral("Protected Users"));
    else
        notRead(SecurityData::ProtectedUsers,
                QStringLiteral("the domain has no Protected Users group, or this bind user "
                               "cannot read it"));

    // Two tests are needed because memberOf does not list an account's primary group: a user whose
    // primary group is Domain Admins shows it just as primaryGroupID 512. memberOf also names
    // direct groups alone, so a member of a group nested in Domain Admins is found because the
    // chain holds the nested group's DN as well.
    const auto inChain = [](const Chain &chain, const QStringList &memberOf, qint64 primary) {
        if (chain.rids.contains(primary))
            return true;
        for (const QString &dn : memberOf) {
            if (chain.dns.contains(dn.toLower()))
                return true;
        }
        return false;
    };

    // What the schema holds decides which checks can be judged at all.
    // `data` is not read when none of `attributes` (`what` they are) is in the schema, or the
    // schema cannot be read.
    const auto needSchema = [&](QLatin1StringView data, const QString &what,
                                const QStringList &attributes) {
        // Without a schema context there is no base to search from, so the data is reported as not
        // read straight away.
        if (m_schemaContext.isEmpty()) {
            notRead(data, QStringLiteral("the server names no schema to look up %1").arg(what));
            return;
        }
        // Builds an OR over the attribute names. For LAPS it reads
        // (|(lDAPDisplayName=ms-Mcs-AdmPwdExpirationTime)(lDAPDisplayName=msLAPS-PasswordExpirationTime)),
        // so a single one of the two in the schema is enough.
        QString filter = QStringLiteral("(|");
        for (const QString &attribute : attributes)
            filter += QStringLiteral("(lDAPDisplayName=%1)")
                          .arg(LdapConnection::escapeFilterValue(attribute));
        filter += u')';
        // Any entry returned sets this; what the entry contains does not matter.
        bool found = false;
        try {
            m_connection.search(m_schemaContext, filter, {QStringLiteral("lDAPDisplayName")},
                                [&](const LdapEntry &) { found = true; });
        } catch (const LdapError &error) {
            // Only a refusal says something about the bind user's rights. Other kinds of error are
            // passed on, so that they are not recorded as a lack of permission.
            if (error.kind() != LdapError::Kind::Refused)
                throw;
            notRead(data, QStringLiteral("the schema cannot be read by this bind user (%1)")
                              .arg(error.message()));
            return;
        }
        // An attribute the schema does not know is missing from every entry, which would otherwise
        // look the same as a computer without LAPS or an account without resource-based
        // delegation.
        if (!found)
            notRead(data, QStringLiteral("the schema has no %1").arg(what));
    };
    needSchema(SecurityData::Laps,
               QStringLiteral("LAPS attributes (ms-Mcs-AdmPwdExpirationTime, "
                              "msLAPS-PasswordExpirationTime)"),
               {QStringLiteral("ms-Mcs-AdmPwdExpirationTime"),
                QStringLiteral("msLAPS-PasswordExpirationTime")});
    needSchema(SecurityData::ResourceDelegation,
               QStringLiteral("msDS-AllowedToActOnBehalfOfOtherIdentity"),
               {QStringLiteral("msDS-AllowedToActOnBehalfOfOtherIdentity")});

    // Accounts and computers in one pass each; an account without userAccountControl is one
    // whose flags this bind user may not read.
    qsizetype hiddenAccounts = 0;
    // Counted apart, because accounts and computers are reported under different SecurityData
    // names.
    qsizetype hiddenComputers = 0;
    // Turns one entry into one record for both searches; `computer` selects the kind, the counter
    // and the extra fields. It relies on protectedChains and protectedUsers being complete.
    const auto account = [&](const LdapEntry &entry, bool computer) {
        SecurityRecord record;
        record.kind = RecordValue::text(computer ? SecurityKind::Computer : SecurityKind::User);
        record.account =
            RecordValue::text(entry.text(QStringLiteral("sAMAccountName")).value_or(QString()));
        const QString sid = sidText(entry.value(QStringLiteral("objectSid")));
        record.sid = RecordValue::text(sid);
        // The record is kept even without the flags, with null in their place; the counters lead
        // to one summarizing NotRead record after both searches instead of one for each account.
        const std::optional<qint64> control = entry.number(QStringLiteral("userAccountControl"));
        if (!control)
            ++(computer ? hiddenComputers : hiddenAccounts);
        record.userAccountControl = numberOrNull(control);
        record.servicePrincipalName =
            textArray(texts(entry, QStringLiteral("servicePrincipalName")));
        record.supportedEncryptionTypes =
            numberOrNull(entry.number(QStringLiteral("msDS-SupportedEncryptionTypes")));
        record.adminCount = numberOrNull(entry.number(QStringLiteral("adminCount")));
        // Missing and 0 both become null. Active Directory stores 0 when the password must be
        // changed at the next logon, which is not a point in time that could be converted.
        const std::optional<qint64> set = entry.number(QStringLiteral("pwdLastSet"));
        record.pwdLastSet =
            set && *set > 0 ? RecordValue::text(fileTimeText(*set)) : RecordValue::null();
        // sIDHistory is multi-valued and binary, so each value is converted on its own.
        QStringList history;
        for (const QByteArray &value : entry.values(QStringLiteral("sIDHistory")))
            history << sidText(value);
        record.sidHistory = textArray(history);
        record.allowedToDelegateTo =
            textArray(texts(entry, QStringLiteral("msDS-AllowedToDelegateTo")));
        // Just the presence of the attribute is recorded. Its value is a security descriptor, and
        // who is named in it is not evaluated here.
        record.allowedToActOnBehalf = RecordValue::boolean(
            entry.has(QStringLiteral("msDS-AllowedToActOnBehalfOfOtherIdentity")));
        const QStringList memberOf = texts(entry, QStringLiteral("memberOf"));
        // 0 stands for a missing primaryGroupID. It is not the RID of a group, so it matches no
        // chain.
        const qint64 primary = entry.number(QStringLiteral("primaryGroupID")).value_or(0);
        QStringList privileged;
        // An account can be in several chains and is listed under each of them, in the order of
        // kProtectedGroups.
        for (const Chain &chain : protectedChains) {
            if (inChain(chain, memberOf, primary))
                privileged << chain.name;
        }
        record.privilegedGroups = textArray(privileged);
        record.protectedUser =
            RecordValue::boolean(protectedUsers && inChain(*protectedUsers, memberOf, primary));
        if (computer) {
            record.operatingSystem =
                RecordValue::textOrNull(entry.text(QStringLiteral("operatingSystem")));
            record.operatingSystemVersion =
                RecordValue::textOrNull(entry.text(QStringLiteral("operatingSystemVersion")));
            // Either attribute is enough: the first belongs to the older Microsoft LAPS, the
            // second to Windows LAPS. The time itself is not looked at, so an expiry that has
            // passed also gives true.
            record.lapsExpiry =
                RecordValue::boolean(entry.has(QStringLiteral("ms-Mcs-AdmPwdExpirationTime")) ||
                                     entry.has(QStringLiteral("msLAPS-PasswordExpirationTime")));
        }
        // Has to come before the move below, which leaves the record's fields unspecified.
        // Accounts and computers can hold replication rights directly, and this is where their
        // names come from.
        names.insert(sid, record.account.text());
        records.push_back(std::move(record));
    };
    // In Active Directory the computer class derives from user, so objectClass=user alone would
    // return the computers too. objectCategory=person keeps them out of this pass, and they are
    // not recorded twice.
    m_connection.search(m_namingContext,
                        QStringLiteral("(&(objectCategory=person)(objectClass=user))"),
                        kAccountAttributes, [&](const LdapEntry &entry) { account(entry, false); });
    m_connection.search(m_namingContext, QStringLiteral("(objectClass=computer)"),
                        kAccountAttributes + kComputerAttributes,
                        [&](const LdapEntry &entry) { account(entry, true); });
    if (hiddenAccounts > 0)
        notRead(SecurityData::Accounts,
                QStringLiteral("userAccountControl of %1 accounts is not readable by this bind "
                               "user")
                    .arg(hiddenAccounts));
    if (hiddenComputers > 0)
        notRead(SecurityData::Computers,
                QStringLiteral("userAccountControl of %1 computers is not readable by this bind "
                               "user")
                    .arg(hiddenComputers));
    // Looks at User records alone and returns a pointer into `records`. A later push_back may move
    // the elements, so the result must be used before anything is added, notRead() included.
    const auto accountWithSid = [&](const QString &sid) -> const SecurityRecord * {
        for (const SecurityRecord &record : records) {
            if (record.kind.textIs(SecurityKind::User) && record.sid.isText() &&
                record.sid.text() == sid)
                return &record;
        }
        return nullptr;
    };
    // krbtgt has RID 502 and Guest has RID 501 in every domain, whatever the accounts are called,
    // so not finding them means that they could not be read.
    const SecurityRecord *krbtgt = accountWithSid(sidOf("-502"));
    if (krbtgt == nullptr)
        notRead(SecurityData::Krbtgt,
                QStringLiteral("the krbtgt account is not readable by this bind user"));
    else if (!krbtgt->pwdLastSet.isText())
        notRead(
            SecurityData::Krbtgt,
            QStringLiteral("the krbtgt account's pwdLastSet is not readable by this bind user"));
    if (accountWithSid(sidOf("-501")) == nullptr)
        notRead(SecurityData::Guest,
                QStringLiteral("the Guest account is not readable by this bind user"));

    // The domain's policy, on the domain head.
    {
        // The order matters: the first five are the policy values that are checked for being
        // readable below, and msDS-Behavior-Version stands last to stay outside that check.
        // Changing the list means adjusting first(5).
        const QStringList policy{
            QStringLiteral("ms-DS-MachineAccountQuota"), QStringLiteral("minPwdLength"),
            QStringLiteral("pwdHistoryLength"),          QStringLiteral("maxPwdAge"),
            QStringLiteral("lockoutThreshold"),          QStringLiteral("msDS-Behavior-Version")};
        const LdapEntry head = m_connection.readEntry(m_namingContext, policy);
        SecurityRecord domain;
        domain.kind = RecordValue::text(SecurityKind::Domain);
        domain.account = RecordValue::text(domainName);
        domain.sid = RecordValue::text(m_domainSid);
        domain.machineAccountQuota =
            numberOrNull(head.number(QStringLiteral("ms-DS-MachineAccountQuota")));
        domain.minPwdLength = numberOrNull(head.number(QStringLiteral("minPwdLength")));
        domain.pwdHistoryLength = numberOrNull(head.number(QStringLiteral("pwdHistoryLength")));
        // Both forms of "never" arrive as 0 days, while an unreadable maxPwdAge arrives as null.
        domain.maxPwdAgeDays =
            numberOrNull(maxPasswordAgeDays(head.number(QStringLiteral("maxPwdAge"))));
        domain.lockoutThreshold = numberOrNull(head.number(QStringLiteral("lockoutThreshold")));
        domain.functionalLevel = numberOrNull(head.number(QStringLiteral("msDS-Behavior-Version")));
        // The missing attributes share one NotRead record that lists their names. The Domain
        // record is added in any case, with null for those values.
        QStringList hidden;
        for (const QString &attribute : policy.first(5)) {
            if (!head.has(attribute))
                hidden << attribute;
        }
        if (!hidden.isEmpty())
            notRead(SecurityData::DomainPolicy,
                    QStringLiteral("%1 of the domain is not readable by this bind user")
                        .arg(hidden.join(QStringLiteral(", "))));
        records.push_back(std::move(domain));
    }

    // Trusts, under CN=System.
    try {
        m_connection.search(QStringLiteral("CN=System,") + m_namingContext,
                            QStringLiteral("(objectClass=trustedDomain)"),
                            {QStringLiteral("trustPartner"), QStringLiteral("trustAttributes"),
                             QStringLiteral("trustDirection")},
                            [&](const LdapEntry &entry) {
                                SecurityRecord trust;
                                trust.kind = RecordValue::text(SecurityKind::Trust);
                                // Falls back to the DN, so that a trust without a readable
                                // trustPartner can still be told apart from the others.
                                trust.account = RecordValue::text(
                                    entry.text(QStringLiteral("trustPartner")).value_or(entry.dn));
                                trust.trustAttributes =
                                    numberOrNull(entry.number(QStringLiteral("trustAttributes")));
                                trust.trustDirection =
                                    numberOrNull(entry.number(QStringLiteral("trustDirection")));
                                records.push_back(std::move(trust));
                            });
    } catch (const LdapError &error) {
        if (error.kind() != LdapError::Kind::Refused)
            throw;
        notRead(SecurityData::Trusts,
                QStringLiteral("the trusts are not readable by this bind user (%1)")
                    .arg(error.message()));
    }

    // Who may replicate the directory: the allow entries of the domain head's DACL.
    try {
        // Not being allowed to read the descriptor can show in two ways, as an empty result or as
        // a refusal, and both end in a NotRead record for the replication rights.
        const QByteArray descriptor = m_connection.readSecurityDescriptor(m_namingContext);
        if (descriptor.isEmpty()) {
            notRead(SecurityData::ReplicationRights,
                    QStringLiteral("the domain head's security descriptor is not readable by "
                                   "this bind user"));
        } else {
            for (const RightHolder &holder : replicationRightHolders(descriptor)) {
                SecurityRecord right;
                right.kind = RecordValue::text(SecurityKind::ReplicationRight);
                // A name read from the directory wins over the built-in table, which serves
                // holders that were not among the groups and accounts read, such as S-1-1-0. If
                // neither knows the SID, the account is null and the SID alone identifies the
                // holder.
                const QString name = names.value(holder.sid, wellKnownName(holder.sid));
                right.account = name.isEmpty() ? RecordValue::null() : RecordValue::text(name);
                right.sid = RecordValue::text(holder.sid);
                right.right = RecordValue::text(holder.right);
                records.push_back(std::move(right));
            }
        }
    } catch (const LdapError &error) {
        // A rethrown error leaves the function: the handler for Error below belongs to the same
        // try block and does not catch it.
        if (error.kind() != LdapError::Kind::Refused)
            throw;
        notRead(SecurityData::ReplicationRights,
                QStringLiteral("the domain head's security descriptor is not readable by this "
                               "bind user (%1)")
                    .arg(error.message()));
    } catch (const Error &error) {
        // Reached by errors that are not LdapErrors; their message becomes the reason as it
        // stands.
        notRead(SecurityData::ReplicationRights, error.message());
    }

    // The members of Pre-Windows 2000 Compatible Access; the well-known principals among them
    // are foreign security principals named by their SID.
    if (const GroupNode *group = groupWithSid(kPreWindows2000Sid)) {
        try {
            // The member attribute lists direct members, and nested groups are not expanded here.
            // A group without members adds no record.
            const LdapEntry entry = m_connection.readEntry(group->dn, {QStringLiteral("member")});
            for (const QString &member : texts(entry, QStringLiteral("member"))) {
                const QString cn = member.section(u',', 0, 0).section(u'=', 1);
                // CN=S-1-5-11,CN=ForeignSecurityPrincipals,DC=example,DC=com yields the SID
                // S-1-5-11 and so the name "Authenticated Users". Another member gets a SID if it
                // is one of the groups read; for the rest, users among them, the default GroupNode
                // leaves the SID empty, and the record has a null SID and the CN as its account.
                const QString sid = cn.startsWith(QStringLiteral("S-1-"))
                                        ? cn
                                        : m_groups.value(member.toLower()).sid;
                SecurityRecord record;
                record.kind = RecordValue::text(SecurityKind::PreWindows2000Member);
                const QString name = wellKnownName(sid);
                record.account = RecordValue::text(name.isEmpty() ? cn : name);
                record.sid = sid.isEmpty() ? RecordValue::null() : RecordValue::text(sid);
                records.push_back(std::move(record));
            }
        } catch (const LdapError &error) {
            if (error.kind() != LdapError::Kind::Refused)
                throw;
            notRead(SecurityData::PreWindows2000,
                    QStringLiteral("the members of Pre-Windows 2000 Compatible Access are not "
                                   "readable by this bind user (%1)")
                        .arg(error.message()));
        }
    } else {
        notRead(SecurityData::PreWindows2000,
                QStringLiteral("Pre-Windows 2000 Compatible Access is not readable by this bind "
                               "user"));
    }
    return records;
}

} // namespace quorvel
