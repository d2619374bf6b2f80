// Text forms of record values: the report compares and prints every value as text.
#pragma once

#include <QJsonValue>
#include <QString>

namespace quorvel {

// true "True", false "False", null (or a missing key) "None", numbers in decimal, texts as they are.
[[nodiscard]] QString textForm(const QJsonValue &value);

} // namespace quorvel
