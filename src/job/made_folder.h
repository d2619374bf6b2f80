// An output folder that a run makes itself: checked before anything is collected, made right
// before the report is drawn, and removed again when the report fails, so that a failed run
// leaves no folder behind.
#pragma once

#include <QString>
#include <QStringList>

#include <utility>

namespace quorvel {

class MadeFolder {
public:
    // How the messages name the folder, %1 its path.
    static inline const QString OutputFolder = QStringLiteral("the output folder \"%1\"");

    // Throws Error when `path` names something that is not a folder, or a folder that cannot be
    // made there (the nearest existing level is a file, or may not be written). Makes nothing.
    static void checkCanMake(const QString &path, const QString &role = OutputFolder);

    // Makes the missing levels of `path`, each owner-only (0700); throws Error, with nothing left
    // made, when it cannot.
    explicit MadeFolder(const QString &path, const QString &role = OutputFolder);
    // Removes the levels it made, deepest first and each only when empty, unless kept.
    ~MadeFolder();

    MadeFolder(MadeFolder &&other) noexcept
        : m_made(std::exchange(other.m_made, {})) {}
    MadeFolder(const MadeFolder &) = delete;
    MadeFolder &operator=(const MadeFolder &) = delete;

    // The report is written: the folder stays.
    void keep() { m_made.clear(); }

private:
    void removeMade();

    QStringList m_made; // the levels made, outermost first
};

} // namespace quorvel
