// The status lines of the "Report Creation", "Report Settings" and "Email Configurations" pages.
#include "settings/tabs/status_line.h"

#include <QMouseEvent>
#include <QPalette>

namespace quorvel {

StatusLine::StatusLine(QWidget *page, const QString &objectName, Frame frame)
    : QLineEdit(page) {
    setObjectName(objectName);
    setReadOnly(true);
    setAlignment(Qt::AlignCenter);
    // Click focus keeps the line out of the Tab order, yet lets the cursor keys scroll it after a
    // click.
    setFocusPolicy(Qt::ClickFocus);
    if (frame == Frame::Flat) {
        setFrame(false);
        QPalette flat = palette();
        flat.setColor(QPalette::Base, Qt::transparent);
        setPalette(flat);
    }
}

void StatusLine::showStatus(const QString &text, const QString &note) {
    setText(text);
    // setText leaves the cursor at the end, which would show a long text's tail.
    setCursorPosition(0);
    // An empty text drops the note too, so a cleared line keeps no tool tip.
    setToolTip(note.isEmpty() || text.isEmpty() ? text : text + QLatin1Char('\n') + note);
}

void StatusLine::mouseDoubleClickEvent(QMouseEvent *event) {
    QLineEdit::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton)
        Q_EMIT doubleClicked();
}

} // namespace quorvel
