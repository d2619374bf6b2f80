// The sets of a run kept as users.json, groups.json, computers.json and, when it was collected,
// security.json in one folder: written by --save-data, read back as the record source of --data.
#pragma once

#include "directory/record_reader.h"
#include "directory/record_source.h"

#include <QString>

#include <stop_token>

namespace quorvel {

namespace SavedRecordSets {
inline const QString UsersFile = QStringLiteral("users.json");
inline const QString GroupsFile = QStringLiteral("groups.json");
inline const QString ComputersFile = QStringLiteral("computers.json");
inline const QString SecurityFile = QStringLiteral("security.json");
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

// The fields held of each set.
struct RecordSetFields {
    FieldSelection<UserRecord> users;
    FieldSelection<GroupMemberRecord> groups;
    FieldSelection<ComputerRecord> computers;
};

// The sets kept in `folder`, read without telling anyone: an earlier run to compare with,
// of which only the compared fields need be held, and whose sets are about the sizes of those in
// `sizedLike` (the present run's, when given). Throws Error as collect() does.
[[nodiscard]] RecordSets readSavedRecordSets(const QString &folder,
                                             const RecordSetFields &kept = {},
                                             const RecordSets *sizedLike = nullptr);

// Writes the three sets as users.json, groups.json and computers.json into `folder` (created when
// missing), and the security set as security.json when `sets` holds one, through the record set
// writer, a piece at a time: a large set is never held whole as text. They replace the earlier
// ones together or not at all, so that a later --data run never mixes sets of two runs: an
// earlier security.json goes first when the new sets have none. A stop of `stop` ends the
// writing at its next piece. Throws Error naming what could not be written.
void saveRecordSets(const QString &folder, const RecordSets &sets,
                    const std::stop_token &stop = {});

} // namespace quorvel
