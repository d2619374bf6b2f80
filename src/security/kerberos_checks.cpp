// Kerberos: service accounts open to offline cracking, pre-authentication, the krbtgt key and
// weak encryption types.
#include "security/check_run.h"

namespace quorvel::security {

namespace {

// The RID is the same in each domain, so the account is found by it even if it has been renamed.
constexpr int kKrbtgtRid = 502;
constexpr qint64 kKrbtgtMaxDays = 180;

// A missing userAccountControl reads as 0, which leaves the account without DesOnly or NoPreauth.
qint64 controlOf(const SecurityRecord &account) {
    return numberOf(account.userAccountControl).value_or(0);
}

// Whether the account may get AES service tickets: msDS-SupportedEncryptionTypes names AES.
// Without the attribute a user account's tickets are RC4.
bool hasAes(const SecurityRecord &account) {
    return (numberOf(account.supportedEncryptionTypes).value_or(0) & EncType::Aes) != 0;
}

// True either by the account flag, whatever the attribute says, or by an attribute that names DES
// and neither RC4 nor AES. A missing attribute names nothing and does not match. The rc4-only
// check calls this as well, to leave such accounts out.
bool desOnly(const SecurityRecord &account) {
    if ((controlOf(account) & Uac::DesOnly) != 0)
        return true;
    const qint64 types = numberOf(account.supportedEncryptionTypes).value_or(0);
    return (types & EncType::Des) != 0 && (types & (EncType::Rc4 | EncType::Aes)) == 0;
}

// Shows the first name and counts the rest: three names give the first followed by " (+2 more)".
// With no names the text is empty, since value(0) returns a default instead of failing.
QString spnDetail(const SecurityRecord &account) {
    const QStringList names = listOf(account.servicePrincipalName);
    QString detail = names.value(0);
    if (names.size() > 1)
        detail += QStringLiteral(" (+%1 more)").arg(names.size() - 1);
    return detail;
}

// Enabled user accounts with a service principal name, krbtgt aside (its SPN is the KDC's own).
std::vector<const SecurityRecord *> roastable(const SecurityView &view) {
    std::vector<const SecurityRecord *> accounts;
    for (const SecurityRecord *account : view.users()) {
        // The RID is optional, and an empty one differs from 502, so an account whose SID gives no
        // RID stays in the list.
        if (enabled(*account) && !listOf(account->servicePrincipalName).isEmpty() &&
            ridOf(account->sid.text()) != kKrbtgtRid)
            accounts.push_back(account);
    }
    return accounts;
}

} // namespace

void kerberosChecks(CheckRun &run) {
    const SecurityView &view = run.view();
    // The three kerberoast checks share one list and divide it: privileged accounts here, the
    // others by whether they have AES. Their conditions exclude each other and together cover the
    // list, so each account is reported once; change one and the others have to follow.
    run.check(QLatin1StringView("kerberoast-privileged"),
              {SecurityData::Accounts, SecurityData::PrivilegedGroups}, [&] {
                  std::vector<FoundObject> found;
                  for (const SecurityRecord *account : roastable(view)) {
                      if (privileged(*account))
                          found.push_back({account->account.text(),
                                           listOf(account->privilegedGroups).join(u", ") +
                                               QStringLiteral("; ") + spnDetail(*account)});
                  }
                  return found;
              });
    run.check(QLatin1StringView("kerberoast-no-aes"),
              {SecurityData::Accounts, SecurityData::PrivilegedGroups}, [&] {
                  std::vector<FoundObject> found;
                  for (const SecurityRecord *account : roastable(view)) {
                      // Privileged accounts are left to the check above, with or without AES, so
                      // this one does not repeat them.
                      if (!privileged(*account) && !hasAes(*account))
                          found.push_back({account->account.text(), spnDetail(*account)});
                  }
                  return found;
              });
    run.check(QLatin1StringView("kerberoast"),
              {SecurityData::Accounts, SecurityData::PrivilegedGroups}, [&] {
                  std::vector<FoundObject> found;
                  for (const SecurityRecord *account : roastable(view)) {
                      if (!privileged(*account) && hasAes(*account))
                          found.push_back({account->account.text(), spnDetail(*account)});
                  }
                  return found;
              });
    run.check(QLatin1StringView("asrep-roast"), {SecurityData::Accounts}, [&] {
        std::vector<FoundObject> found;
        for (const SecurityRecord *account : view.users()) {
            // The flag alone decides. Being privileged only adds a detail and does not move the
            // account to another check.
            if (enabled(*account) && (controlOf(*account) & Uac::NoPreauth) != 0)
                found.push_back({account->account.text(),
                                 privileged(*account) ? QStringLiteral("privileged") : QString()});
        }
        return found;
    });
    run.check(QLatin1StringView("krbtgt-password-old"),
              {SecurityData::Accounts, SecurityData::Krbtgt}, [&] {
                  std::vector<FoundObject> found;
                  const SecurityRecord *krbtgt = view.accountWithRid(kKrbtgtRid);
                  // Without the account there is no age to judge, and the check ends with no
                  // finding.
                  if (krbtgt == nullptr)
                      return found;
                  const std::optional<qint64> days = daysSince(krbtgt->pwdLastSet, view.now());
                  // Exactly 180 days still passes, 181 is reported. A password date from which no
                  // age can be worked out gives no finding.
                  if (days && *days > kKrbtgtMaxDays)
                      found.push_back(
                          {krbtgt->account.text(), QStringLiteral("password set %1 days ago (%2)")
                                                       .arg(*days)
                                                       .arg(krbtgt->pwdLastSet.text().left(10))});
                  return found;
              });
    // Shared by the two encryption checks, which differ only in the test they pass in. It takes a
    // plain function pointer, so a lambda given to it must capture nothing. The checks hold this
    // local by reference and therefore have to run before kerberosChecks returns.
    const auto encryption = [&](bool (*matches)(const SecurityRecord &)) {
        std::vector<FoundObject> found;
        for (const auto *accounts : {&view.users(), &view.computers()}) {
            for (const SecurityRecord *account : *accounts) {
                if (!enabled(*account) || !matches(*account))
                    continue;
                // Gives the evidence, not the verdict: the flag and the attribute's raw number,
                // joined by a semicolon when both are present.
                QStringList why;
                if ((controlOf(*account) & Uac::DesOnly) != 0)
                    why << QStringLiteral("\"Use only Kerberos DES encryption types\" set");
                if (const std::optional<qint64> types = numberOf(account->supportedEncryptionTypes))
                    why << QStringLiteral("msDS-SupportedEncryptionTypes %1").arg(*types);
                found.push_back({account->account.text(), why.join(QStringLiteral("; "))});
            }
        }
        return found;
    };
    run.check(QLatin1StringView("des-only"), {SecurityData::Accounts, SecurityData::Computers},
              [&] { return encryption(&desOnly); });
    run.check(
        QLatin1StringView("rc4-only"), {SecurityData::Accounts, SecurityData::Computers}, [&] {
            return encryption([](const SecurityRecord &account) {
                const qint64 types = numberOf(account.supportedEncryptionTypes).value_or(0);
                // RC4 must be named and AES must not. An account without the attribute reads as 0
                // and is not reported here. One that has the DES flag besides RC4 belongs to
                // des-only, and the last condition keeps it from appearing in both.
                return (types & (EncType::Rc4 | EncType::Aes)) == EncType::Rc4 && !desOnly(account);
            });
        });
}

} // namespace quorvel::security
