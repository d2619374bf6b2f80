// Reading record sets and ordering records by a text key, case-folded first.
#pragma once

#include <QJsonArray>
#include <QJsonValue>
#include <QString>

namespace quorvel {

// Parses one JSON text of any kind (array, object, text, number ...); throws Error naming
// `what` when the text is empty or not JSON.
[[nodiscard]] QJsonValue parseJsonText(const QString &text, const QString &what);

// The records of a set text that must be a JSON array of objects; throws Error otherwise.
[[nodiscard]] QJsonArray parseRecordArray(const QString &text, const QString &what);

// A new sequence of the array's records in ascending order of their `sort_key` texts, compared
// after Unicode full case folding, ties broken by code points, equal texts in input order.
// A single object fails with the Spanish message the report has always used for it, as does any
// other value; a record without a text under the key fails too.
[[nodiscard]] QJsonArray sort_json_by_key(const QJsonValue &json_data, const QString &sort_key);

} // namespace quorvel
