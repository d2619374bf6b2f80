// The report document: page header and footer, the cover, and the assembly of the sections.
#include "report/report_document.h"

#include "build_config.h"
#include "common/clock.h"
#include "common/error.h"
#include "directory/record_reader.h"
#include "pdf/pdf_file_backend.h"
#include "report/page_reference_backend.h"
#include "report/prepared_sets.h"
#include "report/record_sort.h"
#include "report/report_date.h"
#include "report/report_observer.h"

#include <QHash>
#include <QStringList>

#include <cstdio>

namespace quorvel {

namespace {
// The page model draws through the page references, which keep a pointer for the document.
std::pair<std::unique_ptr<PdfBackend>, PageReferenceBackend *>
withPageReferences(std::unique_ptr<PdfBackend> backend) {
    // A null `backend` is replaced by the PDF file backend here, so the reference backend has one
    // to draw through in either case.
    auto references =
        std::make_unique<PageReferenceBackend>(backend ? std::move(backend) : makePdfFileBackend());
    // Taken before the move below, which empties `references`. The move hands over ownership but
    // leaves the object where it is, so the pointer stays good for as long as the PdfWriter base
    // owns the backend.
    PageReferenceBackend *pointer = references.get();
    return {std::move(references), pointer};
}
} // namespace

ReportDocument::ReportDocument(const ResourceResolver &resources,
                               std::unique_ptr<PdfBackend> backend, const Clock *clock)
    : ReportDocument(resources, withPageReferences(std::move(backend)), clock) {}

// The base takes ownership of the backend before the members are set, and it is destroyed after
// them, so `m_pageReferences` refers to a live object for the whole life of the document.
ReportDocument::ReportDocument(
    const ResourceResolver &resources,
    std::pair<std::unique_ptr<PdfBackend>, PageReferenceBackend *> backend, const Clock *clock)
    : PdfWriter(std::move(backend.first))
    , m_resources(resources)
    , m_clock(clock ? *clock : systemClock())
    , m_pageReferences(*backend.second) {}

// `run` gets a PageReferenceBackend of its own through the public constructor. Findings, prepared
// sets, observer and section pages are not copied: a section marked on the copy would not reach
// the model, so sections must be marked on the model.
ReportDocument::ReportDocument(const ReportDocument &model, std::unique_ptr<PdfBackend> run)
    : ReportDocument(model.m_resources, std::move(run), &model.m_clock) {
    Fecha = model.Fecha;
    Logo = model.Logo;
    GlobalX = model.GlobalX;
    GlobalY = model.GlobalY;
    FirstTimeinGroups = model.FirstTimeinGroups;
    LastYPosition = model.LastYPosition;
    Residuo = model.Residuo;
    m_reportTime = model.m_reportTime;
    // QHash shares its data until one side writes, so the copy is cheap, and an image the run
    // looks up later goes into its own table and not into the model's.
    m_images = model.m_images;
}

void ReportDocument::drawSectionRows(
    std::size_t count, const std::function<void(ReportDocument &, std::size_t)> &drawRow) {
    drawRows(
        count,
        [this](std::unique_ptr<PdfBackend> run) -> std::unique_ptr<PdfWriter> {
            // Plain `new`, because std::make_unique cannot reach the private constructor.
            return std::unique_ptr<ReportDocument>(new ReportDocument(*this, std::move(run)));
        },
        [&drawRow](PdfWriter &writer, std::size_t row) {
            // The cast holds because a writer is either this document or one made by the factory
            // above, and both are ReportDocuments.
            drawRow(static_cast<ReportDocument &>(writer), row);
        },
        [this](std::size_t) { rowDrawn(); });
}

void ReportDocument::header() {
    // The cover is page 1 and carries no header. This also lets drawPages() open that page before
    // `Fecha` and `Logo` are set; both are needed from page 2 on.
    if (pageNo() == 1)
        return;
    setTextColor(128, 128, 128);
    setDrawColor(128, 128, 128);
    setFont(QStringLiteral("Arial"), QStringLiteral("B"), 15);
    text(12, 12, QStringLiteral("Active Directory Health Report"));
    setFont(QStringLiteral("Arial"), QString(), 8);
    text(13, 16, Fecha);
    // Measured from the right edge, so the logo ends 10 mm short of it in portrait and in
    // landscape: on a page 215.9 mm wide it runs from 165.9 to 205.9.
    image(Logo, pageWidth() - 50, 3, 40, 13);
    // Whatever the starting height on the page, 20 mm puts the cursor below the rule at y 18, so
    // the page's content does not begin inside the header.
    lineFeed(20);
    line(11, 18, pageWidth() - 10, 18);
}

void ReportDocument::footer() {
    if (pageNo() == 1)
        return;
    setTextColor(128, 128, 128);
    setDrawColor(128, 128, 128);
    // The page number's cell is 5 mm high and starts 15 mm above the bottom edge, so it fills the
    // band between the two rules at h - 15 and h - 10.
    setY(-15);
    setFont(QStringLiteral("Arial"), QStringLiteral("I"), 8);
    const double w = pageWidth();
    const double h = pageHeight();
    line(11, h - 15, w - 10, h - 15);
    line(11, h - 10, w - 10, h - 10);
    text(12, h - 7,
         QStringLiteral("\u00A9 2024 %1.  Confidential, for internal use only.")
             .arg(QStringLiteral(QUORVEL_OWNER_NAME)));
    // {nb} stands for the total number of pages, which is not known while pages are still being
    // drawn; drawPages() turns the alias on before the first page.
    cell(0, 5, QStringLiteral("Page %1/{nb}").arg(pageNo()), Align::Center, After::Right);
}

void ReportDocument::drawCover(const QString &cover) {
    // The background goes first, over the whole page; drawn later it would hide the logo and the
    // texts.
    image(cover, 0, 0, kLetterShort, kLetterLong);
    image(Logo, 160, 15, 50, 17);
    setFont(QStringLiteral("Arial"), QStringLiteral("B"), 24);
    setXY(0, 80);
    cell(pageWidth(), 10, QStringLiteral("Active Directory Health Report"), Align::Center,
         After::NextLine);
    setFont(QStringLiteral("Arial"), QString(), 10);
    setXY(80, 88);
    cell(100, 10, QStringLiteral("Active Directory Reports - ") + Fecha, Align::Left,
         After::NextLine);
}

QString ReportDocument::resourceImage(const QString &relativePath) const {
    // The resolver may list a folder to match names ignoring case, and the grids ask for the
    // same few images thousands of times.
    auto found = m_images.constFind(relativePath);
    // The path is resolved before anything is inserted, so a resolver that throws leaves no entry
    // behind.
    if (found == m_images.cend())
        found = m_images.insert(relativePath, m_resources.path(relativePath));
    return *found;
}

const QDateTime &ReportDocument::reportTime() {
    if (!m_reportTime)
        m_reportTime = m_clock.now();
    return *m_reportTime;
}

QString ReportDocument::checkBoxImage(bool ticked) const {
    return resourceImage(ticked ? QStringLiteral("Images\\check.png")
                                : QStringLiteral("Images\\check-Final.png"));
}

// The account and computer tables: rows in Times 9, black, under a grey rule at y 35.
void ReportDocument::beginTableRows() {
    setFont(QStringLiteral("Times"), QString(), 9);
    setTextColor(0, 0, 0);
    setDrawColor(128, 128, 128);
    line(11, 35, pageWidth() - 10, 35);
}

// Both lists keep the order of `accounts`. The comparison is exact, so an account whose state is
// neither "True" nor "False" appears in neither table, though printLogonHours() is still given it.
void ReportDocument::printAccountSections(const RecordList<UserRecord> &accounts) {
    RecordList<UserRecord> enabled;
    RecordList<UserRecord> disabled;
    for (const UserRecord *account : accounts) {
        const QString &state = fieldText(*account, &UserRecord::enabled);
        if (state == u"True")
            enabled.push_back(account);
        else if (state == u"False")
            disabled.push_back(account);
    }
    sectionStarted(QStringLiteral("Enabled accounts"), static_cast<qsizetype>(enabled.size()),
                   QStringLiteral("account"));
    markSectionPage(QStringLiteral("Enabled Accounts"));
    PrintEnableDisableAccounts(QStringLiteral("Enable"), enabled);
    sectionStarted(QStringLiteral("Disabled accounts"), static_cast<qsizetype>(disabled.size()),
                   QStringLiteral("account"));
    markSectionPage(QStringLiteral("Disabled Accounts"));
    PrintEnableDisableAccounts(QStringLiteral("Disable"), disabled);
}

void ReportDocument::sectionStarted(const QString &title, qsizetype count, const QString &unit) {
    // Reset even without an observer, so that the counts told by rowDrawn() start again with each
    // section.
    m_rowsDrawn = 0;
    if (m_observer)
        m_observer->sectionStarted(title, count, unit);
}

void ReportDocument::rowDrawn() {
    // The observer is told every so many rows: a row is drawn in microseconds.
    constexpr qsizetype kRowsPerCall = 64;
    // The increment stands first so that rows count with or without an observer. A section of 150
    // rows tells 64 and 128; the remaining 22 are not told.
    if (++m_rowsDrawn % kRowsPerCall == 0 && m_observer)
        m_observer->rowsDrawn(m_rowsDrawn);
}

void ReportDocument::progressNote(const char *line) {
    if (m_observer) {
        m_observer->progressNote(QLatin1String(line));
        return;
    }
    std::fputs(line, stdout);
    std::fputc('\n', stdout);
    // Standard output may be buffered when it is not a terminal; the flush shows the note while
    // the report is still being drawn.
    std::fflush(stdout);
}

void ReportDocument::printGroupSection(const PreparedSets &sets) {
    const std::vector<GroupMemberRecord> &groups = sets.sets().groups;
    FirstTimeinGroups = 1;
    QStringList groupNames; // distinct, in the order they first appear
    QHash<QString, qsizetype> memberCounts;
    for (const GroupMemberRecord &member : groups) {
        const QString &group = fieldText(member, &GroupMemberRecord::group);
        // Checked in the counting pass, so a bad record ends the report before the first group
        // block is drawn.
        if (!member.group.isText())
            throw Error(
                QStringLiteral("A record of the groups set has a \"Group\" that is not a text."));
        // A new name enters the hash with 0, so `count++ == 0` holds at its first appearance only.
        // Groups A, B, A give the names A, B and the counts 2 and 1. The list is needed because
        // QHash keeps no order.
        qsizetype &count = memberCounts[group];
        if (count++ == 0)
            groupNames << group;
    }
    // Every block reads the same set: it is sorted and grouped once, not per block.
    const GroupMembers &members = sets.groupMembers();
    for (const QString &groupName : groupNames) {
        sectionStarted(QStringLiteral("Group ") + groupName, memberCounts.value(groupName),
                       QStringLiteral("member"));
        PrintGroup(groupName, members);
    }
}

void ReportDocument::CreateReport(const QString &Logo, const QString &Cover, const RecordSets &Sets,
                                  const QString &Output) {
    progressNote("Creating report... ");
    drawReport(Logo, Cover, Sets, Output);
}

void ReportDocument::CreateReport(const QString &Logo, const QString &Cover, const QString &Data,
                                  const QString &Output, const QString &Groups,
                                  const QString &ComputersData) {
    progressNote("Creating report... ");
    // The records read here are a temporary that lives until drawReport() returns. That is long
    // enough for the record lists, which hold pointers into the sets.
    drawReport(Logo, Cover, readRecordSets(Data, Groups, ComputersData), Output);
}

void ReportDocument::markSectionPage(const QString &section) {
    // Called right before a section opens its first page; a group block marks its own page.
    m_sectionPages.insert(section, pageNo() + 1);
}

void ReportDocument::pageOf(const QString &section, double rightMm, double baseline) {
    // Must come directly before the text, since the reference applies to the next text drawn. The
    // number itself cannot be drawn yet: the summary precedes the sections it refers to.
    m_pageReferences.referNext(section, rightMm);
    // A stand-in: the reference takes its font, colour and baseline.
    text(rightMm, baseline, QStringLiteral("0"));
}

QString ReportDocument::groupSection(const QString &groupName) {
    // The prefix keeps group names apart from section titles in `m_sectionPages`: a group called
    // "Computers" does not overwrite the page of the Computers section.
    return QStringLiteral("Group: ") + groupName;
}

void ReportDocument::drawReport(const QString &Logo, const QString &Cover, const RecordSets &Sets,
                                const QString &Output) {
    std::optional<PreparedSets> own;
    // With shared orders `Sets` is not read at all, so `m_prepared` must have been made from the
    // same sets.
    if (!m_prepared)
        own.emplace(Sets);
    drawPages(Logo, Cover, m_prepared ? *m_prepared : *own);
    // Only now is the table of section pages complete, and write() needs it to fill in the
    // summary's references.
    m_pageReferences.setSectionPages(m_sectionPages);
    progressNote("Report was created... ");
    if (m_observer)
        m_observer->writingStarted();
    write(Output);
}

void ReportDocument::drawPages(const QString &Logo, const QString &Cover,
                               const PreparedSets &Sets) {
    aliasNbPages();
    addPage();
    // Set before drawCover(), which prints both, and before the second page, whose header does.
    // `this->` is needed below because the parameter hides the member.
    Fecha = reportDateText(reportTime().date());
    this->Logo = Logo;
    drawCover(Cover);
    if (m_findings && m_findings->summary) {
        const SummaryFigures &figures = *m_findings->summary;
        sectionStarted(QStringLiteral("Summary"),
                       figures.enabledAccounts + figures.disabledAccounts,
                       QStringLiteral("account"));
        PrintSummary(figures, m_findings->changes,
                     m_findings->security ? &*m_findings->security : nullptr,
                     m_findings->scoreTrend);
    }

    const RecordList<UserRecord> &accounts = Sets.accounts();
    printAccountSections(accounts);
    printGroupSection(Sets);
    sectionStarted(QStringLiteral("Logon hours"), static_cast<qsizetype>(accounts.size()),
                   QStringLiteral("account"));
    printLogonHours(accounts);

    const RecordList<ComputerRecord> &computers = Sets.computers();
    sectionStarted(QStringLiteral("Computers"), static_cast<qsizetype>(computers.size()),
                   QStringLiteral("computer"));
    markSectionPage(QStringLiteral("Computers"));
    PrintComputers(computers, QStringLiteral("Enable"));
    if (m_findings && m_findings->security) {
        sectionStarted(QStringLiteral("Security Findings"),
                       static_cast<qsizetype>(m_findings->security->findings.size()),
                       QStringLiteral("findings"));
        // PrintSecurity() opens a page as its first step, which is what the page number noted here
        // relies on.
        markSectionPage(QStringLiteral("Security Findings"));
        PrintSecurity(*m_findings->security, m_findings->scoreTrend);
    }
    if (m_findings && m_findings->changes) {
        sectionStarted(QStringLiteral("Changes"),
                       static_cast<qsizetype>(m_findings->changes->list.size()),
                       QStringLiteral("change"));
        markSectionPage(QStringLiteral("Changes"));
        PrintChanges(*m_findings->changes);
    }
}

} // namespace quorvel
