// The three sets of a run kept as users.json, groups.json and computers.json in one folder:
// written by --save-data, read back as the record source of --data.
#pragma once

#include "directory/record_source.h"

#include <QString>

#include <functional>

namespace quorvel {

class AtomicFile;

namespace SavedRecordSets {
inline const QString UsersFile = QStringLiteral("users.json");
inline const QString GroupsFile = QStringLiteral("groups.json");
inline const QString ComputersFile = QStringLiteral("computers.json");
} // namespace SavedRecordSets

class SavedRecordSource : public RecordSource {
public:
    explicit SavedRecordSource(QString folder)
        : m_folder(std::move(folder)) {}

    // Throws Error naming the file that cannot be read, or the set that is not a record set.
    [[nodiscard]] RecordSets collect(CollectionObserver &observer) override;
    [[nodiscard]] const char *collectionStep() const override {
        return "reading the saved record sets";
    }

private:
    QString m_folder;
};

// The three sets kept in `folder`, read without telling anyone: an earlier run to compare with.
// Throws Error as collect() does.
[[nodiscard]] RecordSets readSavedRecordSets(const QString &folder);

// Writes the three sets as users.json, groups.json and computers.json into `folder` through the
// record set writer, a piece at a time: a large set is never held whole as text. `open` gives the
// opened file for each path and so decides where its bytes go and when they become visible (the
// caller commits them, the three together). Throws Error naming what could not be written.
using SetFileOpener = std::function<AtomicFile &(const QString &path)>;
void writeRecordSets(const QString &folder, const RecordSets &sets, const SetFileOpener &open);

// Writes the three sets into `folder` (created when missing) as writeRecordSets does. The three
// replace the earlier three together or not at all, so that a later --data run never mixes sets
// of two runs. Throws Error naming what could not be written.
void saveRecordSets(const QString &folder, const RecordSets &sets);

} // namespace quorvel
