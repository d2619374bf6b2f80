// Keeping the program's secrets out of the children it starts: a PowerShell, its modules and
// whatever they start could otherwise read the passwords of the mail and LDAP accounts and the
// settings passphrase from their environment.
#include "job/child_environment.h"

namespace quorvel {

bool isSecretVariable(const QString &name) {
    if (!name.startsWith(QLatin1StringView("QUORVEL_"), Qt::CaseInsensitive))
        return false;
    return name.contains(QLatin1StringView("PASSWORD"), Qt::CaseInsensitive) ||
           name.contains(QLatin1StringView("PASSPHRASE"), Qt::CaseInsensitive);
}

QProcessEnvironment childEnvironment(const QMap<QString, QString> &values) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QStringList names = environment.keys();
    for (const QString &name : names) {
        if (isSecretVariable(name))
            environment.remove(name);
    }
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        environment.insert(it.key(), it.value());
    return environment;
}

} // namespace quorvel
