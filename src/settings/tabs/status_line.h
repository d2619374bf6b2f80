// The one-line outcome of a settings page's commands (a failed save, a test mail): read-only,
// flat, scrollable when the reason is long, with the whole text as its tool tip.
#pragma once

#include <QLineEdit>

namespace quorvel {

class StatusLine : public QLineEdit {
    Q_OBJECT

public:
    StatusLine(QWidget *page, const QString &objectName);

    // Shows `text` from its start; the empty text clears the line.
    void showStatus(const QString &text);
};

} // namespace quorvel
