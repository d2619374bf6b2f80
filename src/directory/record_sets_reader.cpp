// The set texts parsed once into records of RecordValues.
#include "directory/record_sets_reader.h"

#include "common/error.h"
#include "directory/record_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace quorvel {

namespace {

// A key the object lacks gives a default-constructed value, while a JSON null gives
// RecordValue::null(), so the two cases stay on separate paths.
RecordValue valueOf(const QJsonObject &object, QLatin1StringView key) {
    const auto found = object.constFind(key);
    if (found == object.constEnd())
        return {};
    const QJsonValue value = *found;
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return RecordValue::null();
    case QJsonValue::Bool:
        return RecordValue::boolean(value.toBool());
    case QJsonValue::Double:
        // textForm drops the fraction of a whole number: 512.0 is kept as "512", 0.5 as "0.5".
        return RecordValue::ofKind(RecordValue::Kind::Number, textForm(value));
    case QJsonValue::String:
        return RecordValue::text(value.toString());
    case QJsonValue::Array:
    case QJsonValue::Object:
        break;
    }
    // Nested values are flattened to compact JSON text, so [1, 2] is kept as "[1,2]".
    return RecordValue::ofKind(RecordValue::Kind::Composite, textForm(value));
}

template <typename Record> std::vector<Record> readSet(const QString &text) {
    const QString setName = QString(RecordForm<Record>::setName);
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    // An empty text also ends here, as it is not valid JSON.
    if (error.error != QJsonParseError::NoError || document.isNull())
        throw Error(QStringLiteral("The %1 is not JSON: %2").arg(setName, error.errorString()));
    QJsonArray objects;
    // A lone object counts as a set of one record, where readUsers in record_reader.cpp throws for
    // it; an empty array gives no records.
    if (document.isObject())
        objects.append(document.object());
    else
        objects = document.array();
    std::vector<Record> records;
    records.reserve(static_cast<std::size_t>(objects.size()));
    for (const QJsonValue &entry : objects) {
        if (!entry.isObject())
            throw Error(QStringLiteral("The %1 holds a value that is not a record.").arg(setName));
        const QJsonObject object = entry.toObject();
        Record record;
        // The form drives the lookup, so key order in the object has no effect and keys the form
        // does not list are dropped.
        for (const RecordField<Record> &field : RecordForm<Record>::fields)
            record.*field.value = valueOf(object, field.key);
        records.push_back(std::move(record));
    }
    return records;
}

} // namespace

RecordSets readRecordSets(const QString &users, const QString &groups, const QString &computers) {
    // Braced initialisers run left to right, so if several texts are bad, the error thrown is that
    // of the first, users before groups before computers.
    return {readSet<UserRecord>(users), readSet<GroupMemberRecord>(groups),
            readSet<ComputerRecord>(computers)};
}

} // namespace quorvel
