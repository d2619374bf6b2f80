// Saved record sets: the files of --save-data and --data.
#include "directory/saved_record_sets.h"

#include "common/atomic_file.h"
#include "common/error.h"
#include "common/input_file.h"
#include "directory/json_text.h"
#include "directory/record_reader.h"

#include <QDir>

namespace quorvel {

namespace {

// A saved record set of 100,000 accounts is about 60 MB; the bound only keeps a wrong file (a
// disk image, a device) from filling the memory.
constexpr qint64 kMaxRecordSetBytes = 2LL * 1024 * 1024 * 1024;

// The file's UTF-8 bytes, which the reader takes as they are: no UTF-16 copy of the set.
QByteArray readSet(const QString &folder, const QString &name) {
    const QString path = QDir(folder).filePath(name);
    try {
        return readInputFile(path, kMaxRecordSetBytes);
    } catch (const InputFileError &error) {
        throw Error(QStringLiteral("the saved record set \"%1\" cannot be read: %2")
                        .arg(path, error.reason()));
    }
}

} // namespace

RecordSets SavedRecordSource::collect(CollectionObserver &observer) {
    DataSource source;
    source.kind = DataSource::Kind::SavedRecordSets;
    source.location = m_folder;
    observer.collectingFrom(source);
    RecordSets sets;
    sets.users = collectSet(observer, QLatin1StringView("users"), [&] {
        return readUsers(QByteArrayView(readSet(m_folder, SavedRecordSets::UsersFile)));
    });
    sets.groups = collectSet(observer, QLatin1StringView("groups"), [&] {
        return readGroupMembers(QByteArrayView(readSet(m_folder, SavedRecordSets::GroupsFile)));
    });
    sets.computers = collectSet(observer, QLatin1StringView("computers"), [&] {
        return readComputers(QByteArrayView(readSet(m_folder, SavedRecordSets::ComputersFile)));
    });
    return sets;
}

RecordSets readSavedRecordSets(const QString &folder) {
    return readRecordSets(readSet(folder, SavedRecordSets::UsersFile),
                          readSet(folder, SavedRecordSets::GroupsFile),
                          readSet(folder, SavedRecordSets::ComputersFile));
}

void saveRecordSets(const QString &folder, const RecordSets &sets) {
    if (!QDir().mkpath(folder))
        throw Error(
            QStringLiteral("the folder \"%1\" for the record sets cannot be created").arg(folder));
    const QDir dir(folder);
    const QByteArray bytes[] = {json_text::setText(sets.users).toUtf8(),
                                json_text::setText(sets.groups).toUtf8(),
                                json_text::setText(sets.computers).toUtf8()};
    const AtomicFile::Content files[] = {{dir.filePath(SavedRecordSets::UsersFile), bytes[0]},
                                         {dir.filePath(SavedRecordSets::GroupsFile), bytes[1]},
                                         {dir.filePath(SavedRecordSets::ComputersFile), bytes[2]}};
    AtomicFile::writeTogether(files, QStringLiteral("the record set \"%1\" cannot be written: %2"));
}

} // namespace quorvel
