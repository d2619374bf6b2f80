// Keeping runs whole in the history folder, finding the newest and removing the oldest: a run is
// a real folder, ordered by the UTC time of its name, and nothing is ever removed through a link.
#include "job/run_history.h"

#include "common/atomic_file.h"
#include "common/atomic_file_system.h"
#include "common/error.h"
#include "common/input_file.h"
#include "directory/saved_record_sets.h"
#include "job/run_history_files.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <vector>

namespace quorvel {

namespace fs = file_system;

namespace {

// A run's name: its time, "Z" when the time is UTC (names without it are local time, as earlier
// versions wrote them), and a number from 2 on for a further run of the same second.
const QRegularExpression &runPattern() {
    static const QRegularExpression pattern(
        QStringLiteral("^(\\d{4}-\\d\\d-\\d\\d)T(\\d{6})(?:(Z)(?:-([2-9]|[1-9]\\d{1,2}))?)?$"));
    return pattern;
}

// The hidden folder a run is written in before it is renamed to its name.
const QRegularExpression &partialPattern() {
    static const QRegularExpression pattern(
        QStringLiteral("^\\.partial-\\d{4}-\\d\\d-\\d\\dT\\d{6}Z?-[A-Za-z0-9]{6}$"));
    return pattern;
}

constexpr int kMostRunsPerSecond = 999;
// A saved report may be large; the bound only keeps a device in its place from filling memory.
constexpr qint64 kMaxReportBytes = 4LL * 1024 * 1024 * 1024;

QString kindName(fs::Kind kind) {
    switch (kind) {
    case fs::Kind::Link:
        return QStringLiteral("a symbolic link");
    case fs::Kind::Regular:
        return QStringLiteral("a file");
    default:
        return QStringLiteral("not a folder");
    }
}

// The report's bytes into `target` a piece at a time, where no hard link can be made.
void copyReport(const QString &reportPath, const QString &target) {
    AtomicFile copy(target, QStringLiteral("the history file \"%1\" cannot be written: %2"));
    copy.open();
    try {
        readInputFileInPieces(reportPath, kMaxReportBytes,
                              [&copy](QByteArrayView piece) { copy.write(piece); });
    } catch (const InputFileError &error) {
        throw Error(QStringLiteral("the report \"%1\" cannot be copied into the history: %2")
                        .arg(reportPath, error.reason()));
    }
    copy.commit();
}

} // namespace

struct RunHistory::Entry {
    QString path;
    QDateTime time; // UTC
    int number;     // 1, or the suffix of a further run of the same second

    bool operator<(const Entry &other) const {
        return time != other.time ? time < other.time : number < other.number;
    }
};

RunHistory::RunHistory(QString folder, Notice notice)
    : m_folder(std::move(folder))
    , m_notice(std::move(notice)) {}

QString RunHistory::runName(const QDateTime &time) {
    return time.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HHmmss'Z'"));
}

void RunHistory::notice(const QString &line) const {
    if (m_notice && !m_noticed.contains(line)) {
        m_noticed.insert(line);
        m_notice(line);
    }
}

void RunHistory::noticeLater(const QString &run) const {
    notice(QStringLiteral("Note: the run \"%1\" in the history is dated after this run; it is "
                          "not taken for the newest run and is left alone.")
               .arg(QDir::toNativeSeparators(run)));
}

std::vector<RunHistory::Entry> RunHistory::runs() const {
    std::vector<Entry> found;
    const QDir history(m_folder);
    const QStringList names =
        history.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        const QRegularExpressionMatch match = runPattern().match(name);
        if (!match.hasMatch())
            continue;
        const QDate date = QDate::fromString(match.captured(1), QStringLiteral("yyyy-MM-dd"));
        const QTime time = QTime::fromString(match.captured(2), QStringLiteral("HHmmss"));
        if (!date.isValid() || !time.isValid())
            continue;
        const QString path = history.filePath(name);
        const fs::Kind kind = fs::inspect(path).kind;
        if (kind != fs::Kind::Folder) {
            notice(QStringLiteral("Note: \"%1\" in the history is %2, not a run; it is left "
                                  "alone.")
                       .arg(QDir::toNativeSeparators(path), kindName(kind)));
            continue;
        }
        const bool utc = match.capturedLength(3) > 0;
        const QDateTime when =
            utc ? QDateTime(date, time, Qt::UTC) : QDateTime(date, time, Qt::LocalTime).toUTC();
        if (!when.isValid())
            continue;
        const int number = match.capturedLength(4) > 0 ? match.captured(4).toInt() : 1;
        found.push_back({path, when, number});
    }
    std::sort(found.begin(), found.end());
    return found;
}

std::optional<RunHistory::Run> RunHistory::latest(const QDateTime &now) const {
    const std::vector<Entry> found = runs();
    for (auto it = found.rbegin(); it != found.rend(); ++it) {
        if (it->time <= now)
            return Run{it->path, it->time};
        noticeLater(it->path);
    }
    return std::nullopt;
}

std::vector<RunHistory::Run> RunHistory::runsUpTo(const QDateTime &now) const {
    std::vector<Run> found;
    for (const Entry &entry : runs()) {
        if (entry.time <= now)
            found.push_back({entry.path, entry.time});
    }
    return found;
}

void RunHistory::removeStalePartials(const QDateTime &now) const {
    const QDir history(m_folder);
    const QStringList names = history.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        if (!partialPattern().match(name).hasMatch())
            continue;
        const QString path = history.filePath(name);
        // A day old: a run that is writing one now is never disturbed.
        if (fs::inspect(path).kind != fs::Kind::Folder ||
            QFileInfo(path).lastModified().toUTC().addDays(1) > now)
            continue;
        if (const QString reason = history_files::removeTree(path); !reason.isEmpty())
            notice(QStringLiteral("Note: the unfinished run \"%1\" in the history cannot be "
                                  "removed: %2")
                       .arg(QDir::toNativeSeparators(path), reason));
    }
}

RunHistory::PendingRun::PendingRun(const QString &history, const QDateTime &time)
    : m_history(history)
    , m_time(time) {}

RunHistory::PendingRun::~PendingRun() {
    if (!m_partial.isEmpty())
        static_cast<void>(history_files::removeTree(m_partial));
}

QString RunHistory::PendingRun::commit() {
    const QString name = runName(m_time);
    const QDir history(m_history);
    const QDir partial(m_partial);
    QString report = partial.filePath(name + QStringLiteral(".pdf"));
    for (int number = 1; number <= kMostRunsPerSecond; ++number) {
        const QString runFolder = number == 1 ? name : name + QStringLiteral("-%1").arg(number);
        const QString target = history.filePath(runFolder);
        // The report inside is named as its run, inside the hidden folder still.
        const QString named = partial.filePath(runFolder + QStringLiteral(".pdf"));
        if (named != report) {
            if (!fs::replaceFile(report, named))
                throw Error(QStringLiteral("the run \"%1\" cannot be kept: %2")
                                .arg(target, qt_error_string(fs::lastError())));
            report = named;
        }
        if (fs::renameFolder(m_partial, target)) {
            m_partial.clear();
            fs::syncFolder(m_history);
            if (m_made)
                m_made->keep();
            return target;
        }
        const int error = fs::lastError();
        if (!fs::alreadyExists(error))
            throw Error(QStringLiteral("the run \"%1\" cannot be kept: %2")
                            .arg(target, qt_error_string(error)));
    }
    throw Error(QStringLiteral("the history folder \"%1\" holds %2 runs of the second %3 already")
                    .arg(m_history)
                    .arg(kMostRunsPerSecond)
                    .arg(name));
}

RunHistory::PendingRun RunHistory::begin(const QDateTime &time) const {
    PendingRun run(m_folder, time);
    if (!QFileInfo(m_folder).isDir())
        run.m_made.emplace(m_folder, QStringLiteral("the history folder \"%1\""));
    removeStalePartials(time.toUTC());

    const QDir history(m_folder);
    // Hidden, so that no reader takes it for a run while it is being written; owner-only.
    QTemporaryDir partial(
        history.filePath(QStringLiteral(".partial-%1-XXXXXX").arg(runName(time))));
    if (!partial.isValid())
        throw Error(QStringLiteral("a run cannot be kept in the history folder \"%1\": %2")
                        .arg(m_folder, partial.errorString()));
    partial.setAutoRemove(false);
    run.m_partial = partial.path();
    return run;
}

// Each step renames its files into place inside the hidden folder at once, owner-only, whatever
// group the run has open: the hidden folder's own rename is what makes the run visible.
void RunHistory::PendingRun::writeSets(const RecordSets &sets,
                                       const std::vector<ExtraFile> &extraFiles,
                                       const std::stop_token &stop) {
    AtomicFile::Group inside;
    saveRecordSets(m_partial, sets, stop);
    for (const ExtraFile &extra : extraFiles)
        AtomicFile::write(QDir(m_partial).filePath(extra.fileName), extra.bytes,
                          QStringLiteral("the history file \"%1\" cannot be written: %2"));
    inside.commit();
    fs::syncFolder(m_partial);
}

void RunHistory::PendingRun::keepReport(const QString &reportPath) {
    AtomicFile::Group inside;
    // The report is not read: a second name for the same file where the file system has them.
    const QString reportCopy = QDir(m_partial).filePath(runName(m_time) + QStringLiteral(".pdf"));
    if (!fs::hardLink(reportPath, reportCopy))
        copyReport(reportPath, reportCopy);
    inside.commit();
    fs::syncFolder(m_partial);
}

RunHistory::PendingRun RunHistory::prepare(const QDateTime &time, const RecordSets &sets,
                                           const QString &reportPath,
                                           const std::vector<ExtraFile> &extraFiles) const {
    PendingRun run = begin(time);
    run.writeSets(sets, extraFiles);
    run.keepReport(reportPath);
    return run;
}

void RunHistory::removeOldest(const QString &newest, int keep) const {
    std::vector<Entry> found = runs();
    const auto kept = std::find_if(found.begin(), found.end(),
                                   [&newest](const Entry &entry) { return entry.path == newest; });
    if (kept == found.end())
        return;
    const Entry last = *kept;
    std::vector<Entry> older;
    for (const Entry &entry : found) {
        if (entry.path == newest)
            continue;
        if (last < entry) {
            noticeLater(entry.path);
            continue;
        }
        older.push_back(entry);
    }
    const std::size_t others = keep > 1 ? static_cast<std::size_t>(keep - 1) : 0;
    for (std::size_t i = 0; i + others < older.size(); ++i) {
        if (const QString reason = history_files::removeTree(older[i].path); !reason.isEmpty())
            throw Error(QStringLiteral("the run \"%1\" was kept, but the older run \"%2\" "
                                       "cannot be removed: %3")
                            .arg(newest, older[i].path, reason));
    }
}

QString RunHistory::keep(const QDateTime &time, const RecordSets &sets, const QString &reportPath,
                         int keep) const {
    PendingRun run = prepare(time, sets, reportPath);
    const QString folder = run.commit();
    removeOldest(folder, keep);
    return folder;
}

} // namespace quorvel
