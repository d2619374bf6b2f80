// The port entry's check. QLineEdit offers a validator only the resulting text, so the change is
// recovered by comparing it with the last accepted text: what lies between the common prefix
// and the common suffix was deleted or inserted.
#include "settings/tabs/port_field.h"

#include "settings/only_numbers.h"

#include <QValidator>

namespace quorvel {

namespace {

class OnlyNumbersValidator : public QValidator {
public:
    explicit OnlyNumbersValidator(QLineEdit *field)
        : QValidator(field) {
        connect(field, &QLineEdit::textChanged, this,
                [this](const QString &text) { m_accepted = text; });
    }

    State validate(QString &input, int &pos) const override {
        const QString &before = m_accepted;
        if (input == before)
            return Acceptable;

        qsizetype prefix = 0;
        const qsizetype shorter = std::min(before.size(), input.size());
        while (prefix < shorter && before[prefix] == input[prefix])
            ++prefix;
        qsizetype suffix = 0;
        while (suffix < shorter - prefix &&
               before[before.size() - 1 - suffix] == input[input.size() - 1 - suffix])
            ++suffix;

        const QString deleted = before.mid(prefix, before.size() - prefix - suffix);
        const QString inserted = input.mid(prefix, input.size() - prefix - suffix);

        // A replaced selection is a deletion followed by an insertion, each checked on its own.
        if (!deleted.isEmpty() && !only_numbers(deleted))
            return Invalid;
        if (inserted.isEmpty() || only_numbers(inserted))
            return Acceptable;
        if (deleted.isEmpty())
            return Invalid;
        input = before.left(prefix) + before.mid(before.size() - suffix);
        pos = static_cast<int>(prefix);
        return Acceptable;
    }

private:
    QString m_accepted;
};

} // namespace

PortField::PortField(QWidget *parent)
    : QLineEdit(parent) {
    setAlignment(Qt::AlignCenter);
    setValidator(new OnlyNumbersValidator(this));
}

void PortField::writeText(const QString &text) {
    // The deletion of digits always passes; the insertion is refused whole when any character
    // of it is not a digit.
    clear();
    if (!text.isEmpty() && only_numbers(text))
        insert(text);
}

} // namespace quorvel
