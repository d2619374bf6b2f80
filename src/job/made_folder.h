// An output folder that a run makes itself: checked before anything is collected, made right
// before the report is drawn, and removed again when the report fails, so that a failed run
// leaves no folder behind.
#pragma once

#include <QString>
#include <QStringList>

namespace quorvel {

class MadeFolder {
public:
    // Throws Error when `path` names something that is not a folder, or a folder that cannot be
    // made there (the nearest existing level is a file, or may not be written). Makes nothing.
    static void checkCanMake(const QString &path);

    // Makes the missing levels of `path`; throws Error, with nothing left made, when it cannot.
    explicit MadeFolder(const QString &path);
    // Removes the levels it made, deepest first and each only when empty, unless kept.
    ~MadeFolder();

    MadeFolder(const MadeFolder &) = delete;
    MadeFolder &operator=(const MadeFolder &) = delete;

    // The report is written: the folder stays.
    void keep() { m_made.clear(); }

private:
    void removeMade();

    QStringList m_made; // the levels made, outermost first
};

} // namespace quorvel
