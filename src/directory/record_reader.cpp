// The JSON reader of the record sets.
#include "directory/record_reader.h"

#include "common/error.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <algorithm>
#include <array>
#include <cmath>

namespace quorvel {

namespace {

// Parses one JSON text of any kind (array, object, text, number ...); throws Error naming
// `what` when the text is empty or not JSON.
QJsonValue parseJsonText(const QString &text, QLatin1StringView what) {
    const auto firstToken =
        std::find_if(text.cbegin(), text.cend(), [](QChar c) { return !c.isSpace(); });
    if (firstToken == text.cend())
        throw Error(QStringLiteral("The %1 is empty: the collection printed nothing.").arg(what));
    // The reader takes arrays and objects; any other value is read wrapped in an array.
    const bool container = *firstToken == u'[' || *firstToken == u'{';
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(
        container ? text.toUtf8() : QByteArray("[") + text.toUtf8() + ']', &error);
    if (error.error != QJsonParseError::NoError)
        throw Error(
            QStringLiteral("The %1 is not valid JSON (%2).").arg(what, error.errorString()));
    if (container)
        return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
    if (document.array().size() != 1)
        throw Error(QStringLiteral("The %1 is not valid JSON (more than one value).").arg(what));
    return document.array().first();
}

// The text form of a value or of a reference into a document, which spares a copy per field.
template <typename Value> QString textFormOf(const Value &value) {
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QJsonValue::Double: {
        const double number = value.toDouble();
        // Whole numbers print as integers (-1, not -1.0); others in their shortest exact form.
        if (std::trunc(number) == number && std::fabs(number) < 1e18)
            return QString::number(static_cast<qint64>(number));
        return QString::number(number, 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("None");
}

RecordValue::Kind kindOf(QJsonValue::Type type) {
    switch (type) {
    case QJsonValue::Null:
        return RecordValue::Kind::Null;
    case QJsonValue::Bool:
        return RecordValue::Kind::Boolean;
    case QJsonValue::Double:
        return RecordValue::Kind::Number;
    case QJsonValue::String:
        return RecordValue::Kind::Text;
    case QJsonValue::Array:
    case QJsonValue::Object:
        return RecordValue::Kind::Composite;
    case QJsonValue::Undefined:
        break;
    }
    return RecordValue::Kind::Missing;
}

// The last few distinct values of one field. Records repeat them (the collection time, the
// group's name, a few weeks of logon hours, the operating systems): each is then kept once.
class RecentValues {
public:
    void share(RecordValue &value) {
        for (const RecordValue &recent : m_values) {
            if (recent == value) {
                value = recent;
                return;
            }
        }
        m_values[m_next] = value;
        m_next = (m_next + 1) % m_values.size();
    }

private:
    std::array<RecordValue, 8> m_values;
    std::size_t m_next = 0;
};

template <typename Record> std::vector<Record> readRecords(const QJsonArray &array) {
    constexpr QLatin1StringView setName = RecordForm<Record>::setName;
    constexpr auto &fields = RecordForm<Record>::fields;
    std::array<RecentValues, fields.size()> recent;
    std::vector<Record> records;
    records.reserve(static_cast<std::size_t>(array.size()));
    for (auto element = array.constBegin(); element != array.constEnd(); ++element) {
        if (!(*element).isObject())
            throw Error(
                QStringLiteral("The %1 holds an element that is not a record.").arg(setName));
        const QJsonObject object = (*element).toObject();
        Record &record = records.emplace_back();
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const auto found = object.constFind(fields[i].key);
            if (found == object.constEnd())
                continue;
            const QJsonValueConstRef value = *found;
            RecordValue &read = record.*fields[i].value;
            read = RecordValue::ofKind(kindOf(value.type()), textFormOf(value));
            recent[i].share(read);
        }
    }
    return records;
}

template <typename Record> std::vector<Record> readSet(const QString &text) {
    constexpr QLatin1StringView setName = RecordForm<Record>::setName;
    const QJsonValue value = parseJsonText(text, setName);
    if (!value.isArray())
        throw Error(QStringLiteral("The %1 is not a JSON array of records.").arg(setName));
    return readRecords<Record>(value.toArray());
}

} // namespace

QString textForm(const QJsonValue &value) {
    return textFormOf(value);
}

std::vector<UserRecord> readUsers(const QString &text) {
    const QJsonValue value = parseJsonText(text, RecordForm<UserRecord>::setName);
    if (value.isObject())
        throw Error(QStringLiteral(
            "El JSON debe ser una lista de diccionarios para ordenar por una clave específica."));
    if (!value.isArray())
        throw Error(QStringLiteral("Formato de JSON no soportado."));
    return readRecords<UserRecord>(value.toArray());
}

std::vector<GroupMemberRecord> readGroupMembers(const QString &text) {
    return readSet<GroupMemberRecord>(text);
}

std::vector<ComputerRecord> readComputers(const QString &text) {
    return readSet<ComputerRecord>(text);
}

RecordSets readRecordSets(const QString &users, const QString &groups, const QString &computers) {
    RecordSets sets;
    sets.users = readUsers(users);
    sets.groups = readGroupMembers(groups);
    sets.computers = readComputers(computers);
    return sets;
}

} // namespace quorvel
