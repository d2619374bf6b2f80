// The real choosers: the platform's file and folder dialogs through QFileDialog.
#pragma once

#include "settings/tabs/path_chooser.h"

namespace quorvel {

class DialogPathChooser : public PathChooser {
public:
    [[nodiscard]] QString openFile(QWidget *parent, const QString &title,
                                   const QString &startFolder, const QString &filter) override;
    [[nodiscard]] QString existingFolder(QWidget *parent) override;
};

} // namespace quorvel
