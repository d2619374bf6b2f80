// File and folder choosers as modal QFileDialogs over the main window.
#include "settings/tabs/dialog_path_chooser.h"

#include <QFileDialog>

namespace quorvel {

QString DialogPathChooser::openFile(QWidget *parent, const QString &title,
                                    const QString &startFolder, const QString &filter) {
    return QFileDialog::getOpenFileName(parent, title, startFolder, filter);
}

QString DialogPathChooser::existingFolder(QWidget *parent) {
    return QFileDialog::getExistingDirectory(parent);
}

} // namespace quorvel
