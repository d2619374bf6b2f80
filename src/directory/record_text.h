// Text forms of record values: the report compares and prints every value as text (true "True",
// false "False", null "None", numbers in decimal; see RecordValue), and names people one way.
#pragma once

#include <QString>

namespace quorvel {

// How the report names a person: given name, surname and the account in brackets,
// "Anna Berg (aberg)" or "None None (Administrator)".
[[nodiscard]] QString nameWithAccount(const QString &givenName, const QString &surname,
                                      const QString &account);

} // namespace quorvel
