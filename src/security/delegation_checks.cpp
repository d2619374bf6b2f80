// Delegation: accounts that may act as other users toward other services.
#include "security/check_run.h"

namespace quorvel::security {

namespace {

// A missing userAccountControl reads as 0, so the account has none of the flags tested in this
// file.
qint64 controlOf(const SecurityRecord &account) {
    return numberOf(account.userAccountControl).value_or(0);
}

// Either flag is enough: ServerTrust marks a writable domain controller, PartialSecrets a
// read-only one.
bool isDomainController(const SecurityRecord &account) {
    return (controlOf(account) & (Uac::ServerTrust | Uac::PartialSecrets)) != 0;
}

// The host of a service principal name "service/host[:port][/name]", lower case, first label.
QString spnHost(const QString &spn) {
    // "ldap/DC1.corp:389/corp" becomes "DC1.corp:389", then "DC1.corp", then "dc1". A text without
    // a slash gives an empty host. The result is compared as it is with the domain controller
    // hosts, so both sides must keep the same form: lower case, no domain suffix.
    QString host = spn.section(u'/', 1, 1);
    host = host.section(u':', 0, 0);
    return host.section(u'.', 0, 0).toLower();
}

// Enabled accounts with protocol transition, split by whether a target is a domain controller.
std::vector<FoundObject> protocolTransition(const SecurityView &view, bool towardDc) {
    std::vector<FoundObject> found;
    for (const auto *accounts : {&view.users(), &view.computers()}) {
        for (const SecurityRecord *account : *accounts) {
            const QStringList targets = listOf(account->allowedToDelegateTo);
            // All three are needed: the flag alone, without a target to delegate to, is not
            // reported.
            if (!enabled(*account) ||
                (controlOf(*account) & Uac::TrustedToAuthForDelegation) == 0 || targets.isEmpty())
                continue;
            QStringList dcTargets;
            for (const QString &target : targets) {
                if (view.domainControllerHosts().contains(spnHost(target)))
                    dcTargets << target;
            }
            // Holds for towardDc with at least one domain controller among the targets, or for the
            // opposite of both, so an account lands in just one of the two checks. With targets
            // "cifs/fs1" and "ldap/dc1" it is reported toward the domain controller, naming only
            // "ldap/dc1"; the other check leaves it out.
            if (towardDc != dcTargets.isEmpty())
                found.push_back(
                    {account->account.text(), (towardDc ? dcTargets : targets).join(u", ")});
        }
    }
    return found;
}

// Splits the accounts that carry the attribute by whether they are domain controllers. Unlike the
// other checks in this file, it does not ask whether the account is enabled, and it reports that
// the attribute is set, not whom it names.
std::vector<FoundObject> resourceDelegation(const SecurityView &view, bool onDc) {
    std::vector<FoundObject> found;
    for (const auto *accounts : {&view.users(), &view.computers()}) {
        for (const SecurityRecord *account : *accounts) {
            if (isTrue(account->allowedToActOnBehalf) && isDomainController(*account) == onDc)
                found.push_back({account->account.text(),
                                 QStringLiteral("msDS-AllowedToActOnBehalfOfOtherIdentity set")});
        }
    }
    return found;
}

} // namespace

void delegationChecks(CheckRun &run) {
    const SecurityView &view = run.view();
    run.check(QLatin1StringView("unconstrained-delegation"),
              {SecurityData::Accounts, SecurityData::Computers}, [&] {
                  std::vector<FoundObject> found;
                  for (const auto *accounts : {&view.users(), &view.computers()}) {
                      for (const SecurityRecord *account : *accounts) {
                          // Domain controllers are left out because they are trusted for
                          // delegation by default; listing them would bury the accounts somebody
                          // configured.
                          if (enabled(*account) && !isDomainController(*account) &&
                              (controlOf(*account) & Uac::TrustedForDelegation) != 0)
                              found.push_back({account->account.text(),
                                               account->kind.text() == SecurityKind::Computer
                                                   ? QStringLiteral("computer")
                                                   : QStringLiteral("user")});
                      }
                  }
                  return found;
              });
    run.check(QLatin1StringView("protocol-transition-to-dc"),
              {SecurityData::Accounts, SecurityData::Computers},
              [&] { return protocolTransition(view, true); });
    run.check(QLatin1StringView("protocol-transition"),
              {SecurityData::Accounts, SecurityData::Computers},
              [&] { return protocolTransition(view, false); });
    // Domain controllers are computer accounts, so this check does not name the Accounts set,
    // although the shared helper walks the users as well.
    run.check(QLatin1StringView("rbcd-on-dc"),
              {SecurityData::Computers, SecurityData::ResourceDelegation},
              [&] { return resourceDelegation(view, true); });
    run.check(QLatin1StringView("resource-based-delegation"),
              {SecurityData::Accounts, SecurityData::Computers, SecurityData::ResourceDelegation},
              [&] { return resourceDelegation(view, false); });
}

} // namespace quorvel::security
