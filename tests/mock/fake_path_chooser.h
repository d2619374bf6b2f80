// A file and folder chooser for tests: answers with preset paths (empty for a cancel) and
// records how it was asked, so no modal dialog ever opens.
#pragma once

#include "settings/tabs/path_chooser.h"

#include <QList>
#include <QString>

namespace quorvel::test {

class FakePathChooser : public PathChooser {
public:
    struct FileRequest {
        QString title;
        QString startFolder;
        QString filter;
    };

    // The answers; empty means the user cancelled.
    QString file;
    QString folder;

    QList<FileRequest> fileRequests;
    int folderRequests = 0;

    [[nodiscard]] QString openFile(QWidget *, const QString &title, const QString &startFolder,
                                   const QString &filter) override {
        fileRequests.append({title, startFolder, filter});
        return file;
    }

    [[nodiscard]] QString existingFolder(QWidget *) override {
        ++folderRequests;
        return folder;
    }
};

} // namespace quorvel::test
