// The validator of the single-line entries of the e-mail page.
#include "settings/tabs/single_line_field.h"

#include "settings/single_line.h"

#include <QLineEdit>
#include <QValidator>

#include <algorithm>

namespace quorvel {

namespace {

class SingleLineValidator : public QValidator {
public:
    using QValidator::QValidator;

    State validate(QString &input, int &position) const override {
        if (holdsLineBreak(input)) {
            input = joinedLines(input);
            position = std::min(position, static_cast<int>(input.size()));
        }
        return Acceptable;
    }
};

} // namespace

void keepOnOneLine(QLineEdit *field) {
    field->setValidator(new SingleLineValidator(field));
}

} // namespace quorvel
