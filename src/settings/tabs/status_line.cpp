// The status line of the settings pages.
#include "settings/tabs/status_line.h"

#include <QPalette>

namespace quorvel {

StatusLine::StatusLine(QWidget *page, const QString &objectName)
    : QLineEdit(page) {
    setObjectName(objectName);
    setReadOnly(true);
    setFrame(false);
    setFocusPolicy(Qt::ClickFocus);
    setAlignment(Qt::AlignCenter);
    QPalette flat = palette();
    flat.setColor(QPalette::Base, Qt::transparent);
    setPalette(flat);
}

void StatusLine::showStatus(const QString &text) {
    setText(text);
    setCursorPosition(0);
    setToolTip(text);
}

} // namespace quorvel
