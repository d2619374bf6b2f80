// The report job, step by step: images, output folder, report path, record sets, report.
#include "job/report_job.h"

#include "common/atomic_file.h"
#include "common/clock.h"
#include "common/error.h"
#include "common/input_file.h"
#include "common/thread_count.h"
#include "directory/record_source.h"
#include "directory/saved_record_sets.h"
#include "job/background_step.h"
#include "job/csv_export.h"
#include "job/made_folder.h"
#include "job/output_group.h"
#include "job/report_front_end.h"
#include "job/report_progress.h"
#include "job/resource_folder.h"
#include "job/run_history.h"
#include "report/prepared_sets.h"
#include "report/report_document.h"
#include "report/report_observer.h"
#include "security/accepted_risks.h"
#include "security/findings_export.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#include <new>
#include <optional>

namespace quorvel {

namespace {

// The configured image, else the default image of the resource folder when the text is empty or
// names nothing or a folder. Anything else that is there but no image (a pipe, a device, a loop
// of links) is passed on, so that the report says what is wrong with it instead of quietly
// drawing the default.
QString imageOrDefault(const QString &text, const QString &defaultImage) {
    if (inputFilePresent(text) && !QFileInfo(text).isDir())
        return text;
    return resource_path(defaultImage);
}

bool isExistingFolder(const QString &text) {
    return !text.isEmpty() && QFileInfo(text).isDir();
}

// The run's one reading of the clock, so that the report's date and day counts, the summary, the
// CSV files and the history's run folder all tell the same moment.
class HeldTime final : public Clock {
public:
    explicit HeldTime(QDateTime time)
        : m_time(std::move(time)) {}
    QDateTime now() const override { return m_time; }

private:
    QDateTime m_time;
};

const QString kStopped = QStringLiteral("the run was stopped before the report was written");

// The report document that obeys a stop at every page it begins, so that a long section (the
// logon hours of 100,000 accounts) ends soon after a stop is asked for.
class StoppableDocument final : public ReportDocument {
public:
    StoppableDocument(const ResourceResolver &resources, const Clock *clock,
                      const std::stop_token &stop)
        : ReportDocument(resources, nullptr, clock)
        , m_stop(stop) {}

protected:
    void header() override {
        if (m_stop.stop_requested())
            throw Error(kStopped);
        ReportDocument::header();
    }

private:
    const std::stop_token &m_stop;
};

ReportProgress progressStep(ReportProgress::Step step, const QString &subject = {},
                            qsizetype count = -1, const QString &unit = {}) {
    ReportProgress progress;
    progress.step = step;
    progress.subject = subject;
    progress.count = count;
    progress.unit = unit;
    return progress;
}

} // namespace

// Each set the source begins and ends is a step of the run: shown, and a point where a stop is
// obeyed.
class ReportJob::CollectionProgress : public CollectionObserver {
public:
    explicit CollectionProgress(ReportJob &job)
        : m_job(job) {}

    void collectingFrom(const DataSource &source) override {
        m_job.m_dataSource = source;
        m_job.m_fromFiles = source.kind == DataSource::Kind::SampleData ||
                            source.kind == DataSource::Kind::SavedRecordSets;
        if (source.kind == DataSource::Kind::SampleData) {
            m_job.m_sampleData = true;
            // A report of invented accounts must not pass for the domain's: the front end says
            // where they came from, without changing the status texts.
            m_job.m_usedSampleData = !source.requested;
        }
        m_job.m_frontEnd.showDataSource(source);
    }
    void collecting(QLatin1StringView set) override {
        m_job.progress(progressStep(ReportProgress::Step::Collecting, set));
    }
    void collected(QLatin1StringView set, qsizetype count) override {
        // The groups set holds one record per member of a group; the unit is one record.
        QString unit =
            set == QLatin1StringView("groups") ? QStringLiteral("group member") : QString(set);
        if (unit.endsWith(u's'))
            unit.chop(1);
        m_job.progress(progressStep(ReportProgress::Step::Collecting, set, count, unit));
    }
    void notice(const QString &line) override { m_job.m_frontEnd.showNotice(line); }

private:
    ReportJob &m_job;
};

// Each section of the document is a step of the run: shown, and a point where a stop is obeyed.
class ReportJob::DocumentProgress : public ReportObserver {
public:
    explicit DocumentProgress(ReportJob &job)
        : m_job(job) {}

    void sectionStarted(const QString &title, qsizetype count, const QString &unit) override {
        m_section = progressStep(ReportProgress::Step::Drawing, title, count, unit);
        m_job.progress(m_section);
        m_shownAtMs = m_job.m_elapsed.elapsed();
    }
    void rowsDrawn(qsizetype done) override {
        // Twenty updates a second keep a fast section's count moving; more would only cost the
        // window's event queue.
        if (m_job.m_elapsed.elapsed() - m_shownAtMs < kRowProgressIntervalMs)
            return;
        ReportProgress reached = m_section;
        reached.done = done;
        m_job.progress(reached);
        m_shownAtMs = m_job.m_elapsed.elapsed();
    }
    void writingStarted() override { m_job.progress(progressStep(ReportProgress::Step::Writing)); }
    void progressNote(const QString &line) override { m_job.m_frontEnd.showNote(line); }

private:
    static constexpr qint64 kRowProgressIntervalMs = 50;

    ReportJob &m_job;
    ReportProgress m_section;
    qint64 m_shownAtMs = 0;
};

ReportJob::ReportJob(ReportFrontEnd &frontEnd, RecordSource &source, ReportWriter writer)
    : m_frontEnd(frontEnd)
    , m_source(source)
    , m_writer(std::move(writer)) {}

void ReportJob::drawReport(const QString &Logo, const QString &Cover, const PreparedSets &Sets,
                           const QString &Output) {
    if (m_writer) {
        m_writer(Logo, Cover, Sets.sets(), Output);
        return;
    }
    DocumentProgress observer(*this);
    const HeldTime runTime(m_runTime);
    StoppableDocument document(resourceFolderResolver(), &runTime, m_stop);
    document.setObserver(&observer);
    document.setFindings(m_findings ? &*m_findings : nullptr);
    document.setPreparedSets(&Sets);
    document.CreateReport(Logo, Cover, Sets.sets(), Output);
}

QString ReportJob::reportPathIn(const QString &folder) {
    const bool separated =
        folder.endsWith(u'/') || (QDir::separator() == u'\\' && folder.endsWith(u'\\'));
    return separated ? folder + ReportFileName.mid(1) : folder + ReportFileName;
}

void ReportJob::throwIfStopped() const {
    if (m_stop.stop_requested())
        throw Error(kStopped);
}

void ReportJob::waitFor(BackgroundStep &background) const {
    try {
        background.wait();
    } catch (...) {
        // A step that ended because the run was stopped says so as every other step does.
        throwIfStopped();
        throw;
    }
}

int ReportJob::workerThreads() {
    // A wrong QUORVEL_THREADS is named in its place in the run, where the sets are read or drawn.
    try {
        return threadsSetting();
    } catch (const Error &) {
        return 1;
    }
}

void ReportJob::progress(ReportProgress reached) {
    throwIfStopped();
    reached.sampleData = m_sampleData;
    reached.fromFiles = m_fromFiles;
    reached.elapsedMs = m_elapsed.elapsed();
    m_frontEnd.showProgress(reached);
    // A stop that came while the step was shown holds before the step is taken.
    throwIfStopped();
}

bool ReportJob::CreateReport() {
    try {
        run();
        return true;
    } catch (const std::exception &failure) {
        const QString text = reportFailedText(failureReason(failure));
        m_frontEnd.showStatus(text);
        QTextStream(stderr) << text << Qt::endl;
        return false;
    }
}

QString ReportJob::run() {
    m_elapsed.start();
    m_sampleData = false;
    m_fromFiles = false;
    m_usedSampleData = false;
    m_dataSource = {};
    m_reportPath.clear();
    // The step in hand, so that running out of memory can say where.
    const char *step = "starting the report";
    try {
        return runSteps(step);
    } catch (const std::bad_alloc &) {
        throw Error(QStringLiteral("out of memory while %1").arg(QLatin1String(step)));
    }
}

QString ReportJob::runSteps(const char *&step) {
    const ReportSettings initial = m_frontEnd.reportSettings();
    const QString cover = imageOrDefault(initial.cover, DefaultCover);
    const QString logo = imageOrDefault(initial.logo, DefaultLogo);

    QString folder = initial.outputFolder;
    const bool makeFolder = m_makeOutputFolder && !isExistingFolder(folder);
    if (makeFolder) {
        MadeFolder::checkCanMake(folder);
    } else if (!isExistingFolder(folder)) {
        m_frontEnd.BrowseRptPath();
        throwIfStopped();
        m_frontEnd.SaveRptConfigurations();
        folder = m_frontEnd.reportSettings().outputFolder;
        // A cancelled choice must not end in a report at the root of the drive.
        if (!isExistingFolder(folder))
            throw Error(QStringLiteral("no output folder chosen"));
    }

    const QString reportPath = reportPathIn(folder);
    m_frontEnd.showStatus(QStringLiteral("Generating Report... [ ") + reportPath +
                          QStringLiteral(" ]"));

    // A wrong exceptions file ends the run before the domain is read.
    std::vector<security::AcceptedRisk> exceptions;
    if (m_extras.securityWanted() && !m_extras.exceptionsFile.isEmpty()) {
        step = "reading the exceptions file";
        exceptions = security::readAcceptedRisks(m_extras.exceptionsFile);
    }

    step = m_source.collectionStep();
    throwIfStopped();
    m_source.setCollectSecurity(m_extras.securityWanted());
    CollectionProgress collection(*this);
    RecordSets sets = m_source.collect(collection);
    throwIfStopped();
    // The sorts and the account index that the report, the summary, the changes and the CSV
    // files share.
    const PreparedSets prepared(sets);

    // The additions work on the records the source gave; without them the sets are only drawn.
    m_findings.reset();
    m_assessment.reset();
    m_runTime = systemClock().now();
    const QDateTime &now = m_runTime;
    if (m_extras.securityWanted()) {
        step = "checking the security findings";
        m_assessment = security::assessSecurity(sets, now, m_extras.staleDays, exceptions);
        if (!m_assessment->collected) {
            // Judging nothing must not pass for a clean run: it fails before anything is written.
            if (m_extras.failOn)
                throw Error(QStringLiteral("--fail-on has nothing to judge: the record sets hold "
                                           "no security data"));
            m_frontEnd.showNotice(QStringLiteral("Note: the record sets hold no security data, so "
                                                 "no security check could be evaluated."));
        }
    }
    std::optional<RunHistory> history;
    if (!m_extras.historyFolder.isEmpty())
        history.emplace(m_extras.historyFolder,
                        [this](const QString &line) { m_frontEnd.showNotice(line); });
    if (m_extras.summary || history || !m_extras.compareFolder.isEmpty() ||
        m_extras.securitySection) {
        step = "comparing the record sets";
        m_findings = findings(prepared, now, history ? &*history : nullptr);
    }

    // Everything the run writes goes to hidden owner-only temporaries first and becomes visible
    // in one commit at the end, so that a failure or a stop at any step before leaves every
    // earlier file as it was and no folder that the run made.
    OutputGroup output;
    if (!m_saveDataFolder.isEmpty()) {
        step = "saving the record sets";
        throwIfStopped();
        if (!isExistingFolder(m_saveDataFolder))
            output.makeFolder(m_saveDataFolder,
                              QStringLiteral("the folder \"%1\" for the record sets"));
        saveRecordSets(m_saveDataFolder, sets);
    }

    // A run with nothing checked keeps no score: 0 would read as "nothing found".
    std::vector<RunHistory::ExtraFile> score;
    if (m_assessment && m_assessment->collected)
        score.push_back({security::kScoreFileName, security::scoreFileText(*m_assessment)});
    const bool csv = !m_extras.csvFolder.isEmpty();
    const auto makeCsvFolder = [&] {
        if (!isExistingFolder(m_extras.csvFolder))
            output.makeFolder(m_extras.csvFolder,
                              QStringLiteral("the folder \"%1\" for the CSV files"));
    };
    const auto writeCsv = [&](const std::stop_token &stop) {
        writeCsvFiles(m_extras.csvFolder, prepared, now, m_assessment ? &*m_assessment : nullptr,
                      stop);
    };
    std::optional<RunHistory::PendingRun> run;
    const auto keepDrawnReport = [&] {
        const QString drawn = output.pendingFile(reportPath);
        run->keepReport(drawn.isEmpty() ? reportPath : drawn);
    };

    step = "drawing the report";
    throwIfStopped();
    if (makeFolder)
        output.makeFolder(folder);
    // With more than one core, the CSV files and the history's sets are written while the report
    // is drawn, each on a thread of its own; their folders are made here first, and whatever
    // fails is met after the drawing, in the order the run writes them one after another. What
    // cannot be made here is left to that order too: the step then runs after the drawing and
    // fails in its place.
    const auto succeeds = [](const auto &take) {
        try {
            take();
            return true;
        } catch (const Error &) {
            return false;
        }
    };
    std::optional<BackgroundStep> csvStep;
    std::optional<BackgroundStep> historyStep;
    if (workerThreads() > 1) {
        // The report's orders are made here, where the drawing would make them, so that their
        // memory is taken where the earlier steps left room, not on the CSV files' thread.
        const auto makeOrders = [&prepared] {
            (void)prepared.accounts();
            (void)prepared.groupMembers();
            (void)prepared.computers();
        };
        if (csv && succeeds(makeOrders) && succeeds(makeCsvFolder)) {
            AtomicFile::Group &files = output.files();
            csvStep.emplace(
                "writing the CSV files",
                [&writeCsv, &files](const std::stop_token &stop) {
                    const AtomicFile::Group::Joined joined(files);
                    writeCsv(stop);
                },
                m_stop);
        }
        if (history && succeeds([&] { run.emplace(history->begin(now)); })) {
            historyStep.emplace(
                "keeping the run in the history",
                [&run, &sets, &score](const std::stop_token &stop) {
                    run->writeSets(sets, score, stop);
                },
                m_stop);
        }
    }
    drawReport(logo, cover, prepared, reportPath);

    if (csv) {
        step = "writing the CSV files";
        if (csvStep) {
            waitFor(*csvStep);
        } else {
            throwIfStopped();
            makeCsvFolder();
            writeCsv(m_stop);
        }
    }
    if (m_assessment && !m_extras.findingsJsonFile.isEmpty()) {
        step = "writing the findings";
        throwIfStopped();
        // A list of the domain's weak points: for its owner's eyes only.
        AtomicFile::write(m_extras.findingsJsonFile, security::findingsJson(*m_assessment, now),
                          QStringLiteral("the findings file \"%1\" cannot be written: %2"),
                          AtomicFile::Access::OwnerOnly);
    }
    if (history) {
        step = "keeping the run in the history";
        if (historyStep) {
            waitFor(*historyStep);
        } else {
            throwIfStopped();
            run.emplace(history->begin(now));
            run->writeSets(sets, score, m_stop);
        }
        keepDrawnReport();
    }

    // The last point where a stop holds: from here on the run's files are renamed into place one
    // after another, and nothing comes in between.
    step = "writing the report";
    throwIfStopped();
    output.commit();
    if (run) {
        try {
            history->removeOldest(run->commit(), m_extras.keep);
        } catch (const Error &error) {
            throw Error(QStringLiteral("the report \"%1\" was written, but %2")
                            .arg(reportPath, error.message()));
        }
    }

    m_reportPath = reportPath;
    m_frontEnd.showStatus(QStringLiteral("Report created: [ ") + reportPath + QStringLiteral(" ]"));
    return reportPath;
}

ReportFindings ReportJob::findings(const PreparedSets &prepared, const QDateTime &now,
                                   const RunHistory *history) const {
    const RecordSets &sets = prepared.sets();
    ReportFindings found;
    // A --save-data folder carries no run time; its users set tells when it was written.
    const auto savedAt = [](const QString &folder) {
        return QFileInfo(QDir(folder).filePath(SavedRecordSets::UsersFile)).lastModified();
    };
    if (m_extras.summary) {
        SummaryContext context;
        context.collectedAt = m_dataSource.kind == DataSource::Kind::SavedRecordSets
                                  ? savedAt(m_dataSource.location)
                                  : now;
        context.dataSource = dataSourceText(m_dataSource);
        context.staleDays = m_extras.staleDays;
        found.summary = summarize(sets, context, now, &prepared.accountIndex());
    }

    if (m_extras.securitySection && m_assessment) {
        found.security = *m_assessment;
        if (history) {
            for (const RunHistory::Run &run : history->runsUpTo(now)) {
                if (const std::optional<int> score = security::scoreOfRun(run.folder))
                    found.scoreTrend.push_back({run.time.toLocalTime(), *score});
            }
        }
        if (m_assessment->collected)
            found.scoreTrend.push_back({now, m_assessment->score});
    }

    QString earlier;
    QDateTime since;
    if (!m_extras.compareFolder.isEmpty()) {
        earlier = m_extras.compareFolder;
        since = savedAt(earlier);
    } else if (history) {
        if (const std::optional<RunHistory::Run> run = history->latest(now)) {
            earlier = run->folder;
            since = run->time.toLocalTime();
        } else {
            // The history's first run: nothing to compare with, and the report says so.
            Changes baseline;
            baseline.baseline = true;
            found.changes = std::move(baseline);
        }
    }
    if (!earlier.isEmpty()) {
        const RecordSets before = readSavedRecordSets(earlier, comparedFields(), &sets);
        found.changes = Changes{
            since, compareRecordSets(before, sets, m_extras.staleDays, &prepared.accountIndex())};
    }
    return found;
}

} // namespace quorvel
