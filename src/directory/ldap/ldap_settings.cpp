// The LDAP settings of the environment, shared by the desktop window and quorvel-report: the
// one place that reads the QUORVEL_LDAP_* variables.
#include "directory/ldap/ldap_settings.h"

#include "common/environment_secret.h"
#include "common/error.h"

#include <QProcessEnvironment>

namespace quorvel {

namespace {

// A day is far beyond any wait a person would accept and keeps the seconds within a timeval.
constexpr int kLongestTimeoutSeconds = 86400;

// Blank text counts as not set and gives the default of 30 seconds. Surrounding spaces are
// ignored, so " 45 " gives 45, whereas "0", "1.5" and "86401" all throw.
int timeoutFrom(const QString &text) {
    if (text.trimmed().isEmpty())
        return LdapSettings::DefaultTimeoutSeconds;
    bool ok = false;
    const int seconds = text.trimmed().toInt(&ok);
    if (!ok || seconds < 1 || seconds > kLongestTimeoutSeconds)
        throw Error(QStringLiteral("QUORVEL_LDAP_TIMEOUT is \"%1\"; give the longest wait for "
                                   "the LDAP server as whole seconds from 1 to %2")
                        .arg(text)
                        .arg(kLongestTimeoutSeconds));
    return seconds;
}

} // namespace

// The scheme is compared without regard to case, but the text is not trimmed here: a leading space
// fails the first test.
std::optional<QString> ldapUriProblem(const QString &uri) {
    const bool ldaps = uri.startsWith(QLatin1String("ldaps://"), Qt::CaseInsensitive);
    const bool startTls = uri.startsWith(QLatin1String("ldap://"), Qt::CaseInsensitive);
    if (!ldaps && !startTls)
        return QStringLiteral("LDAP server \"%1\": the address must begin with ldaps:// or "
                              "ldap:// (which is then secured with StartTLS)")
            .arg(uri);
    // OpenLDAP accepts a list of URIs separated by spaces; here exactly one is wanted.
    if (uri.contains(u' '))
        return QStringLiteral("LDAP server \"%1\": give one server address").arg(uri);
    const QString rest = uri.mid(uri.indexOf(QLatin1String("://")) + 3);
    if (rest.isEmpty() || rest.startsWith(u':') || rest.startsWith(u'/'))
        return QStringLiteral("LDAP server \"%1\": the address names no host").arg(uri);
    return std::nullopt;
}

LdapSettings ldapSettingsOfEnvironment() {
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    LdapSettings settings;
    settings.uri = environment.value(QStringLiteral("QUORVEL_LDAP_URI")).trimmed();
    settings.user = environment.value(QStringLiteral("QUORVEL_LDAP_USER"));
    // No secret becomes an empty password, which environmentOver() treats as not set.
    settings.password = readEnvironmentSecret(kLdapPasswordSecret).value_or(QString());
    settings.caFile = environment.value(QStringLiteral("QUORVEL_LDAP_CA_FILE"));
    settings.timeoutSeconds =
        timeoutFrom(environment.value(QStringLiteral("QUORVEL_LDAP_TIMEOUT")));
    return settings;
}

// An empty value in the environment never clears a configured one. everyDomainController has no
// variable and keeps its configured value.
LdapSettings environmentOver(LdapSettings configured) {
    const LdapSettings environment = ldapSettingsOfEnvironment();
    if (!environment.uri.isEmpty())
        configured.uri = environment.uri;
    if (!environment.user.isEmpty())
        configured.user = environment.user;
    if (!environment.password.isEmpty())
        configured.password = environment.password;
    if (!environment.caFile.isEmpty())
        configured.caFile = environment.caFile;
    // The variable itself is tested, because environment.timeoutSeconds is 30 even when nothing is
    // set. Without this test a configured 10 would be replaced by that default.
    if (!qEnvironmentVariable("QUORVEL_LDAP_TIMEOUT").trimmed().isEmpty())
        configured.timeoutSeconds = environment.timeoutSeconds;
    return configured;
}

// The URI is checked before anything else is read, as ldapSettingsOfEnvironment() throws on a bad
// time-out.
std::optional<LdapSettings> ldapSettingsFromEnvironment() {
    // Without a server the other variables do not matter, not even a mistyped time-out.
    if (qEnvironmentVariable("QUORVEL_LDAP_URI").trimmed().isEmpty())
        return std::nullopt;
    return ldapSettingsOfEnvironment();
}

} // namespace quorvel
