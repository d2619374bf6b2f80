// The "Port" entry: every change of its text, typed, pasted, deleted, cut or loaded, is first
// offered to only_numbers and made only when that accepts it.
#pragma once

#include <QLineEdit>

namespace quorvel {

class PortField : public QLineEdit {
    Q_OBJECT

public:
    explicit PortField(QWidget *parent = nullptr);

    // The field-writing steps of loading: delete the whole text, then insert `text`; each of
    // the two changes is checked on its own, so a refused insertion leaves the field empty.
    void writeText(const QString &text);
};

} // namespace quorvel
