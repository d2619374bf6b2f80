// One field of a record: its text form, which is all the report compares and prints, and the kind
// of JSON value it came as, so that a writer gives it back as it was and a sort can refuse what is
// not a text.
#pragma once

#include <QString>

#include <optional>

namespace quorvel {

class RecordValue {
public:
    enum class Kind : unsigned char {
        Missing, // the record has no such key: a broken set, and a section that reads it fails
        Null,
        Boolean,
        Number,
        Text,
        Composite, // an array or an object; its text form is its compact JSON
    };

    // A missing value.
    RecordValue() = default;

    [[nodiscard]] static RecordValue null();
    [[nodiscard]] static RecordValue boolean(bool value);
    [[nodiscard]] static RecordValue number(qint64 value);
    [[nodiscard]] static RecordValue text(QString value);
    // A text, or null when there is none.
    [[nodiscard]] static RecordValue textOrNull(const std::optional<QString> &value);
    // A value as a reader found it: `form` is its text form, for a number its JSON digits, for a
    // composite value its compact JSON. Missing, null and boolean values take their own forms.
    [[nodiscard]] static RecordValue ofKind(Kind kind, QString form);

    // true "True", false "False", null and missing "None", numbers in decimal, texts as they are.
    [[nodiscard]] const QString &text() const { return m_text; }
    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] bool isMissing() const { return m_kind == Kind::Missing; }
    [[nodiscard]] bool isText() const { return m_kind == Kind::Text; }

    friend bool operator==(const RecordValue &, const RecordValue &) = default;

private:
    RecordValue(Kind kind, QString text)
        : m_text(std::move(text))
        , m_kind(kind) {}

    QString m_text = QStringLiteral("None");
    Kind m_kind = Kind::Missing;
};

} // namespace quorvel
