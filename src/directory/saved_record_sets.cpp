// Saved record sets: the files of --save-data and --data.
#include "directory/saved_record_sets.h"

#include "common/atomic_file.h"
#include "common/background_task.h"
#include "common/error.h"
#include "common/input_file.h"
#include "common/thread_count.h"
#include "directory/json_text.h"
#include "directory/record_reader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>
#include <vector>

namespace quorvel {

namespace {

// A saved record set of 100,000 accounts is about 60 MB; the bound only keeps a wrong file (a
// disk image, a device) from filling the memory.
constexpr qint64 kMaxRecordSetBytes = 2LL * 1024 * 1024 * 1024;

// The records of one saved set, read from the file a piece at a time: a large set's text is
// never in memory whole.
template <typename Record>
std::vector<Record> readSet(const QString &folder, const QString &name, FieldSelection<Record> kept,
                            std::vector<Record> (*readFile)(const QString &, qint64, qsizetype,
                                                            FieldSelection<Record>)) {
    const QString path = QDir(folder).filePath(name);
    try {
        return readFile(path, kMaxRecordSetBytes, kInputPieceBytes, kept);
    } catch (const InputFileError &error) {
        throw Error(QStringLiteral("the saved record set \"%1\" cannot be read: %2")
                        .arg(path, error.reason()));
    }
}

std::vector<UserRecord> savedUsers(const QString &folder, FieldSelection<UserRecord> kept = {}) {
    return readSet(folder, SavedRecordSets::UsersFile, kept, &readUsersFile);
}

std::vector<GroupMemberRecord> savedGroupMembers(const QString &folder,
                                                 FieldSelection<GroupMemberRecord> kept = {}) {
    return readSet(folder, SavedRecordSets::GroupsFile, kept, &readGroupMembersFile);
}

std::vector<ComputerRecord> savedComputers(const QString &folder,
                                           FieldSelection<ComputerRecord> kept = {}) {
    return readSet(folder, SavedRecordSets::ComputersFile, kept, &readComputersFile);
}

// The security set when the folder holds one; a folder saved without it was not collected.
std::optional<std::vector<SecurityRecord>> savedSecurity(const QString &folder) {
    if (!QFileInfo::exists(QDir(folder).filePath(SavedRecordSets::SecurityFile)))
        return std::nullopt;
    return readSet<SecurityRecord>(folder, SavedRecordSets::SecurityFile, {},
                                   [](const QString &path, qint64 maxBytes, qsizetype pieceBytes,
                                      FieldSelection<SecurityRecord>) {
                                       return readSecurityRecordsFile(path, maxBytes, pieceBytes);
                                   });
}

// The sets after the users, each read on a thread of its own while the users are read, when the
// report may use more than one; else each when it is taken. A set is taken in the order of the
// files, so that of two broken sets the same one is named whatever the number of threads.
struct SideBySideSets {
    SideBySideSets(const QString &folder, const RecordSetFields &kept)
        : groups([folder, kept] { return savedGroupMembers(folder, kept.groups); }, sideBySide())
        , computers([folder, kept] { return savedComputers(folder, kept.computers); }, sideBySide())
        , security([folder] { return savedSecurity(folder); }, sideBySide()) {}

    static bool sideBySide() { return threadsSetting() > 1; }

    BackgroundTask<std::vector<GroupMemberRecord>> groups;
    BackgroundTask<std::vector<ComputerRecord>> computers;
    BackgroundTask<std::optional<std::vector<SecurityRecord>>> security;
};

// Opens `file` and writes the set's text into it in pieces of about a megabyte, each cut between
// two records.
template <typename Record> void writeSetFile(AtomicFile &file, const std::vector<Record> &records) {
    constexpr qsizetype kPieceChars = 1 << 20;
    file.open();
    QString piece;
    json_text::SetWriter<Record> writer(piece);
    for (const Record &record : records) {
        writer.add(record);
        if (piece.size() >= kPieceChars) {
            file.write(piece.toUtf8());
            piece.clear();
        }
    }
    writer.finish();
    file.write(piece.toUtf8());
}

} // namespace

RecordSets SavedRecordSource::collect(CollectionObserver &observer) {
    DataSource source;
    source.kind = DataSource::Kind::SavedRecordSets;
    source.location = m_folder;
    observer.collectingFrom(source);
    // The groups, computers and security sets are read while the users are; the observer hears
    // of them in the same order as ever.
    SideBySideSets later(m_folder, {});
    RecordSets sets;
    sets.users =
        collectSet(observer, QLatin1StringView("users"), [&] { return savedUsers(m_folder); });
    sets.groups =
        collectSet(observer, QLatin1StringView("groups"), [&] { return later.groups.take(); });
    sets.computers = collectSet(observer, QLatin1StringView("computers"),
                                [&] { return later.computers.take(); });
    if (QFileInfo::exists(QDir(m_folder).filePath(SavedRecordSets::SecurityFile)))
        sets.security = collectSet(observer, QLatin1StringView("security"),
                                   [&] { return *later.security.take(); });
    return sets;
}

RecordSets readSavedRecordSets(const QString &folder, const RecordSetFields &kept) {
    SideBySideSets later(folder, kept);
    RecordSets sets;
    sets.users = savedUsers(folder, kept.users);
    sets.groups = later.groups.take();
    sets.computers = later.computers.take();
    sets.security = later.security.take();
    return sets;
}

void saveRecordSets(const QString &folder, const RecordSets &sets) {
    if (!QDir().mkpath(folder))
        throw Error(
            QStringLiteral("the folder \"%1\" for the record sets cannot be created").arg(folder));
    const QDir dir(folder);
    const QString failure = QStringLiteral("the record set \"%1\" cannot be written: %2");
    // A folder saved before with a security set keeps none that the new sets do not have.
    const QString security = dir.filePath(SavedRecordSets::SecurityFile);
    if (!sets.security && QFileInfo::exists(security) && !QFile::remove(security))
        throw Error(
            QStringLiteral("the earlier record set \"%1\" cannot be removed").arg(security));
    AtomicFile users(dir.filePath(SavedRecordSets::UsersFile), failure);
    AtomicFile groups(dir.filePath(SavedRecordSets::GroupsFile), failure);
    AtomicFile computers(dir.filePath(SavedRecordSets::ComputersFile), failure);
    writeSetFile(users, sets.users);
    writeSetFile(groups, sets.groups);
    writeSetFile(computers, sets.computers);
    std::vector<AtomicFile *> files{&users, &groups, &computers};
    std::optional<AtomicFile> securityFile;
    if (sets.security) {
        securityFile.emplace(security, failure);
        writeSetFile(*securityFile, *sets.security);
        files.push_back(&*securityFile);
    }
    AtomicFile::commitTogether(files);
}

} // namespace quorvel
