// The report job, step by step: images, output folder, report path, record sets, report.
#include "job/report_job.h"

#include "common/error.h"
#include "common/input_file.h"
#include "directory/record_source.h"
#include "directory/saved_record_sets.h"
#include "job/report_front_end.h"
#include "job/report_progress.h"
#include "job/resource_folder.h"
#include "report/report_document.h"
#include "report/report_observer.h"

#include <QFileInfo>
#include <QTextStream>

#include <new>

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

// Each set the source begins is a step of the run: shown, and a point where a stop is obeyed.
class ReportJob::CollectionProgress : public CollectionObserver {
public:
    explicit CollectionProgress(ReportJob &job)
        : m_job(job) {}

    void usingSampleData(bool forWantOfADomain) override {
        m_job.m_sampleData = true;
        // Said where the user looks, without changing the status texts: a report of invented
        // accounts must not pass for the domain's.
        m_job.m_usedSampleData = forWantOfADomain;
        if (forWantOfADomain)
            QTextStream(stderr) << SampleDataNote << Qt::endl;
    }
    void collecting(QLatin1StringView set) override {
        m_job.progress(progressStep(ReportProgress::Step::Collecting, set));
    }

private:
    ReportJob &m_job;
};

// Each section of the document is a step of the run: shown, and a point where a stop is obeyed.
class ReportJob::DocumentProgress : public ReportObserver {
public:
    explicit DocumentProgress(ReportJob &job)
        : m_job(job) {}

    void sectionStarted(const QString &title, qsizetype count, const QString &unit) override {
        m_job.progress(progressStep(ReportProgress::Step::Drawing, title, count, unit));
    }
    void writingStarted() override { m_job.progress(progressStep(ReportProgress::Step::Writing)); }

private:
    ReportJob &m_job;
};

ReportJob::ReportJob(ReportFrontEnd &frontEnd, RecordSource &source, ReportWriter writer)
    : m_frontEnd(frontEnd)
    , m_source(source)
    , m_writer(std::move(writer)) {}

void ReportJob::drawReport(const QString &Logo, const QString &Cover, RecordSets Sets,
                           const QString &Output) {
    if (m_writer) {
        m_writer(Logo, Cover, std::move(Sets), Output);
        return;
    }
    DocumentProgress observer(*this);
    ReportDocument document;
    document.setObserver(&observer);
    document.CreateReport(Logo, Cover, std::move(Sets), Output);
}

void ReportJob::throwIfStopped() const {
    if (m_stop.stop_requested())
        throw Error(QStringLiteral("the run was stopped before the report was written"));
}

void ReportJob::progress(ReportProgress reached) {
    throwIfStopped();
    reached.sampleData = m_sampleData;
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
        const QString text = QStringLiteral("Report failed: ") + failureReason(failure);
        m_frontEnd.showStatus(text);
        QTextStream(stderr) << text << Qt::endl;
        return false;
    }
}

QString ReportJob::run() {
    m_elapsed.start();
    m_sampleData = false;
    m_usedSampleData = false;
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
    if (!isExistingFolder(folder)) {
        m_frontEnd.BrowseRptPath();
        throwIfStopped();
        m_frontEnd.SaveRptConfigurations();
        folder = m_frontEnd.reportSettings().outputFolder;
        // A cancelled choice must not end in a report at the root of the drive.
        if (!isExistingFolder(folder))
            throw Error(QStringLiteral("no output folder chosen"));
    }

    const QString reportPath = folder + ReportFileName;
    m_frontEnd.showStatus(QStringLiteral("Generating Report... [ ") + reportPath +
                          QStringLiteral(" ]"));

    step = m_source.collectionStep();
    throwIfStopped();
    CollectionProgress collection(*this);
    RecordSets sets = m_source.collect(collection);
    throwIfStopped();

    if (!m_saveDataFolder.isEmpty()) {
        step = "saving the record sets";
        saveRecordSets(m_saveDataFolder, sets);
    }

    step = "drawing the report";
    drawReport(logo, cover, std::move(sets), reportPath);

    m_reportPath = reportPath;
    m_frontEnd.showStatus(QStringLiteral("Report created: [ ") + reportPath + QStringLiteral(" ]"));
    return reportPath;
}

} // namespace quorvel
