// The report job: from the report settings to a written report file, the same for the desktop
// window and for quorvel-report.
#pragma once

#include "directory/data_source.h"
#include "directory/record_sets.h"
#include "job/report_extras.h"
#include "report/report_findings.h"
#include "security/security_assessment.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QString>

#include <functional>
#include <optional>
#include <stop_token>

namespace quorvel {

class BackgroundStep;
class PreparedSets;
class RecordSource;
class RunHistory;
class ReportFrontEnd;
struct ReportProgress;

class ReportJob {
public:
    // Draws the whole report and writes it to `Output` without leaving a partial file; throws
    // Error on failure. The arguments come in the order of ReportDocument::CreateReport.
    using ReportWriter = std::function<void(const QString &Logo, const QString &Cover,
                                            const RecordSets &Sets, const QString &Output)>;

    // The record sets come from `source`, which the front end chose. The default writer draws a
    // new ReportDocument and reports each of its sections as progress.
    ReportJob(ReportFrontEnd &frontEnd, RecordSource &source, ReportWriter writer = {});

    // Once `token` is stopped the run ends at its next step, through the failure path: no
    // report file and no temporary file are left. The script shell is stopped separately.
    void setStopToken(std::stop_token token) { m_stop = std::move(token); }

    // A missing output folder is made right before the report is drawn (and removed again when
    // the report fails) instead of being asked for: the command line's way.
    void setMakeOutputFolder(bool make) { m_makeOutputFolder = make; }

    // Writes the three sets the run used to users.json, groups.json and computers.json in
    // `folder` (created when missing) before the report is drawn.
    void setSaveDataFolder(const QString &folder) { m_saveDataFolder = folder; }

    // The summary page, the changes since an earlier run, the history and the CSV files.
    void setExtras(ReportExtras extras) { m_extras = std::move(extras); }

    // The command: runs the job and shows the outcome in the status line. On failure the status
    // reads "Report failed: <reason>", the same line goes to standard error, and the result is
    // false. Never throws.
    bool CreateReport();

    // The job itself: returns the report file path once the file is written, throws Error at
    // the first step that fails ("out of memory while <step>" when memory ran out).
    QString run();

    // Whether the last run built its report from the built-in sample data because the host
    // check found no domain to read (not because the sample was the chosen source).
    [[nodiscard]] bool usedSampleData() const { return m_usedSampleData; }

    // The security findings of the last run, when its extras asked for them.
    [[nodiscard]] const std::optional<security::SecurityAssessment> &securityAssessment() const {
        return m_assessment;
    }

    // The report file the last run wrote; empty when it failed.
    [[nodiscard]] const QString &reportPath() const { return m_reportPath; }

    static inline const QString ReportFileName = QStringLiteral("/Quorvel.pdf");
    // The report file in `folder`, the folder as given: "out" and "out/" give "out/Quorvel.pdf",
    // "/" gives "/Quorvel.pdf".
    [[nodiscard]] static QString reportPathIn(const QString &folder);
    static inline const QString DefaultCover = QStringLiteral("Covers\\Cover-01.png");
    static inline const QString DefaultLogo = QStringLiteral("Images\\logo.png");
    // Written to standard error by default (and shown by the window) when usedSampleData()
    // holds; see ReportFrontEnd::showDataSource.
    static inline const QString SampleDataNote =
        QStringLiteral("Note: this host is a workstation or has no Windows PowerShell, so the "
                       "report shows the built-in sample data, not the domain.");

private:
    class CollectionProgress;
    class DocumentProgress;

    [[nodiscard]] QString runSteps(const char *&step);
    void drawReport(const QString &Logo, const QString &Cover, const PreparedSets &Sets,
                    const QString &Output);
    // Throws when a stop was requested; otherwise tells the front end.
    void progress(ReportProgress reached);
    void throwIfStopped() const;
    // Waits for a step done beside the run and throws its failure, or kStopped when the run was
    // stopped meanwhile.
    void waitFor(BackgroundStep &background) const;
    // How many threads the run may keep busy: QUORVEL_THREADS, else the cores available.
    [[nodiscard]] static int workerThreads();
    // The summary figures and the changes since an earlier run that the extras ask for.
    // `history` is the --history folder's, when one is given.
    [[nodiscard]] ReportFindings findings(const PreparedSets &sets, const QDateTime &now,
                                          const RunHistory *history) const;

    ReportFrontEnd &m_frontEnd;
    RecordSource &m_source;
    ReportWriter m_writer;
    QString m_saveDataFolder;
    bool m_makeOutputFolder = false;
    ReportExtras m_extras;
    std::optional<ReportFindings> m_findings;
    std::optional<security::SecurityAssessment> m_assessment;
    // The moment of the run, read once before the report is drawn.
    QDateTime m_runTime;
    // Where the last collection took its records from.
    DataSource m_dataSource;
    std::stop_token m_stop;
    QElapsedTimer m_elapsed;
    bool m_sampleData = false;
    bool m_fromFiles = false; // saved sets or the sample: read, not collected
    bool m_usedSampleData = false;
    QString m_reportPath;
};

} // namespace quorvel
