// Keeping runs whole in the history folder and finding the newest.
#include "job/run_history.h"

#include "common/atomic_file.h"
#include "common/atomic_file_system.h"
#include "common/error.h"
#include "common/input_file.h"
#include "directory/json_text.h"
#include "directory/saved_record_sets.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace quorvel {

namespace {

const QString kNameFormat = QStringLiteral("yyyy-MM-dd'T'HHmmss");

QStringList runNames(const QString &folder) {
    static const QRegularExpression pattern(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d{6}$"));
    QStringList names;
    const QStringList entries =
        QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : entries) {
        if (pattern.match(name).hasMatch() && QDateTime::fromString(name, kNameFormat).isValid())
            names << name;
    }
    return names; // oldest first: the names sort as their times do
}

// A saved report may be large; the bound only keeps a device in its place from filling memory.
constexpr qint64 kMaxReportBytes = 4LL * 1024 * 1024 * 1024;

} // namespace

RunHistory::RunHistory(QString folder)
    : m_folder(std::move(folder)) {}

QString RunHistory::runName(const QDateTime &time) {
    return time.toString(kNameFormat);
}

std::optional<RunHistory::Run> RunHistory::latest() const {
    const QStringList names = runNames(m_folder);
    if (names.isEmpty())
        return std::nullopt;
    return Run{QDir(m_folder).filePath(names.constLast()),
               QDateTime::fromString(names.constLast(), kNameFormat)};
}

QString RunHistory::keep(const QDateTime &time, const RecordSets &sets, const QString &reportPath,
                         int keep) const {
    if (!QDir().mkpath(m_folder))
        throw Error(QStringLiteral("the history folder \"%1\" cannot be created").arg(m_folder));
    const QString name = runName(time);
    const QDir history(m_folder);
    const QString target = history.filePath(name);
    if (QFileInfo::exists(target))
        throw Error(QStringLiteral("the history folder already holds a run \"%1\"").arg(target));

    QByteArray report;
    try {
        report = readInputFile(reportPath, kMaxReportBytes);
    } catch (const InputFileError &error) {
        throw Error(QStringLiteral("the report \"%1\" cannot be copied into the history: %2")
                        .arg(reportPath, error.reason()));
    }

    // Hidden, so that no reader takes it for a run while it is being written.
    QTemporaryDir partial(history.filePath(QStringLiteral(".partial-%1-XXXXXX").arg(name)));
    if (!partial.isValid())
        throw Error(QStringLiteral("a run cannot be kept in the history folder \"%1\": %2")
                        .arg(m_folder, partial.errorString()));
    const QDir dir(partial.path());
    const QByteArray texts[] = {json_text::setText(sets.users).toUtf8(),
                                json_text::setText(sets.groups).toUtf8(),
                                json_text::setText(sets.computers).toUtf8()};
    const AtomicFile::Content files[] = {{dir.filePath(SavedRecordSets::UsersFile), texts[0]},
                                         {dir.filePath(SavedRecordSets::GroupsFile), texts[1]},
                                         {dir.filePath(SavedRecordSets::ComputersFile), texts[2]},
                                         {dir.filePath(name + QStringLiteral(".pdf")), report}};
    AtomicFile::writeTogether(files,
                              QStringLiteral("the history file \"%1\" cannot be written: %2"));
    file_system::syncFolder(partial.path());
    if (!file_system::renameFolder(partial.path(), target))
        throw Error(QStringLiteral("the run \"%1\" cannot be kept: %2")
                        .arg(target, qt_error_string(file_system::lastError())));
    partial.setAutoRemove(false);
    file_system::syncFolder(m_folder);

    QStringList names = runNames(m_folder);
    while (names.size() > keep) {
        const QString oldest = history.filePath(names.takeFirst());
        if (!QDir(oldest).removeRecursively())
            throw Error(QStringLiteral("the run \"%1\" was kept, but the older run \"%2\" "
                                       "cannot be removed")
                            .arg(target, oldest));
    }
    return target;
}

} // namespace quorvel
