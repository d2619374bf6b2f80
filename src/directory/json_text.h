// Writing record sets as the collection scripts print them: compact JSON whose object keys come
// in a chosen order (QJsonObject would sort them).
#pragma once

#include <QString>
#include <QStringList>

#include <initializer_list>
#include <optional>
#include <utility>

namespace quorvel::json_text {

[[nodiscard]] QString nullToken();
// A JSON string token, escaped by Qt's own writer.
[[nodiscard]] QString str(const QString &text);
[[nodiscard]] QString str(const char *latin1);
[[nodiscard]] QString strOrNull(const std::optional<QString> &text);
[[nodiscard]] QString boolean(bool value);
// One object with the keys in the order given; the values are JSON tokens.
[[nodiscard]] QString object(std::initializer_list<std::pair<const char *, QString>> fields);
// One array of JSON tokens.
[[nodiscard]] QString array(const QStringList &tokens);

} // namespace quorvel::json_text
