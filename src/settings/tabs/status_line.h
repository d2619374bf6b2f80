// A one-line status the user cannot edit (the outcome of a page's commands): its text centred,
// the whole text also in its tool tip (a long reason does not fit the line), scrollable with the
// cursor keys after a click.
#pragma once

#include <QLineEdit>

namespace quorvel {

class StatusLine : public QLineEdit {
    Q_OBJECT

public:
    enum class Frame { Flat, Framed };

    // A flat line reads as a line of text on the page; a framed one as a field.
    StatusLine(QWidget *page, const QString &objectName, Frame frame = Frame::Flat);

    // Shows `text` from its start; the empty text clears the line. The tool tip is the text,
    // followed by `note` on a line of its own when there is one.
    void showStatus(const QString &text, const QString &note = {});

Q_SIGNALS:
    void doubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
};

} // namespace quorvel
