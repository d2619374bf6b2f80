// The settings pages' grid and the widgets every page places in it.
#include "settings/tabs/page_grid.h"

#include "settings/tabs/single_line_field.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace quorvel {

// Builds the shared layout and child widgets of the settings pages. The grid installs itself on
// the page, which must not have a layout yet, and the page owns the widgets made here. Labels go
// straight into a cell; entries and buttons are only created, so the caller still has to place
// them.
QGridLayout *pageGrid(QWidget *page, int verticalSpacing) {
    auto *grid = new QGridLayout(page);
    grid->setContentsMargins(5, 5, 5, 5);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(verticalSpacing);
    return grid;
}

QGridLayout *sevenColumnGrid(QWidget *page) {
    QGridLayout *grid = pageGrid(page, 4);
    for (int column = 0; column < 7; ++column)
        grid->setColumnStretch(column, 1);
    return grid;
}

void addLabel(QGridLayout *grid, const char *text, int row, int column) {
    grid->addWidget(new QLabel(QLatin1String(text), grid->parentWidget()), row, column);
}

QLineEdit *singleLineEntry(QWidget *page, const QString &objectName, const QString &placeholder) {
    auto *field = new QLineEdit(page);
    field->setObjectName(objectName);
    field->setPlaceholderText(placeholder);
    // Takes the field's single validator slot: a later setValidator() would drop the line-break
    // check.
    keepOnOneLine(field);
    return field;
}

QPushButton *namedButton(QWidget *page, const QString &text, const QString &objectName) {
    auto *button = new QPushButton(text, page);
    button->setObjectName(objectName);
    return button;
}

} // namespace quorvel
