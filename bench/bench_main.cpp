// quorvel-bench: synthetic domains of growing size, each generated into files by one process and
// rendered into a report by another, so that every size's peak memory is the report's own; then
// the hostile-input cases.
//   quorvel-bench [--sizes 1000,10000,100000] [--domains shared,distinct] [--cores 1,4]
//                 [--cases all|none|NAME,...] [--reader-mib N,N,...|none]
// The program runs itself with --generate N for each domain and size, --one N for each of those
// on each number of cores (the child held to that many cores and writing on as many threads),
// --case NAME for each case and --reader-case NAME for each reader case, and prints one line for
// each.
#include "bench/collection_clock.h"
#include "bench/hostile_cases.h"
#include "bench/job_runs.h"
#include "bench/phase_timing_backend.h"
#include "bench/reader_cases.h"
#include "bench/synthetic_domain.h"
#include "common/error.h"
#include "common/thread_count.h"
#include "directory/record_reader.h"
#include "directory/saved_record_sets.h"
#include "job/resource_folder.h"
#include "pdf/haru_backend.h"
#include "pdf/pdf_file_backend.h"
#include "report/record_sort.h"
#include "report/report_document.h"
#include "security/security_assessment.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUrl>

#include <cstdio>
#include <limits>

#if defined(Q_OS_UNIX)
#include <sys/resource.h>
#include <unistd.h>
#endif
#if defined(Q_OS_LINUX)
#include <sched.h>
#endif

using namespace quorvel;
using namespace quorvel::bench;

namespace {

// Upper bound that parseSizes applies to --sizes and to the internal --generate and --one alike;
// it lies well within int, the type the account counts are passed around in.
constexpr int kMaxAccounts = 10'000'000;
// Shared by the writing and the reading side: a child starts its result line with this word and a
// space, and parseResult skips lines that begin otherwise, so both must change together.
const QString kResultTag = QStringLiteral("RESULT");

// The report's sections in drawing order, each with the beginning of its title; the first group
// of the synthetic set is "Domain Admins".
struct Section {
    // Becomes the key "t_" + name in the RESULT line, and runDomain looks those keys up as
    // literals; a name changed here alone would turn its column into "-".
    const char *name;
    const char *titlePrefix;
};
// The order is relied on twice: the prefixes go to the timing backend in this order, so marks()[i]
// belongs to kSections[i], and runOne subtracts neighbouring start times, which would give
// negative durations if the sections were listed out of drawing order.
constexpr Section kSections[] = {
    {"enabled", "Enable Accounts ("},  {"disabled", "Disable Accounts ("},
    {"groups", "Domain Admins ("},     {"logon_hours", "Time Restrictions ("},
    {"computers", "Computers List ("},
};

// The highest resident set size of this process so far, in KiB: VmHWM where /proc has it, which
// belongs to this program image alone, else the resource usage of the process.
qint64 peakResidentKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            // The prefix is six characters long, hence mid(6): "VmHWM:    51200 kB" is trimmed to
            // "51200 kB", and its first word gives 51200.
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').constFirst().toLongLong();
        }
    }
#if defined(Q_OS_UNIX)
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) == 0)
#if defined(Q_OS_MACOS)
        return usage.ru_maxrss / 1024; // bytes there
#else
        // Linux reports ru_maxrss in KiB already, so unlike the branch above nothing is divided.
        return usage.ru_maxrss;
#endif
#endif
    // -1 means that neither source could tell; callers pass it on as a number and do not treat it
    // as an error.
    return -1;
}

// The page count as poppler reads it, else the number of page objects in the file.
int pdfPages(const QString &path) {
    // The search goes through PATH and yields an empty string when the tool is not installed,
    // which leads to the count further down.
    const QString pdfinfo = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
    if (!pdfinfo.isEmpty()) {
        QProcess process;
        process.start(pdfinfo, {path});
        // A tool that cannot be started, or that exits with an error, is not a failure of the
        // benchmark: control falls through to counting page objects.
        if (process.waitForFinished(-1) && process.exitCode() == 0) {
            // Pages is one line among several in the tool's output, so ^ has to match at line
            // starts and not just at the start of the text.
            static const QRegularExpression pages(QStringLiteral("^Pages:\\s+(\\d+)"),
                                                  QRegularExpression::MultilineOption);
            const QRegularExpressionMatch match =
                pages.match(QString::fromUtf8(process.readAllStandardOutput()));
            if (match.hasMatch())
                return match.captured(1).toInt();
        }
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(
            QStringLiteral("Cannot read the report %1 back: %2").arg(path, file.errorString()));
    // The lookahead keeps the nodes of the page tree out of the count: "/Type /Page" followed by a
    // space or a slash matches, "/Type /Pages" does not. Page dictionaries are found this way only
    // if they stand uncompressed in the file.
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?![a-zA-Z])"));
    // Latin-1 turns each byte into exactly one character, so the binary streams in the file cannot
    // upset the decoding of the text around them.
    return static_cast<int>(QString::fromLatin1(file.readAll()).count(page));
}

// The SHA-256 of a file in hex, to tell whether two runs wrote the same report.
QString fileDigest(const QString &path) {
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        throw Error(
            QStringLiteral("Cannot read the report %1 back: %2").arg(path, file.errorString()));
    return QString::fromLatin1(hash.result().toHex());
}

double seconds(qint64 ns) {
    return static_cast<double>(ns) / 1e9;
}

// The PDF backends a report can be drawn through: "file" is the one the report uses by default.
std::unique_ptr<PdfBackend> makeBackend(const QString &name) {
    if (name == u"file")
        return makePdfFileBackend();
    if (name == u"haru")
        return makeHaruBackend();
    // runAll depends on this throw to check the name given with --backend. The comparison is
    // exact, so "File" is refused too.
    throw Error(QStringLiteral("Unknown PDF backend \"%1\"; choose file or haru.").arg(name));
}

// The two synthetic domains: logon hours from a handful of patterns, or each enabled account's
// own.
struct DomainKind {
    // The word accepted by --domains, handed on to the children and used in the file name of a
    // kept report.
    const char *name;
    HoursPatterns hours;
    const char *description;
};
// The entries live as long as the program, which is why domainKind can return a reference and
// parseDomains can keep plain pointers to them.
constexpr DomainKind kDomains[] = {
    {"shared", HoursPatterns::Few, "logon hours from six patterns, so few distinct grids"},
    {"distinct", HoursPatterns::Distinct, "every enabled account its own random logon hours"},
};

const DomainKind &domainKind(const QString &name) {
    for (const DomainKind &kind : kDomains) {
        if (name == QLatin1String(kind.name))
            return kind;
    }
    throw Error(
        QStringLiteral("Unknown domain \"%1\"; choose shared or distinct (or both).").arg(name));
}

void writeSet(const QString &path, const QString &text) {
    QFile file(path);
    // Converted first, because the length to check after writing is that of the UTF-8 bytes; a
    // text with accented letters has more bytes than UTF-16 units.
    const QByteArray bytes = text.toUtf8();
    // A short write counts as a failure like a failed open. The flush pushes out what QFile still
    // buffers, so that a full disk is reported here and not lost when the file closes in its
    // destructor.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size() || !file.flush())
        throw Error(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
}

// Generates the domain of `accounts` into `folder` as three UTF-8 files and prints the time it
// took. A process of its own does this, so that the generator's memory is not the report's.
void runGenerate(int accounts, const DomainKind &kind, const QString &folder) {
    QElapsedTimer generating;
    generating.start();
    {
        const SyntheticDomain domain = generateSyntheticDomain(accounts, kDefaultSeed, kind.hours);
        const QDir dir(folder);
        writeSet(dir.filePath(SavedRecordSets::UsersFile), domain.users);
        writeSet(dir.filePath(SavedRecordSets::GroupsFile), domain.groups);
        writeSet(dir.filePath(SavedRecordSets::ComputersFile), domain.computers);
        // Apart from the report's sets, so that the report's own figures stay what they were.
        if (!dir.mkpath(QStringLiteral("security")))
            throw Error(QStringLiteral("Cannot make %1/security").arg(folder));
        writeSet(dir.filePath(QStringLiteral("security/") + SavedRecordSets::SecurityFile),
                 domain.security);
    }
    const qint64 generateNs = generating.nsecsElapsed();

    // Reading and ordering the sets on their own, as the report does before it draws; here, so
    // that what it leaves in the heap is not the report's.
    QElapsedTimer parsing;
    parsing.start();
    {
        const RecordSets sets = readSavedRecordSets(folder);
        const RecordList<UserRecord> sortedUsers =
            sort_json_by_key(sets.users, &UserRecord::account);
        const RecordList<GroupMemberRecord> sortedGroups =
            sort_json_by_key(sets.groups, &GroupMemberRecord::accountName);
        if (sortedUsers.size() != static_cast<std::size_t>(accounts) ||
            sets.computers.size() != static_cast<std::size_t>(accounts) || sortedGroups.empty())
            throw Error(QStringLiteral("The synthetic sets do not hold %1 records.").arg(accounts));
    }
    const qint64 parseNs = parsing.nsecsElapsed();

    // The security checks over sets already read, as the report job runs them: what --security
    // adds beyond reading security.json.
    RecordSets sets = readSavedRecordSets(folder);
    sets.security = readSecurityRecordsFile(
        QDir(folder).filePath(QStringLiteral("security/") + SavedRecordSets::SecurityFile),
        std::numeric_limits<qint64>::max());
    QElapsedTimer checking;
    checking.start();
    const security::SecurityAssessment assessment =
        security::assessSecurity(sets, syntheticCollectionTime(), 90, {});
    const qint64 checkNs = checking.nsecsElapsed();
    if (assessment.findings.empty())
        throw Error(QStringLiteral("The synthetic security set gives no findings."));
    QTextStream(stdout) << kResultTag
                        << " generate=" << QString::number(seconds(generateNs), 'f', 3)
                        << " parse_sort=" << QString::number(seconds(parseNs), 'f', 3)
                        << " security=" << QString::number(seconds(checkNs), 'f', 3) << Qt::endl;
}

// Renders the report of the domain generated into `folder` and prints one RESULT line of
// key=value pairs for the parent.
void runOne(int accounts, const DomainKind &kind, const QString &setsFolder,
            const QString &backendName, const QString &keepFolder) {
    std::unique_ptr<PdfBackend> pdfBackend = makeBackend(backendName);
    if (!QDir::setCurrent(QStringLiteral(QUORVEL_BENCH_RESOURCES)))
        throw Error(QStringLiteral("The resource folder %1 is missing; the report draws its images "
                                   "from there.")
                        .arg(QStringLiteral(QUORVEL_BENCH_RESOURCES)));

    const QDir sets(setsFolder);
    const qint64 inputBytes = QFileInfo(sets.filePath(SavedRecordSets::UsersFile)).size() +
                              QFileInfo(sets.filePath(SavedRecordSets::GroupsFile)).size() +
                              QFileInfo(sets.filePath(SavedRecordSets::ComputersFile)).size();

    const qint64 beforeReportKiB = peakResidentKiB();

    QTemporaryDir folder;
    if (!folder.isValid())
        throw Error(QStringLiteral("Cannot make a temporary folder for the report: %1")
                        .arg(folder.errorString()));
    const QString output = keepFolder.isEmpty()
                               ? folder.filePath(QStringLiteral("Quorvel.pdf"))
                               : QDir(keepFolder)
                                     .filePath(QStringLiteral("Quorvel-%1-%2-%3t.pdf")
                                                   .arg(QLatin1String(kind.name))
                                                   .arg(accounts)
                                                   .arg(threadsSetting()));

    std::vector<std::string> prefixes;
    for (const Section &section : kSections)
        prefixes.emplace_back(section.titlePrefix);
    QElapsedTimer clock;
    clock.start();
    auto owned = std::make_unique<PhaseTimingBackend>(std::move(pdfBackend), clock, prefixes);
    PhaseTimingBackend *backend = owned.get();
    const CollectionClock collectionClock;
    ReportDocument document(resourceFolderResolver(), std::move(owned), &collectionClock);
    clock.restart();
    // The sets are read as --data reads them: from the files, a piece at a time.
    document.CreateReport(resource_path(QStringLiteral("Images\\logo.png")),
                          resource_path(QStringLiteral("Covers\\Cover-01.png")),
                          readSavedRecordSets(setsFolder), output);
    const qint64 reportNs = clock.nsecsElapsed();
    const qint64 peakKiB = peakResidentKiB();

    QHash<QString, QString> result;
    result.insert(QStringLiteral("accounts"), QString::number(accounts));
    result.insert(QStringLiteral("report"), QString::number(seconds(reportNs), 'f', 3));
    result.insert(QStringLiteral("peak_kib"), QString::number(peakKiB));
    result.insert(QStringLiteral("before_report_kib"), QString::number(beforeReportKiB));
    result.insert(QStringLiteral("input_bytes"), QString::number(inputBytes));
    result.insert(QStringLiteral("file_bytes"), QString::number(QFileInfo(output).size()));
    result.insert(QStringLiteral("pages"), QString::number(pdfPages(output)));
    result.insert(QStringLiteral("drawn_pages"), QString::number(backend->pages()));
    result.insert(QStringLiteral("sha256"), fileDigest(output));

    // Each section lasts from its title to the next section's title; a section that drew no
    // title (a set without records) counts with the one before it.
    struct Boundary {
        QString name;
        qint64 atNs;
    };
    std::vector<Boundary> boundaries{{QStringLiteral("cover"), 0}};
    for (std::size_t i = 0; i < std::size(kSections); ++i) {
        if (backend->marks()[i].atNs >= 0)
            boundaries.push_back(
                {QString::fromLatin1(kSections[i].name), backend->marks()[i].atNs});
    }
    boundaries.push_back({QStringLiteral("write"), backend->saveStartNs()});
    boundaries.push_back({QString(), backend->saveEndNs()});
    for (std::size_t i = 0; i + 1 < boundaries.size(); ++i)
        result.insert(
            QStringLiteral("t_") + boundaries[i].name,
            QString::number(seconds(boundaries[i + 1].atNs - boundaries[i].atNs), 'f', 3));

    QString line = kResultTag;
    for (auto it = result.cbegin(); it != result.cend(); ++it)
        line += u' ' + it.key() + u'=' + it.value();
    QTextStream(stdout) << line << Qt::endl;
}

// Renders the report of one hostile case and prints its RESULT line for the parent.
void runCase(const QString &name) {
    if (!QDir::setCurrent(QStringLiteral(QUORVEL_BENCH_RESOURCES)))
        throw Error(QStringLiteral("The resource folder %1 is missing; the report draws its images "
                                   "from there.")
                        .arg(QStringLiteral(QUORVEL_BENCH_RESOURCES)));
    // These seconds cover CreateReport alone, because runHostileCase starts its timer after the
    // domain is built. The peak printed below covers the process so far, the building of the
    // domain included. An unknown name throws.
    const double seconds = runHostileCase(name);
    QTextStream(stdout) << kResultTag << " case=" << name
                        << " report=" << QString::number(seconds, 'f', 3)
                        << " peak_kib=" << peakResidentKiB() << Qt::endl;
}

// Reads one hostile file of `mebibytes` MiB and prints its RESULT line for the parent.
void runReaderChild(const QString &name, int mebibytes) {
    QString outcome;
    const double seconds = runReaderCase(name, mebibytes, outcome);
    QTextStream(stdout) << kResultTag << " read=" << QString::number(seconds, 'f', 3)
                        << " peak_kib=" << peakResidentKiB()
                        << " outcome=" << QString::fromLatin1(QUrl::toPercentEncoding(outcome))
                        << Qt::endl;
}

// The RESULT line of a child's standard output as key-value pairs; empty when there is none.
QHash<QString, QString> parseResult(const QString &childOutput) {
    QHash<QString, QString> result;
    for (const QString &line : childOutput.split(u'\n')) {
        // Anything else a child prints to standard output is passed over, so a stray message does
        // not spoil the result.
        if (!line.startsWith(kResultTag + u' '))
            continue;
        for (const QString &pair :
             line.mid(kResultTag.size() + 1).split(u' ', Qt::SkipEmptyParts)) {
            // Splits at the first equals sign, so a value could itself contain one. A word without
            // the sign, or with nothing before it, is dropped.
            const qsizetype equals = pair.indexOf(u'=');
            if (equals > 0)
                result.insert(pair.left(equals), pair.mid(equals + 1));
        }
    }
    return result;
}

// The scale says how many of the value's units make one MiB: 1024 for KiB, 1024 * 1024 for bytes.
// "2560" with 1024 gives "2.5". A missing value arrives as an empty string and prints as 0.0.
QString mib(const QString &value, int scale) {
    return QString::number(value.toDouble() / scale, 'f', 1);
}

// Text longer than the width is not cut but pushes the rest of the row to the right, so a heading
// has to be shorter than its column to stay apart from its neighbour.
QString column(const QString &text, int width) {
    return text.rightJustified(width);
}

// The CPUs this process may run on, in order; empty where that cannot be known.
QList<int> allowedCpus() {
    QList<int> cpus;
#if defined(Q_OS_LINUX)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (CPU_ISSET(cpu, &set))
                cpus.append(cpu);
        }
    }
#endif
    return cpus;
}

// Runs this program again with `arguments`; the child's RESULT pairs, or its failure in `failure`.
// With `cores` > 0 the child runs on the first `cores` CPUs this process may use (where the
// system lets a process choose) and writes its report on as many threads.
QHash<QString, QString> runChild(const QStringList &arguments, QString &failure, int cores = 0) {
    QProcess child;
    child.setProcessChannelMode(QProcess::SeparateChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (cores > 0) {
        environment.insert(QStringLiteral("QUORVEL_THREADS"), QString::number(cores));
#if defined(Q_OS_LINUX)
        const QList<int> cpus = allowedCpus();
        if (cpus.size() < cores) {
            failure = QStringLiteral("%1 cores asked for, but this process may run on %2 (see "
                                     "BENCH_CPU)")
                          .arg(cores)
                          .arg(cpus.size());
            return {};
        }
        cpu_set_t set;
        CPU_ZERO(&set);
        for (int i = 0; i < cores; ++i)
            CPU_SET(cpus[i], &set);
        child.setChildProcessModifier([set] {
            if (sched_setaffinity(0, sizeof set, &set) != 0)
                ::_exit(125);
        });
#endif
    }
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    child.waitForFinished(-1);
    const QHash<QString, QString> result =
        parseResult(QString::fromUtf8(child.readAllStandardOutput()));
    const QString errors = QString::fromUtf8(child.readAllStandardError()).trimmed();
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0 || result.isEmpty()) {
        failure = errors.isEmpty() ? child.errorString() : errors;
        return {};
    }
    return result;
}

// One line per hostile case: its report time and peak memory; the number of failed cases.
int runCases(const QStringList &names, QTextStream &out) {
    out << "Hostile input: the report of a " << kHostileBaseAccounts
        << "-account domain with one part made large, each case in a process of its own."
        << Qt::endl;
    constexpr int kCaseWidth = 22; // the longest case name and a gap
    out << column(QStringLiteral("case"), kCaseWidth) << column(QStringLiteral("report s"), 10)
        << column(QStringLiteral("peak RSS MiB"), 14) << "  what" << Qt::endl;
    int failures = 0;
    for (const QString &name : names) {
        QString failure;
        const QHash<QString, QString> result =
            runChild({QStringLiteral("--case"), name}, failure, 1);
        if (result.isEmpty()) {
            ++failures;
            out << column(name, kCaseWidth) << "   failed: " << failure << Qt::endl;
            continue;
        }
        out << column(name, kCaseWidth) << column(result.value(QStringLiteral("report")), 10)
            << column(mib(result.value(QStringLiteral("peak_kib")), 1024), 14) << "  "
            << hostileCaseDescription(name) << Qt::endl;
    }
    return failures;
}

// One line per reader case and size: read time, peak memory and what the reader said; time and
// memory should grow no faster than the size, memory hardly at all. The number of failed runs.
int runReaderCases(const QList<int> &mebibytes, QTextStream &out) {
    out << "Record reader on hostile users files, each read in a process of its own (the file "
           "is written first, a MiB at a time)."
        << Qt::endl;
    out << column(QStringLiteral("case"), 12) << column(QStringLiteral("MiB"), 6)
        << column(QStringLiteral("read s"), 9) << column(QStringLiteral("peak RSS MiB"), 14)
        << "  outcome" << Qt::endl;
    int failures = 0;
    for (const QString &name : readerCaseNames()) {
        for (const int size : mebibytes) {
            QString failure;
            const QHash<QString, QString> result =
                runChild({QStringLiteral("--reader-case"), name, QStringLiteral("--mib"),
                          QString::number(size)},
                         failure);
            out << column(name, 12) << column(QString::number(size), 6);
            if (result.isEmpty()) {
                ++failures;
                out << "   failed: " << failure << Qt::endl;
                continue;
            }
            out << column(result.value(QStringLiteral("read")), 9)
                << column(mib(result.value(QStringLiteral("peak_kib")), 1024), 14) << "  "
                << readerCaseDescription(name) << ": "
                << QUrl::fromPercentEncoding(result.value(QStringLiteral("outcome")).toLatin1())
                << Qt::endl;
        }
    }
    out << Qt::endl;
    return failures;
}

// Measures one domain at every size on each number of cores, each run in a child process, and
// prints its two tables (with `wholeRuns`, each size's whole quorvel-report runs below its row);
// returns the number of runs that failed.
int runDomain(const DomainKind &kind, const QList<int> &sizes, const QList<int> &coreCounts,
              bool wholeRuns, const QString &backendName, const QString &keepFolder,
              QTextStream &out) {
    out << "Domain \"" << kind.name << "\": " << kind.description << '.' << Qt::endl;
    const auto cores = [](int count) {
        return count == 1 ? QStringLiteral("1 core") : QStringLiteral("%1 cores").arg(count);
    };
    out << column(QStringLiteral("accounts"), 10);
    for (const int count : coreCounts)
        out << column(QStringLiteral("s ") + cores(count), 14)
            << column(QStringLiteral("MiB ") + cores(count), 15);
    out << column(QStringLiteral("pages"), 10) << column(QStringLiteral("file MiB"), 10);
    if (coreCounts.size() > 1)
        out << "  same file";
    out << Qt::endl;

    // Each run's RESULT pairs with "cores" added, in the order of the phase table.
    QList<QHash<QString, QString>> results;
    int failures = 0;
    for (const int size : sizes) {
        QTemporaryDir setFolder;
        QString failure;
        QHash<QString, QString> generated;
        if (!setFolder.isValid()) {
            failure = QStringLiteral("cannot make a temporary folder for the sets: %1")
                          .arg(setFolder.errorString());
        } else {
            generated = runChild(QStringList{QStringLiteral("--generate"), QString::number(size),
                                             QStringLiteral("--domains"), QLatin1String(kind.name),
                                             QStringLiteral("--sets"), setFolder.path()},
                                 failure);
        }
        if (generated.isEmpty()) {
            ++failures;
            out << column(QString::number(size), 10) << "   failed: " << failure << Qt::endl;
            continue;
        }

        // The same sets on each number of cores, side by side.
        QList<QHash<QString, QString>> row;
        QStringList failed;
        for (const int count : coreCounts) {
            QStringList arguments{QStringLiteral("--one"),     QString::number(size),
                                  QStringLiteral("--backend"), backendName,
                                  QStringLiteral("--domains"), QLatin1String(kind.name),
                                  QStringLiteral("--sets"),    setFolder.path()};
            // An empty --keep would make the child keep its report in the resource folder.
            if (!keepFolder.isEmpty())
                arguments << QStringLiteral("--keep") << keepFolder;
            QString runFailure;
            QHash<QString, QString> result = runChild(arguments, runFailure, count);
            if (result.isEmpty()) {
                ++failures;
                failed << cores(count) + QStringLiteral(": ") + runFailure;
            } else {
                result.insert(generated);
                result.insert(QStringLiteral("cores"), QString::number(count));
                results.append(result);
            }
            row.append(result);
        }
        out << column(QString::number(size), 10);
        QString pages;
        QString fileMiB;
        QSet<QString> digests;
        for (const QHash<QString, QString> &result : row) {
            if (result.isEmpty()) {
                out << column(QStringLiteral("failed"), 14) << column(QStringLiteral("-"), 15);
                continue;
            }
            out << column(result.value(QStringLiteral("report")), 14)
                << column(mib(result.value(QStringLiteral("peak_kib")), 1024), 15);
            pages = result.value(QStringLiteral("pages"));
            fileMiB = mib(result.value(QStringLiteral("file_bytes")), 1024 * 1024);
            digests.insert(result.value(QStringLiteral("sha256")));
        }
        out << column(pages, 10) << column(fileMiB, 10);
        if (coreCounts.size() > 1)
            out << (digests.size() == 1 ? "  yes" : "  NO");
        out << Qt::endl;
        for (const QString &message : failed)
            out << "  failed on " << message << Qt::endl;
        if (digests.size() > 1)
            ++failures; // the number of threads must never change the file
        for (const QHash<QString, QString> &result : row) {
            if (!result.isEmpty() && result.value(QStringLiteral("pages")) !=
                                         result.value(QStringLiteral("drawn_pages")))
                out << "  warning: the file has " << result.value(QStringLiteral("pages"))
                    << " pages, but " << result.value(QStringLiteral("drawn_pages"))
                    << " were drawn" << Qt::endl;
        }
        if (wholeRuns && !bench::printJobRuns(setFolder.path(), allowedCpus(), out))
            ++failures;
    }
    if (results.isEmpty()) {
        out << Qt::endl;
        return failures;
    }

    out << Qt::endl;
    const QStringList keys = {QStringLiteral("generate"),      QStringLiteral("parse_sort"),
                              QStringLiteral("t_cover"),       QStringLiteral("t_enabled"),
                              QStringLiteral("t_disabled"),    QStringLiteral("t_groups"),
                              QStringLiteral("t_logon_hours"), QStringLiteral("t_computers"),
                              QStringLiteral("t_write"),       QStringLiteral("security")};
    const QStringList names = {QStringLiteral("generate"),   QStringLiteral("parse+sort"),
                               QStringLiteral("cover+sort"), QStringLiteral("enabled"),
                               QStringLiteral("disabled"),   QStringLiteral("groups"),
                               QStringLiteral("logon hrs"),  QStringLiteral("computers"),
                               QStringLiteral("write"),      QStringLiteral("sec checks")};
    out << column(QStringLiteral("accounts"), 10) << column(QStringLiteral("cores"), 6);
    for (const QString &name : names)
        out << column(name, 11);
    out << column(QStringLiteral("input MiB"), 11) << column(QStringLiteral("RSS0 MiB"), 11)
        << Qt::endl;
    for (const QHash<QString, QString> &result : results) {
        out << column(result.value(QStringLiteral("accounts")), 10)
            << column(result.value(QStringLiteral("cores")), 6);
        for (const QString &key : keys)
            out << column(result.value(key, QStringLiteral("-")), 11);
        out << column(mib(result.value(QStringLiteral("input_bytes")), 1024 * 1024), 11)
            << column(mib(result.value(QStringLiteral("before_report_kib")), 1024), 11) << Qt::endl;
    }
    out << Qt::endl;
    return failures;
}

int runAll(const QList<const DomainKind *> &domains, const QList<int> &sizes,
           const QList<int> &coreCounts, bool wholeRuns, const QStringList &caseNames,
           const QList<int> &readerSizes, const QString &backendName, const QString &keepFolder) {
    makeBackend(backendName); // refuses an unknown name before any child starts
    QTextStream out(stdout);
    out << "Quorvel benchmark: synthetic domains, seed 0x" << QString::number(kDefaultSeed, 16)
        << ", " << QStringLiteral(QUORVEL_BENCH_BUILD_TYPE) << " build, PDF backend " << backendName
        << "; each size is generated into files by one process and reported by another."
        << Qt::endl;
    if (QStringLiteral(QUORVEL_BENCH_BUILD_TYPE) != u"Release")
        out << "Note: not a Release build; `make bench` measures a Release build." << Qt::endl;
    out << "Seconds per step: \"generate\" makes the set files (not part of the report); a "
           "section runs from its"
        << Qt::endl
        << "title to the next one's, so \"cover+sort\" holds reading the three files and sorting "
           "the users, and \"logon hrs\""
        << Qt::endl
        << "sorting the computers; \"parse+sort\" reads the files and sorts the sets on their "
           "own, in the generating"
        << Qt::endl
        << "process; \"sec checks\" runs the security checks over the read sets (--security). "
           "Input MiB: the three"
        << Qt::endl
        << "report set files; RSS0: peak resident size before the report." << Qt::endl
        << "On N cores the report runs held to the first N cores this program may use, writing on "
           "N threads (QUORVEL_THREADS);"
        << Qt::endl
        << "\"same file\" says whether every number of cores wrote the same bytes." << Qt::endl
        << Qt::endl;

    int failures = 0;
    for (const DomainKind *kind : domains)
        failures += runDomain(*kind, sizes, coreCounts, wholeRuns, backendName, keepFolder, out);
    if (!caseNames.isEmpty())
        failures += runCases(caseNames, out);
    if (!readerSizes.isEmpty())
        failures += runReaderCases(readerSizes, out);
    return failures == 0 ? 0 : 1;
}

// "shared,distinct" as domain kinds, in the order given; throws Error on anything else.
QList<const DomainKind *> parseDomains(const QString &text) {
    QList<const DomainKind *> domains;
    for (const QString &part : text.split(u',', Qt::SkipEmptyParts)) {
        const DomainKind *kind = &domainKind(part.trimmed());
        // Naming a domain twice measures it once. Comparing pointers is enough, as domainKind
        // returns the same entry for the same name.
        if (!domains.contains(kind))
            domains.append(kind);
    }
    // Reached when the text holds nothing but commas or is empty. The check also lets main call
    // constFirst on the list.
    if (domains.isEmpty())
        throw Error(QStringLiteral("--domains needs shared, distinct or both."));
    return domains;
}

// "all", "none" or names of hostile cases separated by commas; throws Error on an unknown name.
QStringList parseCases(const QString &text) {
    // "all" and "none" count only as the complete text; inside a list, as in "all,groups-10000",
    // they are taken for case names and refused.
    if (text == u"all")
        return hostileCaseNames();
    if (text == u"none")
        return {};
    // Unlike domains, a case named twice is run twice. A text of commas alone leaves the list
    // empty, which has the effect of "none".
    QStringList names;
    for (const QString &part : text.split(u',', Qt::SkipEmptyParts)) {
        const QString name = part.trimmed();
        (void)hostileCaseDescription(name); // refuses an unknown name before any child starts
        names << name;
    }
    return names;
}

// "1,4" as numbers of cores to run each size on; throws Error on anything else.
QList<int> parseCores(const QString &text) {
    QList<int> counts;
    for (const QString &part : text.split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int count = part.trimmed().toInt(&ok);
        if (!ok || count < 1 || count > MostThreads)
            throw Error(QStringLiteral("\"%1\" is not a number of cores; give whole numbers from 1 "
                                       "to %2, separated by commas.")
                            .arg(part)
                            .arg(MostThreads));
        if (!counts.contains(count))
            counts.append(count);
    }
    if (counts.isEmpty())
        throw Error(QStringLiteral("--cores needs at least one number of cores."));
    return counts;
}

// "1000,10000" as sizes; throws Error on anything else.
QList<int> parseSizes(const QString &text) {
    QList<int> sizes;
    for (const QString &part : text.split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        // Underscores may group digits, so "10_000" is read as 10000. Text that is no whole
        // number, or that overflows int, leaves ok false and is refused below.
        const int size = part.trimmed().remove(u'_').toInt(&ok);
        if (!ok || size < 1 || size > kMaxAccounts)
            throw Error(QStringLiteral("\"%1\" is not a domain size; give whole numbers from 1 to "
                                       "%2, separated by commas.")
                            .arg(part)
                            .arg(kMaxAccounts));
        // Order and repeats are kept, so "1000,1000" measures the same size twice.
        sizes.append(size);
    }
    // Because an empty list throws, main can take constFirst of the result for --generate and
    // --one.
    if (sizes.isEmpty())
        throw Error(QStringLiteral("--sizes needs at least one domain size."));
    return sizes;
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quorvel-bench"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Renders the Quorvel report of synthetic domains and prints time, pages, file size and "
        "peak memory per size."));
    parser.addHelpOption();
    const QCommandLineOption sizes(QStringLiteral("sizes"),
                                   QStringLiteral("Domain sizes, comma-separated."),
                                   QStringLiteral("N,N,..."), QStringLiteral("1000,10000,100000"));
    const QCommandLineOption cores(
        QStringLiteral("cores"),
        QStringLiteral("Numbers of cores, comma-separated: each size is reported on each, held to "
                       "the first cores this program may use and writing on as many threads."),
        QStringLiteral("N,N,..."), QStringLiteral("1,4"));
    QCommandLineOption one(QStringLiteral("one"),
                           QStringLiteral("Measure one size in this process (used internally)."),
                           QStringLiteral("N"));
    one.setFlags(QCommandLineOption::HiddenFromHelp);
    const QCommandLineOption backend(
        QStringLiteral("backend"),
        QStringLiteral("PDF backend: file (Quorvel's own writer, the report's default) or haru."),
        QStringLiteral("NAME"), QStringLiteral("file"));
    const QCommandLineOption keep(
        QStringLiteral("keep"),
        QStringLiteral("Keep each report as DIR/Quorvel-N.pdf instead of a temporary file."),
        QStringLiteral("DIR"));
    const QCommandLineOption domains(
        QStringLiteral("domains"),
        QStringLiteral("Synthetic domains, comma-separated: shared (a few logon-hours patterns) "
                       "and distinct (each enabled account its own)."),
        QStringLiteral("NAME,..."), QStringLiteral("shared,distinct"));
    const QCommandLineOption noWholeRuns(
        QStringLiteral("no-whole-runs"),
        QStringLiteral("Leave out the whole quorvel-report runs (plain against --summary "
                       "--history --csv) below each size."));
    const QCommandLineOption caseList(
        QStringLiteral("cases"),
        QStringLiteral("Hostile-input cases: all, none, or names from %1.")
            .arg(hostileCaseNames().join(QStringLiteral(", "))),
        QStringLiteral("LIST"), QStringLiteral("all"));
    QCommandLineOption generate(QStringLiteral("generate"),
                                QStringLiteral("Generate one size into --sets (used internally)."),
                                QStringLiteral("N"));
    generate.setFlags(QCommandLineOption::HiddenFromHelp);
    QCommandLineOption setsFolder(
        QStringLiteral("sets"),
        QStringLiteral("The folder of a generated domain's sets (used internally)."),
        QStringLiteral("DIR"));
    setsFolder.setFlags(QCommandLineOption::HiddenFromHelp);
    QCommandLineOption oneCase(QStringLiteral("case"),
                               QStringLiteral("Measure one hostile case in this process (used "
                                              "internally)."),
                               QStringLiteral("NAME"));
    oneCase.setFlags(QCommandLineOption::HiddenFromHelp);
    const QCommandLineOption readerSizes(
        QStringLiteral("reader-mib"),
        QStringLiteral("Sizes in MiB of the record reader's hostile files (%1), or none.")
            .arg(readerCaseNames().join(QStringLiteral(", "))),
        QStringLiteral("N,N,..."), QStringLiteral("64,128,256"));
    QCommandLineOption oneReaderCase(
        QStringLiteral("reader-case"),
        QStringLiteral("Read one hostile file in this process (used internally)."),
        QStringLiteral("NAME"));
    oneReaderCase.setFlags(QCommandLineOption::HiddenFromHelp);
    QCommandLineOption readerCaseSize(QStringLiteral("mib"),
                                      QStringLiteral("Its size in MiB (used internally)."),
                                      QStringLiteral("N"));
    readerCaseSize.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOptions({sizes, domains, cores, one, generate, setsFolder, backend, keep, noWholeRuns,
                       caseList, oneCase, readerSizes, oneReaderCase, readerCaseSize});
    parser.process(app);

    // Children start in the resource folder, so the folder to keep reports in is made absolute
    // here.
    QString keepFolder;
    if (parser.isSet(keep)) {
        keepFolder = QDir(parser.value(keep)).absolutePath();
        if (!QDir().mkpath(keepFolder)) {
            QTextStream(stderr) << "quorvel-bench: cannot create the folder " << keepFolder
                                << Qt::endl;
            return 2;
        }
    }

    try {
        const QList<const DomainKind *> kinds = parseDomains(parser.value(domains));
        if (parser.isSet(generate)) {
            runGenerate(parseSizes(parser.value(generate)).constFirst(), *kinds.constFirst(),
                        QDir(parser.value(setsFolder)).absolutePath());
            return 0;
        }
        if (parser.isSet(one)) {
            runOne(parseSizes(parser.value(one)).constFirst(), *kinds.constFirst(),
                   QDir(parser.value(setsFolder)).absolutePath(), parser.value(backend),
                   keepFolder);
            return 0;
        }
        if (parser.isSet(oneCase)) {
            runCase(parser.value(oneCase));
            return 0;
        }
        if (parser.isSet(oneReaderCase)) {
            runReaderChild(parser.value(oneReaderCase),
                           parseSizes(parser.value(readerCaseSize)).constFirst());
            return 0;
        }
        const QString readerList = parser.value(readerSizes);
        return runAll(kinds, parseSizes(parser.value(sizes)), parseCores(parser.value(cores)),
                      !parser.isSet(noWholeRuns), parseCases(parser.value(caseList)),
                      readerList == u"none" ? QList<int>() : parseSizes(readerList),
                      parser.value(backend), keepFolder);
    } catch (const Error &error) {
        QTextStream(stderr) << "quorvel-bench: " << error.message() << Qt::endl;
        return 2;
    }
}
