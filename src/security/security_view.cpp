// Sorting the security set's records by kind.
#include "security/security_view.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace quorvel::security {

// Sorts the records by kind in one pass and answers the checks' questions from the result. The
// lists hold pointers into the given record sets, which must therefore outlive the view and stay
// unchanged. Logon ages come from the users set and are stored first, so they are there even when
// the security set is missing; unavailable() then gives the reason. The free functions below turn
// raw fields into numbers, lists and flags, with an empty result for what cannot be read.
SecurityView::SecurityView(const RecordSets &sets, QDateTime now, int staleDays)
    : m_now(std::move(now))
    , m_staleDays(staleDays) {
    for (const UserRecord &user : sets.users) {
        if (const std::optional<qint64> days = numberOf(user.daysAgo))
            m_daysAgo.insert(user.account.text().toLower(), *days);
    }
    if (!sets.security)
        return;
    m_collected = true;
    for (const SecurityRecord &record : *sets.security) {
        const QString kind = record.kind.text();
        if (kind == SecurityKind::User) {
            m_users.push_back(&record);
        } else if (kind == SecurityKind::Computer) {
            m_computers.push_back(&record);
            const qint64 control = numberOf(record.userAccountControl).value_or(0);
            // Either bit marks a domain controller, writable or read-only. An account DC01$ with
            // 0x82000 has the 0x2000 bit and is kept as "dc01".
            if ((control & (Uac::ServerTrust | Uac::PartialSecrets)) != 0) {
                QString host = record.account.text().toLower();
                if (host.endsWith(u'$'))
                    host.chop(1);
                m_dcHosts << host;
            }
        } else if (kind == SecurityKind::Domain) {
            // A later domain record replaces an earlier one.
            m_domain = &record;
        } else if (kind == SecurityKind::Trust) {
            m_trusts.push_back(&record);
        } else if (kind == SecurityKind::ReplicationRight) {
            m_replicationRights.push_back(&record);
        } else if (kind == SecurityKind::PreWindows2000Member) {
            m_preWindows2000.push_back(&record);
        } else if (kind == SecurityKind::NotRead) {
            m_notRead.insert(record.account.text(), record.reason.text());
        }
    }
}

std::optional<QString> SecurityView::unavailable(QLatin1StringView data) const {
    if (!m_collected)
        return QStringLiteral("the security data was not collected");
    // A recorded reason comes first, so it wins over the general message for a missing domain
    // record.
    const auto found = m_notRead.constFind(QString(data));
    if (found != m_notRead.cend())
        return *found;
    if (data == SecurityData::DomainPolicy && m_domain == nullptr)
        return QStringLiteral("the domain's policy was not read");
    return std::nullopt;
}

const SecurityRecord *SecurityView::accountWithRid(int rid) const {
    for (const SecurityRecord *account : m_users) {
        // An empty result never equals a number, so accounts with an unreadable SID are passed
        // over.
        if (ridOf(account->sid.text()) == rid)
            return account;
    }
    return nullptr;
}

std::optional<qint64> SecurityView::daysSinceLogon(const QString &account) const {
    const auto found = m_daysAgo.constFind(account.toLower());
    if (found == m_daysAgo.cend())
        return std::nullopt;
    return *found;
}

std::optional<qint64> numberOf(const RecordValue &value) {
    if (value.kind() != RecordValue::Kind::Number && value.kind() != RecordValue::Kind::Text)
        return std::nullopt;
    bool ok = false;
    // The whole text must be a number: "512" gives 512, "512x" gives nothing.
    const qint64 number = value.text().toLongLong(&ok);
    return ok ? std::optional<qint64>(number) : std::nullopt;
}

QStringList listOf(const RecordValue &value) {
    // A lone text counts as a list of one.
    if (value.kind() == RecordValue::Kind::Text)
        return {value.text()};
    if (value.kind() != RecordValue::Kind::Composite)
        return {};
    // Most accounts have no SPN, no SID history and no privileged group: no parse for those.
    if (value.textIs(QLatin1StringView("[]")))
        return {};
    QStringList texts;
    // Text that is not a valid JSON array yields an empty array, and so no texts.
    for (const QJsonValue &element : QJsonDocument::fromJson(value.text().toUtf8()).array()) {
        if (element.isString() && !element.toString().isEmpty())
            texts << element.toString();
    }
    return texts;
}

bool isTrue(const RecordValue &value) {
    return value.textIs(QLatin1StringView("True"));
}

std::optional<qint64> daysSince(const RecordValue &stamp, const QDateTime &now) {
    if (!stamp.isText())
        return std::nullopt;
    const QDateTime time =
        QDateTime::fromString(stamp.text(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!time.isValid())
        return std::nullopt;
    // Counts midnights passed, not spans of 24 hours: 23:59 to 00:01 is one day. A stamp later
    // than now gives a negative number.
    return time.daysTo(now);
}

bool enabled(const SecurityRecord &account) {
    const std::optional<qint64> control = numberOf(account.userAccountControl);
    // An account whose control value cannot be read counts as not enabled.
    return control && (*control & Uac::Disabled) == 0;
}

bool privileged(const SecurityRecord &account) {
    return !listOf(account.privilegedGroups).isEmpty();
}

std::optional<qint64> ridOf(const QString &sid) {
    const qsizetype dash = sid.lastIndexOf(u'-');
    // Only SIDs with this prefix have a RID here: S-1-5-21-1-2-3-500 gives 500, while the built-in
    // S-1-5-32-544 gives nothing.
    if (!sid.startsWith(QStringLiteral("S-1-5-21-")) || dash < 0)
        return std::nullopt;
    bool ok = false;
    const qint64 rid = sid.mid(dash + 1).toLongLong(&ok);
    return ok ? std::optional<qint64>(rid) : std::nullopt;
}

} // namespace quorvel::security
