// A one-line status the user cannot edit: its text centred, the whole text also in its tooltip
// (a long reason does not fit the line), scrollable with the cursor keys after a click.
#pragma once

#include <QLineEdit>

namespace quorvel {

class StatusLine : public QLineEdit {
    Q_OBJECT

public:
    // `framed` false draws it flat, as a line of text on the page.
    explicit StatusLine(QWidget *parent, bool framed = true);

    // Replaces the text, shown from its start; the tooltip is the text, followed by `note` on
    // a line of its own when there is one.
    void showText(const QString &text, const QString &note = {});

Q_SIGNALS:
    void doubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
};

} // namespace quorvel
