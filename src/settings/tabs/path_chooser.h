// The seam for the file and folder choosers of the "Report Settings" page, so that tests never
// wait on a real modal dialog.
#pragma once

#include <QString>

class QWidget;

namespace quorvel {

class PathChooser {
public:
    virtual ~PathChooser() = default;

    // One existing file picked in a modal dialog over `parent`; empty when cancelled.
    // `filter` is one named filter such as "Image File (*.jpg *.png)".
    [[nodiscard]] virtual QString openFile(QWidget *parent, const QString &title,
                                           const QString &startFolder, const QString &filter) = 0;

    // One folder picked in a modal dialog over `parent`, with the toolkit's default title and
    // start folder; empty when cancelled.
    [[nodiscard]] virtual QString existingFolder(QWidget *parent) = 0;
};

} // namespace quorvel
