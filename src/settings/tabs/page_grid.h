// The pieces the settings pages are built of: the grid they lay out in, labels, named entries
// and buttons (tests and the window find widgets by object name).
#pragma once

#include <QString>

class QGridLayout;
class QLineEdit;
class QPushButton;
class QWidget;

namespace quorvel {

// A grid on `page`: 5 px at the page's edges, 10 px between columns, `verticalSpacing` between
// rows.
[[nodiscard]] QGridLayout *pageGrid(QWidget *page, int verticalSpacing);

// The grid of the "Email Configurations" and "Directory" pages: seven columns of equal weight,
// 4 px between rows.
[[nodiscard]] QGridLayout *sevenColumnGrid(QWidget *page);

// A label of `text` in the grid's cell.
void addLabel(QGridLayout *grid, const char *text, int row, int column);

// An entry that stays on one line (keepOnOneLine), with `placeholder` while it is empty.
[[nodiscard]] QLineEdit *singleLineEntry(QWidget *page, const QString &objectName,
                                         const QString &placeholder = {});

[[nodiscard]] QPushButton *namedButton(QWidget *page, const QString &text,
                                       const QString &objectName);

} // namespace quorvel
