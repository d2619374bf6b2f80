// The one writer of record sets: compact JSON as the collection scripts print it, each object's
// keys in its form's order (QJsonObject would sort them), strings escaped as Qt's own writer
// escapes them. The sample data set, the LDAP collector, --save-data and the benchmark's
// synthetic domains all write through it.
#pragma once

#include "directory/record_sets.h"

#include <QAnyStringView>
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <type_traits>
#include <vector>

namespace quorvel::json_text {

// Appends `text` as a JSON string token.
void appendString(QString &out, QStringView text);
// The same token in UTF-8: the bytes toUtf8() makes of the one above.
void appendString(QByteArray &out, QAnyStringView text);
[[nodiscard]] QString str(QStringView text);

// Appends the value as a JSON token: null, true, false, its digits, a string, or the array or
// object it was. Into UTF-8 the value's text is read where it is kept, not made.
void appendValue(QString &out, const RecordValue &value);
void appendValue(QByteArray &out, const RecordValue &value);

inline void appendAscii(QString &out, QLatin1StringView ascii) {
    out += ascii;
}
inline void appendAscii(QByteArray &out, QLatin1StringView ascii) {
    out.append(ascii.data(), ascii.size());
}

// Appends one record as a compact object with the keys in its form's order; a missing value
// leaves its key out, as it was read. `Out` is a QString, or a QByteArray for UTF-8.
template <typename Record, typename Out> void appendRecord(Out &out, const Record &record) {
    appendAscii(out, QLatin1StringView("{"));
    bool first = true;
    for (const RecordField<Record> &field : RecordForm<Record>::fields) {
        const RecordValue &value = record.*field.value;
        if (value.isMissing())
            continue;
        appendAscii(out, first ? QLatin1StringView("\"") : QLatin1StringView(",\""));
        first = false;
        // Keys are plain ASCII names: nothing to escape.
        appendAscii(out, field.key);
        appendAscii(out, QLatin1StringView("\":"));
        appendValue(out, value);
    }
    appendAscii(out, QLatin1StringView("}"));
}

template <typename Record> [[nodiscard]] QString recordText(const Record &record) {
    QString text;
    appendRecord(text, record);
    return text;
}

// Writes one set into `out` record by record, so that a large set is never held twice. `Out` is
// a QString, or a QByteArray for UTF-8.
template <typename Record, typename Out = QString> class SetWriter {
public:
    explicit SetWriter(Out &out)
        : m_out(out) {}

    void add(const Record &record) {
        appendAscii(m_out, m_empty ? QLatin1StringView("[") : QLatin1StringView(","));
        m_empty = false;
        appendRecord(m_out, record);
    }
    // Adds the records of a set text written by another SetWriter, as they stand.
    void addSet(QStringView setText) requires std::is_same_v<Out, QString> {
        if (setText.size() <= 2)
            return;
        m_out += m_empty ? u'[' : u',';
        m_empty = false;
        m_out += setText.mid(1, setText.size() - 2);
    }
    // Closes the array; a set without records is "[]".
    void finish() {
        appendAscii(m_out, m_empty ? QLatin1StringView("[]") : QLatin1StringView("]"));
    }

private:
    Out &m_out;
    bool m_empty = true;
};

// One set as one compact JSON array, also for one record or none.
template <typename Record> [[nodiscard]] QString setText(const std::vector<Record> &records) {
    QString text;
    SetWriter<Record> writer(text);
    for (const Record &record : records)
        writer.add(record);
    writer.finish();
    return text;
}

// Objects written one by one, joined into one array.
[[nodiscard]] QString array(const QStringList &objects);

} // namespace quorvel::json_text
