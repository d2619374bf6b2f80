// Text forms of record values: the report compares and prints every value as text.
#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace quorvel {

// true "True", false "False", null (or a missing key) "None", numbers in decimal, texts as they
// are.
[[nodiscard]] QString textForm(const QJsonValue &value);

// How the report names a person: given name, surname and the account in brackets,
// "Anna Berg (aberg)" or "None None (Administrator)".
[[nodiscard]] QString nameWithAccount(const QString &givenName, const QString &surname,
                                      const QString &account);

// The value of `field` in `record`; throws Error naming the set when the record lacks it.
[[nodiscard]] QJsonValue requireField(const QJsonObject &record, QStringView field,
                                      const QString &setName);

// The text form of a field the record must have.
[[nodiscard]] QString fieldText(const QJsonObject &record, QStringView field,
                                const QString &setName);

} // namespace quorvel
