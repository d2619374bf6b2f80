// The security checks, each declared here once: its identifier (what an exceptions file names),
// title, category, severity, points, why it matters and how to fix it. The families of checks
// (one file each) find the objects; the report, the CSV rows and the JSON only show them.
#pragma once

#include <QLatin1StringView>

#include <array>
#include <optional>

namespace quorvel::security {

// Declares the fixed table of checks and the scales it is measured on. Each entry pairs the texts
// a reader sees with a category, a severity and points; the assessment sorts findings by severity
// and adds the points up by category. The enumerators must stay in ascending order, because
// hasFindingAtOrAbove compares them with >= and the sort of the findings with >: a threshold of
// Medium takes in Medium, High and Critical because their values are 1, 2 and 3. The table is
// constant, so lookups need no setup and share no changing state.
enum class Severity { Low, Medium, High, Critical };

// The numeric values are not used as indexes: categoryIndex searches kCategories instead, so the
// position there decides which score slot a category gets. A new enumerator therefore needs an
// entry in kCategories as well as a case in categoryName, whose final return would otherwise label
// it "Domain policy".
enum class Category { Kerberos, Delegation, Accounts, Computers, DomainPolicy };
// The array's length is deduced from this list and also sets the length of categoryScores, so
// adding a category adds a score slot and raises the ceiling of the total by 100. The order is the
// order of the slots: Kerberos is 0, Delegation 1, Accounts 2, Computers 3 and Domain policy 4.
// Reordering the list moves the scores for anyone who reads them by position, and a duplicate
// would leave a slot that stays 0, because the search stops at the first match.
inline constexpr std::array kCategories{Category::Kerberos, Category::Delegation,
                                        Category::Accounts, Category::Computers,
                                        Category::DomainPolicy};

// Entries are filled by position, so the member order is part of the table's format. Four members
// share one type, and swapping two of them, such as why and fix, would still compile and only show
// in the output. The texts are views on string literals, which live as long as the program, so a
// definition can be copied into findings, accepted objects and outcomes without copying text and
// without a view outliving its characters. A view built on a temporary string would break that.
struct CheckDefinition {
    // The key that ties a check to its exceptions. It is compared whole and with case: an
    // exception for "kerberoast" covers neither "kerberoast-no-aes" nor "kerberoast-privileged",
    // and "Kerberoast" matches nothing. It must be unique in the table, since checkNamed returns
    // the first match and a second entry of the same name could not be reached. Changing an
    // identifier detaches the exceptions already written for it, and their objects count as
    // findings again.
    QLatin1StringView id;
    // Text for the reader; neither the lookups nor the matching of exceptions use it, so it can be
    // reworded freely. Where a title states a limit, as in "older than 180 days", the number is
    // plain text that nothing here derives from a value, so it has to be changed by hand together
    // with the limit the check applies.
    QLatin1StringView title;
    // Selects the score slot the points go to, and with it the cap they share. The seven Kerberos
    // checks add up to 125 points, so finding them all still counts as 100, while the two
    // Computers checks reach 30 at most. Moving a check to another category can therefore change
    // the total even when its points stay the same.
    Category category;
    // Decides the place among the findings and whether the check meets a threshold passed to
    // hasFindingAtOrAbove. It does not enter the score, which is counted from points alone, so
    // changing the severity reorders the findings and leaves the total as it was.
    Severity severity;
    // Added once for a check with at least one object not excepted, however many objects it found:
    // "no-laps" adds 10 for one computer and 10 for a thousand. The value is set by hand and not
    // derived from the severity; High checks carry 15 or 20. It must not be negative, because the
    // cap is applied after each addition and the result would then depend on the order of the
    // findings.
    int points;
    // Latin-1 text, like the other views here: each byte is taken as one character. A character
    // outside ASCII, such as a typographic quote in a UTF-8 source file, would come out as several
    // wrong ones, so the texts keep to plain ASCII.
    QLatin1StringView why;
    // One text for the whole check, not for each object, so it has to hold for every object the
    // check can find. Quotation marks inside it are escaped, as in the names of account options.
    QLatin1StringView fix;
};

// clang-format off
inline constexpr std::array kChecks{
    // Kerberos
    CheckDefinition{QLatin1StringView("kerberoast-privileged"), QLatin1StringView("Privileged user accounts with a service principal name"),
              Category::Kerberos, Severity::Critical, 30,
              QLatin1StringView("Any domain user can request a service ticket for these accounts and guess their password offline; cracking one gives control of the domain."),
              QLatin1StringView("Remove the SPN from the privileged account and run the service under a group managed service account.")},
    CheckDefinition{QLatin1StringView("kerberoast-no-aes"), QLatin1StringView("User accounts with a service principal name and no AES"),
              Category::Kerberos, Severity::High, 20,
              QLatin1StringView("Service tickets for these accounts are encrypted with RC4, which any domain user can request and crack offline quickly."),
              QLatin1StringView("Use a group managed service account, or enable AES (msDS-SupportedEncryptionTypes) and set a long random password.")},
    CheckDefinition{QLatin1StringView("kerberoast"), QLatin1StringView("User accounts with a service principal name"),
              Category::Kerberos, Severity::Medium, 10,
              QLatin1StringView("Any domain user can request a service ticket for these accounts and guess their password offline."),
              QLatin1StringView("Prefer group managed service accounts; otherwise give the account a long random password.")},
    CheckDefinition{QLatin1StringView("asrep-roast"), QLatin1StringView("Accounts that do not require Kerberos pre-authentication"),
              Category::Kerberos, Severity::High, 20,
              QLatin1StringView("Anyone on the network can ask for a reply encrypted with these accounts' password and crack it offline."),
              QLatin1StringView("Clear \"Do not require Kerberos preauthentication\" on the account.")},
    CheckDefinition{QLatin1StringView("krbtgt-password-old"), QLatin1StringView("The krbtgt password is older than 180 days"),
              Category::Kerberos, Severity::High, 20,
              QLatin1StringView("A stolen krbtgt key forges tickets for any account (golden tickets) until the password is changed twice."),
              QLatin1StringView("Reset the krbtgt password twice, waiting for replication between the two resets.")},
    CheckDefinition{QLatin1StringView("des-only"), QLatin1StringView("Accounts limited to DES for Kerberos"),
              Category::Kerberos, Severity::High, 15,
              QLatin1StringView("DES keys are broken in hours; current Windows versions refuse DES, so the account either fails or keeps a weak key."),
              QLatin1StringView("Clear \"Use only Kerberos DES encryption types\" and allow AES in msDS-SupportedEncryptionTypes, then reset the password.")},
    CheckDefinition{QLatin1StringView("rc4-only"), QLatin1StringView("Accounts limited to RC4 for Kerberos"),
              Category::Kerberos, Severity::Medium, 10,
              QLatin1StringView("RC4 tickets are derived from the NT hash and are much faster to crack than AES tickets."),
              QLatin1StringView("Allow AES128 and AES256 in msDS-SupportedEncryptionTypes and reset the password.")},
    // Delegation
    CheckDefinition{QLatin1StringView("unconstrained-delegation"), QLatin1StringView("Unconstrained delegation outside the domain controllers"),
              Category::Delegation, Severity::Critical, 30,
              QLatin1StringView("Whoever controls these accounts receives the ticket-granting tickets of everyone who connects to them, domain admins included."),
              QLatin1StringView("Replace unconstrained delegation with constrained or resource-based delegation to the services needed.")},
    CheckDefinition{QLatin1StringView("protocol-transition-to-dc"), QLatin1StringView("Constrained delegation with protocol transition to a domain controller"),
              Category::Delegation, Severity::Critical, 30,
              QLatin1StringView("These accounts can obtain a ticket as any user, an administrator included, to a service of a domain controller."),
              QLatin1StringView("Remove the domain controller's services from msDS-AllowedToDelegateTo, or the protocol transition (\"use any authentication protocol\").")},
    CheckDefinition{QLatin1StringView("protocol-transition"), QLatin1StringView("Constrained delegation with protocol transition"),
              Category::Delegation, Severity::High, 20,
              QLatin1StringView("These accounts can obtain a ticket as any user to the services listed, without that user ever signing in."),
              QLatin1StringView("Use Kerberos-only constrained delegation where possible and mark privileged accounts \"sensitive and cannot be delegated\".")},
    CheckDefinition{QLatin1StringView("rbcd-on-dc"), QLatin1StringView("Resource-based delegation to a domain controller"),
              Category::Delegation, Severity::Critical, 30,
              QLatin1StringView("The principals named on a domain controller may impersonate any user to it, which gives control of the domain."),
              QLatin1StringView("Clear msDS-AllowedToActOnBehalfOfOtherIdentity on the domain controller.")},
    CheckDefinition{QLatin1StringView("resource-based-delegation"), QLatin1StringView("Resource-based delegation"),
              Category::Delegation, Severity::Medium, 10,
              QLatin1StringView("The principals named on these objects may impersonate any user to them; often left behind by an attack or a test."),
              QLatin1StringView("Check who is named in msDS-AllowedToActOnBehalfOfOtherIdentity and clear it where it is not needed.")},
    // Accounts
    CheckDefinition{QLatin1StringView("privileged-password-never-expires"), QLatin1StringView("Privileged accounts whose password never expires"),
              Category::Accounts, Severity::High, 15,
              QLatin1StringView("A privileged password that is never changed stays valid for as long as it is known to anyone who ever saw it."),
              QLatin1StringView("Clear \"Password never expires\", or move the account to a managed password (gMSA, LAPS for the built-in administrator).")},
    CheckDefinition{QLatin1StringView("privileged-stale"), QLatin1StringView("Privileged accounts not used for a long time"),
              Category::Accounts, Severity::Medium, 10,
              QLatin1StringView("An unused account with high rights is a target nobody watches: its misuse goes unnoticed."),
              QLatin1StringView("Disable the account, or remove it from the privileged groups.")},
    CheckDefinition{QLatin1StringView("privileged-password-old"), QLatin1StringView("Privileged accounts whose password is older than a year"),
              Category::Accounts, Severity::Medium, 10,
              QLatin1StringView("Old privileged passwords have had time to leak, be reused or be cracked from an old copy of the directory."),
              QLatin1StringView("Change the password, or disable the account if it is no longer used.")},
    CheckDefinition{QLatin1StringView("privileged-not-protected"), QLatin1StringView("Privileged accounts outside Protected Users"),
              Category::Accounts, Severity::Low, 5,
              QLatin1StringView("Outside Protected Users these accounts may use NTLM, DES or RC4 and be delegated, and their credentials are cached on the hosts they use."),
              QLatin1StringView("Add the administrators' accounts (not service accounts) to the Protected Users group.")},
    CheckDefinition{QLatin1StringView("admincount-orphan"), QLatin1StringView("Accounts marked as protected that are in no protected group"),
              Category::Accounts, Severity::Low, 5,
              QLatin1StringView("adminCount=1 stays after an account leaves the privileged groups; its permissions stay frozen and it may keep rights nobody expects."),
              QLatin1StringView("Clear adminCount and re-enable inheritance on the account's permissions.")},
    CheckDefinition{QLatin1StringView("reversible-encryption"), QLatin1StringView("Accounts storing their password with reversible encryption"),
              Category::Accounts, Severity::High, 20,
              QLatin1StringView("The password of these accounts can be read back in clear text by anyone who can copy the directory."),
              QLatin1StringView("Clear \"Store password using reversible encryption\" and change the password.")},
    CheckDefinition{QLatin1StringView("password-not-required"), QLatin1StringView("Accounts the password policy does not apply to"),
              Category::Accounts, Severity::Medium, 10,
              QLatin1StringView("The domain's password policy does not apply to these accounts (PASSWD_NOTREQD): their password may be shorter than the policy allows, or empty."),
              QLatin1StringView("Clear the flag (userAccountControl 0x20) and set a password that meets the policy.")},
    CheckDefinition{QLatin1StringView("sid-history"), QLatin1StringView("Accounts with SID history"),
              Category::Accounts, Severity::High, 20,
              QLatin1StringView("A SID in sIDHistory grants that SID's rights; left over from a migration, or planted to hide a privilege."),
              QLatin1StringView("Remove sIDHistory once the migration is complete.")},
    CheckDefinition{QLatin1StringView("guest-enabled"), QLatin1StringView("The built-in Guest account is enabled"),
              Category::Accounts, Severity::Medium, 10,
              QLatin1StringView("Guest lets anyone sign in without a password of their own."),
              QLatin1StringView("Disable the Guest account.")},
    // Computers
    CheckDefinition{QLatin1StringView("no-laps"), QLatin1StringView("Enabled computers without LAPS"),
              Category::Computers, Severity::Medium, 10,
              QLatin1StringView("Without LAPS the local administrator password is usually the same on many computers: one stolen hash opens them all."),
              QLatin1StringView("Deploy Windows LAPS (or legacy LAPS) to these computers.")},
    CheckDefinition{QLatin1StringView("unsupported-os"), QLatin1StringView("Enabled computers on an operating system past its end of support"),
              Category::Computers, Severity::High, 20,
              QLatin1StringView("These systems no longer receive security updates."),
              QLatin1StringView("Upgrade or retire them, or isolate them from the rest of the network.")},
    // Domain policy
    CheckDefinition{QLatin1StringView("machine-account-quota"), QLatin1StringView("Any user can join computers to the domain"),
              Category::DomainPolicy, Severity::Medium, 10,
              QLatin1StringView("ms-DS-MachineAccountQuota above 0 lets every user create computer accounts, a first step of several delegation attacks."),
              QLatin1StringView("Set ms-DS-MachineAccountQuota to 0 and delegate joining to the people who need it.")},
    CheckDefinition{QLatin1StringView("weak-password-policy"), QLatin1StringView("Weak domain password policy"),
              Category::DomainPolicy, Severity::Medium, 10,
              QLatin1StringView("Short passwords or a short history make guessing and reuse easy."),
              QLatin1StringView("Require at least 8 characters (14 where possible) and remember at least 10 passwords, in the Default Domain Policy.")},
    CheckDefinition{QLatin1StringView("weak-lockout-policy"), QLatin1StringView("Weak account lockout policy"),
              Category::DomainPolicy, Severity::Medium, 10,
              QLatin1StringView("Without a lockout threshold (or with a high one) passwords can be guessed online without limit."),
              QLatin1StringView("Set the account lockout threshold to 10 or fewer attempts in the Default Domain Policy.")},
    CheckDefinition{QLatin1StringView("replication-rights"), QLatin1StringView("Non-default holders of the replication rights"),
              Category::DomainPolicy, Severity::Critical, 30,
              QLatin1StringView("Holders of \"Replicating Directory Changes All\" can read every password hash of the domain (DCSync)."),
              QLatin1StringView("Remove the right from the domain head for every principal that is not a domain controller or the Administrators group.")},
    CheckDefinition{QLatin1StringView("trust-without-sid-filtering"), QLatin1StringView("Trusts without SID filtering"),
              Category::DomainPolicy, Severity::High, 20,
              QLatin1StringView("Without SID filtering an administrator of the trusted domain can claim any SID of this domain, Domain Admins included."),
              QLatin1StringView("Enable SID filtering (quarantine) on the trust: netdom trust /quarantine:yes, or disable SID history on a forest trust.")},
    CheckDefinition{QLatin1StringView("pre-windows-2000-access"), QLatin1StringView("Pre-Windows 2000 Compatible Access holds everyone"),
              Category::DomainPolicy, Severity::Medium, 10,
              QLatin1StringView("With Everyone, Anonymous or Authenticated Users in this group, anyone (or any account) can read nearly every user and group."),
              QLatin1StringView("Remove Everyone, Anonymous Logon and Authenticated Users from Pre-Windows 2000 Compatible Access.")},
};
// clang-format on

// The check named `id`, nothing for an unknown identifier.
[[nodiscard]] std::optional<CheckDefinition> checkNamed(QLatin1StringView id);
// Takes an identifier held as a QString, such as one read from text at run time, which does not
// convert to a Latin-1 view by itself. The comparison is exact, so surrounding spaces or another
// case give no match. The result is a copy of the entry, which the caller may keep or change
// without touching the table.
[[nodiscard]] std::optional<CheckDefinition> checkNamed(const QString &id);

// "critical", "high", "medium", "low"; and back, nothing for another word.
[[nodiscard]] QLatin1StringView severityName(Severity severity);
// Accepts the word in any case, so "HIGH" and "high" both give Severity::High. Nothing is trimmed
// or abbreviated: " high", "crit" and an empty string give nothing, and the caller has to decide
// what that means instead of receiving a default severity.
[[nodiscard]] std::optional<Severity> severityNamed(const QString &name);
// "Kerberos", "Delegation", "Accounts", "Computers", "Domain policy".
[[nodiscard]] QLatin1StringView categoryName(Category category);

} // namespace quorvel::security
