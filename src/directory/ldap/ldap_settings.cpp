// The LDAP settings of the environment, shared by the desktop window and quorvel-report: the
// one place that reads the QUORVEL_LDAP_* variables.
#include "directory/ldap/ldap_settings.h"

#include "common/error.h"

#include <QProcessEnvironment>

namespace quorvel {

namespace {

// A day is far beyond any wait a person would accept and keeps the seconds within a timeval.
constexpr int kLongestTimeoutSeconds = 86400;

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

LdapSettings ldapSettingsOfEnvironment() {
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    LdapSettings settings;
    settings.uri = environment.value(QStringLiteral("QUORVEL_LDAP_URI")).trimmed();
    settings.user = environment.value(QStringLiteral("QUORVEL_LDAP_USER"));
    settings.password = environment.value(QStringLiteral("QUORVEL_LDAP_PASSWORD"));
    settings.caFile = environment.value(QStringLiteral("QUORVEL_LDAP_CA_FILE"));
    settings.timeoutSeconds =
        timeoutFrom(environment.value(QStringLiteral("QUORVEL_LDAP_TIMEOUT")));
    return settings;
}

std::optional<LdapSettings> ldapSettingsFromEnvironment() {
    // Without a server the other variables do not matter, not even a mistyped time-out.
    if (qEnvironmentVariable("QUORVEL_LDAP_URI").trimmed().isEmpty())
        return std::nullopt;
    return ldapSettingsOfEnvironment();
}

} // namespace quorvel
