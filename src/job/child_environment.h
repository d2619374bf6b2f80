// The environment a child process starts with: ours without the program's secrets, plus the
// values that child is given on purpose.
#pragma once

#include <QMap>
#include <QProcessEnvironment>
#include <QString>

namespace quorvel {

// Whether the variable `name` carries one of the program's secrets (or names a file that holds
// one): QUORVEL_SETTINGS_PASSPHRASE, QUORVEL_SMTP_PASSWORD, QUORVEL_LDAP_PASSWORD and every
// other QUORVEL_ variable whose name holds PASSWORD or PASSPHRASE (their _FILE forms included).
// Names are compared ignoring case, as Windows does.
[[nodiscard]] bool isSecretVariable(const QString &name);

// Our environment without any secret variable, then `values` set over it: a script still gets
// a secret handed to it by name, and nothing it was not handed.
[[nodiscard]] QProcessEnvironment childEnvironment(const QMap<QString, QString> &values = {});

} // namespace quorvel
