// The records the checks read, sorted by kind once, and what the collection could not read.
#pragma once

#include "directory/record_sets.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace quorvel::security {

// userAccountControl bits the checks read.
namespace Uac {
constexpr qint64 Disabled = 0x2;
constexpr qint64 PasswordNotRequired = 0x20;
constexpr qint64 ReversibleEncryption = 0x80;
constexpr qint64 ServerTrust = 0x2000; // a domain controller
constexpr qint64 PasswordNeverExpires = 0x10000;
constexpr qint64 TrustedForDelegation = 0x80000;
constexpr qint64 DesOnly = 0x200000;
constexpr qint64 NoPreauth = 0x400000;
constexpr qint64 TrustedToAuthForDelegation = 0x1000000;
constexpr qint64 PartialSecrets = 0x4000000; // a read-only domain controller
} // namespace Uac

// msDS-SupportedEncryptionTypes bits.
namespace EncType {
constexpr qint64 Des = 0x3;
constexpr qint64 Rc4 = 0x4;
constexpr qint64 Aes = 0x18;
} // namespace EncType

class SecurityView {
public:
    // `now` is the moment of the run; `staleDays` when a logon is old.
    SecurityView(const RecordSets &sets, QDateTime now, int staleDays);

    // Why `data` cannot be judged: the security set was not collected, or the collection
    // could not read it. Nothing when it was read.
    [[nodiscard]] std::optional<QString> unavailable(QLatin1StringView data) const;

    [[nodiscard]] const std::vector<const SecurityRecord *> &users() const { return m_users; }
    [[nodiscard]] const std::vector<const SecurityRecord *> &computers() const {
        return m_computers;
    }
    [[nodiscard]] const std::vector<const SecurityRecord *> &trusts() const { return m_trusts; }
    [[nodiscard]] const std::vector<const SecurityRecord *> &replicationRights() const {
        return m_replicationRights;
    }
    [[nodiscard]] const std::vector<const SecurityRecord *> &preWindows2000() const {
        return m_preWindows2000;
    }
    [[nodiscard]] const SecurityRecord *domain() const { return m_domain; }
    // The account whose SID ends in -`rid` in the domain, nothing when there is none.
    [[nodiscard]] const SecurityRecord *accountWithRid(int rid) const;
    // The lower-case host names (first label) of the domain controllers.
    [[nodiscard]] const QStringList &domainControllerHosts() const { return m_dcHosts; }
    // Days since the account's newest logon over every DC from the users set; -1 when it never
    // logged on, nothing when the users set does not list it.
    [[nodiscard]] std::optional<qint64> daysSinceLogon(const QString &account) const;

    [[nodiscard]] const QDateTime &now() const { return m_now; }
    [[nodiscard]] int staleDays() const { return m_staleDays; }

private:
    QDateTime m_now;
    int m_staleDays;
    bool m_collected = false;
    QHash<QString, QString> m_notRead; // data name, reason
    std::vector<const SecurityRecord *> m_users;
    std::vector<const SecurityRecord *> m_computers;
    std::vector<const SecurityRecord *> m_trusts;
    std::vector<const SecurityRecord *> m_replicationRights;
    std::vector<const SecurityRecord *> m_preWindows2000;
    const SecurityRecord *m_domain = nullptr;
    QStringList m_dcHosts;
    QHash<QString, qint64> m_daysAgo; // lower-case account
};

// The whole number a field holds, nothing when it is missing, null or no number.
[[nodiscard]] std::optional<qint64> numberOf(const RecordValue &value);
// The texts of an array field; none when it is missing or null.
[[nodiscard]] QStringList listOf(const RecordValue &value);
[[nodiscard]] bool isTrue(const RecordValue &value);
// Whole days from the time stamp to `now`, nothing when the field holds no time stamp.
[[nodiscard]] std::optional<qint64> daysSince(const RecordValue &stamp, const QDateTime &now);
[[nodiscard]] bool enabled(const SecurityRecord &account);
[[nodiscard]] bool privileged(const SecurityRecord &account);
// The SID's last part, nothing when it has none.
[[nodiscard]] std::optional<qint64> ridOf(const QString &sid);

} // namespace quorvel::security
