// Accounts: privileged accounts' passwords, use and protection, and the flags that weaken any
// account.
#include "security/check_run.h"

namespace quorvel::security {

namespace {

// Relative identifiers that Windows gives these built-in accounts in every domain; they stay the
// same when an account is renamed.
constexpr int kKrbtgtRid = 502;
constexpr int kGuestRid = 501;
constexpr qint64 kOldPasswordDays = 365;

// An account without a readable value counts as having no flag set, so the flag checks pass over
// it.
qint64 controlOf(const SecurityRecord &account) {
    return numberOf(account.userAccountControl).value_or(0);
}

// Enabled privileged user accounts; krbtgt is disabled and has a check of its own.
std::vector<const SecurityRecord *> privilegedAccounts(const SecurityView &view) {
    // The pointers lead to the view's own records, so the list must not outlive the view.
    std::vector<const SecurityRecord *> accounts;
    for (const SecurityRecord *account : view.users()) {
        if (enabled(*account) && privileged(*account))
            accounts.push_back(account);
    }
    return accounts;
}

// The group names as one text, used as the detail that shows why an account counts as privileged.
QString groupsOf(const SecurityRecord &account) {
    return listOf(account.privilegedGroups).join(u", ");
}

// Enabled user accounts with every bit of `flag`.
std::vector<FoundObject> withFlag(const SecurityView &view, qint64 flag) {
    std::vector<FoundObject> found;
    for (const SecurityRecord *account : view.users()) {
        // Comparing with the whole flag matters when it has several bits: a test for non-zero
        // would accept an account with just one of them. A privileged account gets its groups as
        // detail, another account an empty detail.
        if (enabled(*account) && (controlOf(*account) & flag) == flag)
            found.push_back(
                {account->account.text(), privileged(*account)
                                              ? QStringLiteral("privileged: ") + groupsOf(*account)
                                              : QString()});
    }
    return found;
}

} // namespace

// Each check hands over its identifier, the data it needs and a function that finds the objects.
// The functions capture by reference, which holds because CheckRun::check calls them before it
// returns and does not keep them. An identifier that the table lacks throws.
void accountChecks(CheckRun &run) {
    const SecurityView &view = run.view();
    run.check(QLatin1StringView("privileged-password-never-expires"),
              {SecurityData::Accounts, SecurityData::PrivilegedGroups}, [&] {
                  std::vector<FoundObject> found;
                  for (const SecurityRecord *account : privilegedAccounts(view)) {
                      // The flag is a single bit, so non-zero is enough here.
                      if ((controlOf(*account) & Uac::PasswordNeverExpires) != 0)
                          found.push_back({account->account.text(), groupsOf(*account)});
                  }
                  return found;
              });
    // The newest logon over every domain controller, as the users set carries it.
    run.check(
        QLatin1StringView("privileged-stale"),
        {SecurityData::Accounts, SecurityData::PrivilegedGroups}, [&] {
            std::vector<FoundObject> found;
            for (const SecurityRecord *account : privilegedAccounts(view)) {
                // Two cases without a usable day count are kept apart: no value means the logon is
                // not known and the account is skipped, while a negative number stands for an
                // account that never logged on and is reported.
                const std::optional<qint64> days = view.daysSinceLogon(account->account.text());
                if (!days)
                    continue;
                // Must come before the comparison with the limit, which a negative number would
                // never exceed, so the account would be lost.
                if (*days < 0)
                    found.push_back({account->account.text(), QStringLiteral("never logged on")});
                else if (*days > view.staleDays())
                    found.push_back({account->account.text(),
                                     QStringLiteral("last logon %1 days ago").arg(*days)});
            }
            return found;
        });
    run.check(QLatin1StringView("privileged-password-old"),
              {SecurityData::Accounts, SecurityData::PrivilegedGroups}, [&] {
                  std::vector<FoundObject> found;
                  for (const SecurityRecord *account : privilegedAccounts(view)) {
                      // An account without a usable password date is skipped, not reported. The
                      // limit itself still passes: 365 days is not reported, 366 is.
                      const std::optional<qint64> days = daysSince(account->pwdLastSet, view.now());
                      if (days && *days > kOldPasswordDays)
                          found.push_back({account->account.text(),
                                           QStringLiteral("password set %1 days ago").arg(*days)});
                  }
                  return found;
              });
    // Needs the Protected Users data as well: without it the check is marked as not evaluated, and
    // the privileged accounts are not all reported as unprotected.
    run.check(
        QLatin1StringView("privileged-not-protected"),
        {SecurityData::Accounts, SecurityData::PrivilegedGroups, SecurityData::ProtectedUsers},
        [&] {
            std::vector<FoundObject> found;
            for (const SecurityRecord *account : privilegedAccounts(view)) {
                // Reports whatever is not plainly true, so it relies on the data requirement above
                // to rule out a set that was not collected.
                if (!isTrue(account->protectedUser))
                    found.push_back({account->account.text(), groupsOf(*account)});
            }
            return found;
        });
    run.check(QLatin1StringView("admincount-orphan"),
              {SecurityData::Accounts, SecurityData::PrivilegedGroups}, [&] {
                  std::vector<FoundObject> found;
                  for (const SecurityRecord *account : view.users()) {
                      // Accounts that carry adminCount 1 though they are not privileged now. A
                      // missing adminCount does not equal 1 and is passed over. krbtgt is left out
                      // by its identifier. Disabled accounts are included, unlike in the checks
                      // above, so the detail tells the two apart.
                      if (numberOf(account->adminCount) == 1 && !privileged(*account) &&
                          ridOf(account->sid.text()) != kKrbtgtRid)
                          found.push_back({account->account.text(),
                                           enabled(*account) ? QStringLiteral("enabled")
                                                             : QStringLiteral("disabled")});
                  }
                  return found;
              });
    // This check and the next differ only in the flag; both cover enabled users, privileged or
    // not.
    run.check(QLatin1StringView("reversible-encryption"), {SecurityData::Accounts},
              [&] { return withFlag(view, Uac::ReversibleEncryption); });
    run.check(QLatin1StringView("password-not-required"), {SecurityData::Accounts},
              [&] { return withFlag(view, Uac::PasswordNotRequired); });
    run.check(QLatin1StringView("sid-history"), {SecurityData::Accounts}, [&] {
        std::vector<FoundObject> found;
        // Goes over users and computers with one loop body; pointers are used so that neither list
        // is copied. Disabled accounts are reported too.
        for (const auto *accounts : {&view.users(), &view.computers()}) {
            for (const SecurityRecord *account : *accounts) {
                // The former SIDs themselves become the detail, joined into one text.
                const QStringList history = listOf(account->sidHistory);
                if (!history.isEmpty())
                    found.push_back({account->account.text(), history.join(u", ")});
            }
        }
        return found;
    });
    run.check(QLatin1StringView("guest-enabled"), {SecurityData::Accounts, SecurityData::Guest},
              [&] {
                  std::vector<FoundObject> found;
                  // Looked up by relative identifier and not by name, so a renamed or translated
                  // guest account is found as well. A null result means no such account and gives
                  // no finding.
                  const SecurityRecord *guest = view.accountWithRid(kGuestRid);
                  if (guest != nullptr && enabled(*guest))
                      found.push_back({guest->account.text(), QStringLiteral("enabled")});
                  return found;
              });
}

} // namespace quorvel::security
