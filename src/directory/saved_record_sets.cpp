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
// never in memory whole. Room is made for `expected` records at once.
template <typename Record>
std::vector<Record> readSet(const QString &folder, const QString &name, FieldSelection<Record> kept,
                            std::size_t expected,
                            std::vector<Record> (*readFile)(const QString &, qint64, qsizetype,
                                                            FieldSelection<Record>, std::size_t)) {
    const QString path = QDir(folder).filePath(name);
    try {
        return readFile(path, kMaxRecordSetBytes, kInputPieceBytes, kept, expected);
    } catch (const InputFileError &error) {
        throw Error(QStringLiteral("the saved record set \"%1\" cannot be read: %2")
                        .arg(path, error.reason()));
    }
}

std::vector<UserRecord> savedUsers(const QString &folder, FieldSelection<UserRecord> kept = {},
                                   std::size_t expected = 0) {
    return readSet(folder, SavedRecordSets::UsersFile, kept, expected, &readUsersFile);
}

std::vector<GroupMemberRecord> savedGroupMembers(const QString &folder,
                                                 FieldSelection<GroupMemberRecord> kept = {},
                                                 std::size_t expected = 0) {
    return readSet(folder, SavedRecordSets::GroupsFile, kept, expected, &readGroupMembersFile);
}

std::vector<ComputerRecord> savedComputers(const QString &folder,
                                           FieldSelection<ComputerRecord> kept = {},
                                           std::size_t expected = 0) {
    return readSet(folder, SavedRecordSets::ComputersFile, kept, expected, &readComputersFile);
}

// The security set when the folder holds one; a folder saved without it was not collected.
std::optional<std::vector<SecurityRecord>> savedSecurity(const QString &folder) {
    if (!QFileInfo::exists(QDir(folder).filePath(SavedRecordSets::SecurityFile)))
        return std::nullopt;
    return readSet<SecurityRecord>(folder, SavedRecordSets::SecurityFile, {}, 0,
                                   [](const QString &path, qint64 maxBytes, qsizetype pieceBytes,
                                      FieldSelection<SecurityRecord>, std::size_t) {
                                       return readSecurityRecordsFile(path, maxBytes, pieceBytes);
                                   });
}

// The sets after the users, each read on a thread of its own while the users are read when
// `sideBySide`, else each when it is taken. A set is taken in the order of the files, so that of
// two broken sets the same one is named whatever the number of threads. The rooms are the
// records each set is expected to hold (0: not known).
struct SideBySideSets {
    SideBySideSets(const QString &folder, const RecordSetFields &kept, bool sideBySide,
                   std::size_t groupsRoom = 0, std::size_t computersRoom = 0)
        : groups([folder, kept,
                  groupsRoom] { return savedGroupMembers(folder, kept.groups, groupsRoom); },
                 sideBySide)
        , computers(
              [folder, kept, computersRoom] {
                  return savedComputers(folder, kept.computers, computersRoom);
              },
              sideBySide)
        , security([folder] { return savedSecurity(folder); }, sideBySide) {}

    BackgroundTask<std::vector<GroupMemberRecord>> groups;
    BackgroundTask<std::vector<ComputerRecord>> computers;
    BackgroundTask<std::optional<std::vector<SecurityRecord>>> security;
};

// Opens `file` and writes the set's UTF-8 into it in pieces of about a megabyte, each cut between
// two records.
template <typename Record>
void writeSetFile(AtomicFile &file, const std::vector<Record> &records,
                  const std::stop_token &stop) {
    constexpr qsizetype kPieceBytes = 1 << 20;
    const auto write = [&](const QByteArray &piece) {
        if (stop.stop_requested())
            throw Error(QStringLiteral("the record sets were stopped before they were written"));
        file.write(piece);
    };
    file.open();
    QByteArray piece;
    piece.reserve(kPieceBytes + 64 * 1024);
    json_text::SetWriter<Record, QByteArray> writer(piece);
    for (const Record &record : records) {
        writer.add(record);
        if (piece.size() >= kPieceBytes) {
            write(piece);
            piece.resize(0); // keeps the room for the next piece
        }
    }
    writer.finish();
    write(piece);
}

} // namespace

RecordSets SavedRecordSource::collect(CollectionObserver &observer) {
    DataSource source;
    source.kind = DataSource::Kind::SavedRecordSets;
    source.location = m_folder;
    observer.collectingFrom(source);
    // The groups, computers and security sets are read while the users are; the observer hears
    // of them in the same order as ever.
    SideBySideSets later(m_folder, {}, threadsSetting() > 1);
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

RecordSets readSavedRecordSets(const QString &folder, const RecordSetFields &kept,
                               const RecordSets *sizedLike) {
    // A little more room than the sets of the same domain hold: a domain grows between runs.
    const auto roomFor = [](const auto &records) -> std::size_t {
        return records.size() + records.size() / 16;
    };
    // An earlier run is read one set after another: side by side it saved a tenth of a second
    // at 100,000 accounts and cost more memory than the comparison's bound allows.
    const bool sideBySide = sizedLike == nullptr && threadsSetting() > 1;
    SideBySideSets later(folder, kept, sideBySide, sizedLike ? roomFor(sizedLike->groups) : 0,
                         sizedLike ? roomFor(sizedLike->computers) : 0);
    RecordSets sets;
    sets.users = savedUsers(folder, kept.users, sizedLike ? roomFor(sizedLike->users) : 0);
    sets.groups = later.groups.take();
    sets.computers = later.computers.take();
    sets.security = later.security.take();
    return sets;
}

void saveRecordSets(const QString &folder, const RecordSets &sets, const std::stop_token &stop) {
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
    writeSetFile(users, sets.users, stop);
    writeSetFile(groups, sets.groups, stop);
    writeSetFile(computers, sets.computers, stop);
    std::vector<AtomicFile *> files{&users, &groups, &computers};
    std::optional<AtomicFile> securityFile;
    if (sets.security) {
        securityFile.emplace(security, failure);
        writeSetFile(*securityFile, *sets.security, stop);
        files.push_back(&*securityFile);
    }
    AtomicFile::commitTogether(files);
}

} // namespace quorvel
