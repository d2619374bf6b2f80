// The security findings section after the computers list: the score and its trend, the findings
// by severity with their objects (a long list continues over pages under its headings), the
// accepted risks and what could not be checked.
#include "common/word_wrap.h"
#include "report/report_date.h"
#include "report/report_document.h"

#include <QStringList>

#include <algorithm>
#include <functional>

namespace quorvel {

namespace {

using namespace security;

// The height of a table or text row in mm, and the unit in which room for a block is reckoned.
constexpr double kRow = 5;
// The margin on both sides: width() takes it off twice, which leaves 259.4 mm of a 279.4 mm wide
// page.
constexpr double kLeft = 10;
// Times 9 sets about 1.5 mm per character on average; texts are wrapped or shortened to fit.
constexpr double kMmPerChar = 1.55;
// The trend shows the newest runs, as many as fit a page's width of rows.
constexpr std::size_t kTrendPoints = 24;
// The length in mm of a bar at the highest possible score. It starts at x 62 and so ends at 212,
// with space for the figure after it.
constexpr double kBarLongest = 150;

// `heading` is only pointed to, so it must be a string literal or outlive the table; `width` is in
// mm.
struct Column {
    const char *heading;
    double width;
};

// Texts longer than a column would run into the next: shortened with an ellipsis.
QString fitted(const QString &text, double width) {
    // A 55 mm column holds 35 characters (55 / 1.55 = 35.48); a longer text keeps its first 32 and
    // gets three dots.
    const auto most = static_cast<qsizetype>(width / kMmPerChar);
    if (text.size() <= most)
        return text;
    // QString::left() returns the whole text for a negative length, so in a column too narrow for
    // three characters the length is held at 0.
    return text.left(std::max<qsizetype>(0, most - 3)) + QStringLiteral("...");
}

QStringList wrapped(const QString &text, double width) {
    return wordWrapped(text, static_cast<qsizetype>(width / kMmPerChar));
}

void severityColour(PdfWriter &pdf, Severity severity) {
    switch (severity) {
    case Severity::Critical:
        pdf.setTextColor(170, 0, 0);
        return;
    case Severity::High:
        pdf.setTextColor(200, 80, 0);
        return;
    case Severity::Medium:
        pdf.setTextColor(150, 120, 0);
        return;
    case Severity::Low:
        break;
    }
    // Low shares the colour of the section's titles, which is why heading() takes it as the
    // default for headings that have no severity.
    pdf.setTextColor(0, 106, 128);
}

QString capitalised(QLatin1StringView word) {
    QString text(word);
    // Indexing the first character of an empty QString is out of range.
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

// Draws the section on a PdfWriter: the document's page header and footer come with each page.
class SecurityPages {
public:
    SecurityPages(PdfWriter &pdf, const SecurityAssessment &assessment,
                  const std::vector<ScorePoint> &trend)
        : m_pdf(pdf)
        , m_assessment(assessment)
        , m_trend(trend) {}

    // The order of the calls is the order on paper, each part starting at the cursor the one
    // before it left. The page is opened unconditionally because the caller has already noted the
    // next page as the section's first.
    void draw() {
        m_pdf.addPage(Orientation::Landscape);
        title(QStringLiteral("Security Findings"));
        m_pdf.setXY(kLeft, 34);
        drawScore();
        drawTrend();
        drawFindings();
        drawAccepted();
        drawCoverage();
    }

private:
    [[nodiscard]] double width() const { return m_pdf.pageWidth() - 2 * kLeft; }

    void title(const QString &text) {
        m_pdf.setTextColor(0, 106, 128);
        m_pdf.setFont(QStringLiteral("Times"), QStringLiteral("B"), 12);
        m_pdf.setXY(kLeft, 27);
        // The negative height makes the cell reach up from y 27 to 19, just under the header's
        // rule. The cursor stays beside the text, so callers set their own position afterwards.
        m_pdf.cell(50, -8, text, Align::Left, After::Right);
    }

    void body() {
        m_pdf.setFont(QStringLiteral("Times"), QString(), 9);
        m_pdf.setTextColor(0, 0, 0);
    }

    // A heading stays on the page of what follows it: `keep` is that much room.
    void heading(const QString &text, Severity colour = Severity::Low, double keep = kRow * 4) {
        // The gap and the heading take 9 mm of `keep`. The default of 20 leaves 11, enough for two
        // rows, so a table's column headings and first row stay with the heading.
        room(keep);
        m_pdf.lineFeed(2);
        severityColour(m_pdf, colour);
        m_pdf.setFont(QStringLiteral("Times"), QStringLiteral("B"), 10.5);
        m_pdf.setXY(kLeft, m_pdf.y());
        m_pdf.cell(width(), 7, text, Align::Left, After::NextLine);
        body();
    }

    // Asks for no room of its own, since it is drawn at the top of a page that room() has just
    // opened.
    void continuedHeading(const QString &text) {
        m_pdf.setFont(QStringLiteral("Times"), QStringLiteral("B"), 10.5);
        m_pdf.setTextColor(0, 106, 128);
        m_pdf.setXY(kLeft, m_pdf.y());
        m_pdf.cell(width(), 7, text + QStringLiteral(" (continued)"), Align::Left, After::NextLine);
        body();
    }

    // A new page when `height` no longer fits; `continued` draws what the new page repeats.
    void room(double height, const std::function<void()> &continued = {}) {
        // An exact fit stays on the page. A `height` greater than a whole page still opens just
        // one, so long content has to ask row by row, as line() and table() do.
        if (m_pdf.y() + height <= m_pdf.breakLine())
            return;
        m_pdf.addPage(Orientation::Landscape);
        title(QStringLiteral("Security Findings (continued)"));
        m_pdf.setXY(kLeft, 34);
        // The new page starts in the body font whatever the caller had set, so a `continued` that
        // wants bold must set it again.
        body();
        if (continued)
            continued();
    }

    void line(const QString &text) {
        for (const QString &piece : wrapped(text, width())) {
            // Asked for each piece, so a long text may break between two of its lines.
            room(kRow);
            m_pdf.setXY(kLeft, m_pdf.y());
            m_pdf.cell(width(), kRow, piece, Align::Left, After::NextLine);
        }
    }

    void columnHeadings(const std::vector<Column> &columns) {
        m_pdf.setFont(QStringLiteral("Times"), QStringLiteral("B"), 9);
        m_pdf.setTextColor(0, 0, 0);
        m_pdf.setXY(kLeft, m_pdf.y());
        for (const Column &column : columns)
            m_pdf.cell(column.width, kRow, QLatin1String(column.heading), Align::Left,
                       After::Right);
        // The last heading cell also leaves the cursor to its right, so the step down to the first
        // row is made here.
        m_pdf.setXY(kLeft, m_pdf.y() + kRow);
        m_pdf.line(kLeft + 1, m_pdf.y(), m_pdf.pageWidth() - kLeft, m_pdf.y());
        body();
    }

    // A table whose rows continue over pages, each new page repeating `lead` and the headings.
    void table(const std::vector<Column> &columns, const std::vector<QStringList> &rows,
               const std::function<void()> &lead = {}) {
        const auto repeat = [&] {
            if (lead)
                lead();
            columnHeadings(columns);
        };
        // Only `lead` is passed, because the column headings follow in any case; with `repeat` a
        // new page would show them twice. Two rows are asked for so that the headings are not left
        // alone at the foot of a page.
        room(kRow * 2, lead);
        columnHeadings(columns);
        for (const QStringList &row : rows) {
            room(kRow, repeat);
            m_pdf.setXY(kLeft, m_pdf.y());
            // value() gives an empty text for a row shorter than the columns. Only the last cell
            // moves to the next line, which keeps the others side by side.
            for (std::size_t i = 0; i < columns.size(); ++i)
                m_pdf.cell(columns[i].width, kRow,
                           fitted(row.value(qsizetype(i)), columns[i].width), Align::Left,
                           i + 1 == columns.size() ? After::NextLine : After::Right);
        }
    }

    void drawScore() {
        if (!m_assessment.collected) {
            heading(QStringLiteral("No score"));
            line(QStringLiteral("The record sets hold no security data (the sample, or sets saved "
                                "without security.json): no check could be evaluated."));
            return;
        }
        heading(QStringLiteral("Score: %1 of %2 (0 is best)")
                    .arg(m_assessment.score)
                    .arg(kCategoryCap * static_cast<int>(kCategories.size())));
        QStringList categories;
        // `categoryScores` runs parallel to `kCategories`: the same index means the same category.
        for (std::size_t i = 0; i < kCategories.size(); ++i)
            categories << QStringLiteral("%1 %2")
                              .arg(categoryName(kCategories.at(i)))
                              .arg(m_assessment.categoryScores.at(i));
        line(QStringLiteral("By category (each at most %1): ").arg(kCategoryCap) +
             categories.join(QStringLiteral(", ")) + u'.');
        // A sum over the findings, so an object found by two checks counts twice. Accepted objects
        // are counted separately.
        qsizetype objects = 0;
        for (const Finding &finding : m_assessment.findings)
            objects += static_cast<qsizetype>(finding.objects.size());
        line(QStringLiteral("%1 checks found %2 objects; %3 accepted risks; %4 of %5 checks "
                            "could not be evaluated.")
                 .arg(m_assessment.findings.size())
                 .arg(objects)
                 .arg(m_assessment.accepted.size())
                 .arg(m_assessment.notEvaluatedCount())
                 .arg(m_assessment.outcomes.size()));
    }

    void drawTrend() {
        // One score shows no trend.
        if (m_trend.size() < 2)
            return;
        // Of 30 runs the first 6 are skipped and the newest 24 drawn. The comparison comes first
        // because the unsigned subtraction would wrap with fewer than 24.
        const std::size_t first = m_trend.size() > kTrendPoints ? m_trend.size() - kTrendPoints : 0;
        // The whole chart is kept on one page, since the loop asks for no room: 24 runs need 132
        // mm. The 12 mm cover the heading's 9 and a little space. Even two runs ask for 22, more
        // than the 20 heading() asks for, so the heading opens no second page.
        room(kRow * static_cast<double>(m_trend.size() - first) + 12);
        heading(QStringLiteral("Score over the kept runs"));
        const double maximum = kCategoryCap * static_cast<double>(kCategories.size());
        m_pdf.setDrawColor(0, 106, 128);
        m_pdf.setFillColor(0, 106, 128);
        for (std::size_t i = first; i < m_trend.size(); ++i) {
            const double top = m_pdf.y();
            m_pdf.setXY(kLeft, top);
            // Runs of one day told apart by their time.
            m_pdf.cell(50, kRow,
                       reportDateText(m_trend[i].time.date()) + u' ' +
                           m_trend[i].time.toString(QStringLiteral("HH:mm")),
                       Align::Left, After::Right);
            const double barLeft = kLeft + 52;
            // Scaled to the highest possible score and not to the highest in the chart, so charts
            // of different reports can be compared: half the maximum is always 75 mm.
            const double bar = kBarLongest * m_trend[i].score / maximum;
            // A score of 0 gets no bar, just its figure at the left end.
            if (m_trend[i].score > 0)
                m_pdf.rect(barLeft, top + 1, bar, kRow - 2);
            m_pdf.text(barLeft + bar + 2, top + kRow / 2 + 1.2, QString::number(m_trend[i].score));
            m_pdf.setXY(kLeft, top + kRow);
        }
        // Back to the grey of the page header; otherwise the rules under the next column headings
        // on this page would take the chart's colour.
        m_pdf.setDrawColor(128, 128, 128);
    }

    void drawFindings() {
        if (m_assessment.findings.empty()) {
            heading(QStringLiteral("Findings"));
            line(QStringLiteral("No check found anything."));
            return;
        }
        const std::vector<Column> columns{{"Object", 70}, {"Details", width() - 70}};
        // One pass per severity, the most severe first, keeps the findings of a severity in their
        // given order. `headed` leaves out the heading of a severity without findings.
        for (const Severity severity :
             {Severity::Critical, Severity::High, Severity::Medium, Severity::Low}) {
            bool headed = false;
            for (const Finding &finding : m_assessment.findings) {
                if (finding.check.severity != severity)
                    continue;
                if (!headed) {
                    // With the first finding's title, texts and first rows.
                    heading(capitalised(severityName(severity)), severity, kRow * 10);
                    headed = true;
                }
                drawFinding(finding, columns);
            }
        }
    }

    void drawFinding(const Finding &finding, const std::vector<Column> &columns) {
        const QString name = QStringLiteral("%1 (%2, %3 points)")
                                 .arg(QString(finding.check.title), QString(finding.check.id))
                                 .arg(finding.check.points);
        // Title, reason and fix take 16 mm with the gap when each fits on one line; the table then
        // asks for its own first two rows.
        room(kRow * 5);
        m_pdf.lineFeed(1);
        m_pdf.setFont(QStringLiteral("Times"), QStringLiteral("B"), 9);
        line(name);
        body();
        line(QString(finding.check.why));
        line(QStringLiteral("Fix: ") + QString(finding.check.fix));
        std::vector<QStringList> rows;
        for (const ReportedObject &reported : finding.objects) {
            QString detail = reported.object.detail;
            // The finding still lists an object whose exception has run out, and the note says
            // whose it was. The separator is added only after an existing detail, so the text
            // never starts with "; ".
            if (reported.expired)
                detail += (detail.isEmpty() ? QString() : QStringLiteral("; ")) +
                          QStringLiteral("the exception of %1 expired %2")
                              .arg(reported.expired->owner,
                                   reported.expired->expires.toString(Qt::ISODate));
            rows.push_back({reported.object.name, detail});
        }
        // If the table goes on over a page, the finding's title is repeated above the column
        // headings. Bold is set here because room() has just switched to the body font.
        table(columns, rows, [&] {
            m_pdf.setFont(QStringLiteral("Times"), QStringLiteral("B"), 9);
            line(name + QStringLiteral(" (continued)"));
            body();
        });
    }

    void drawAccepted() {
        if (m_assessment.accepted.empty())
            return;
        heading(QStringLiteral("Accepted risks"));
        std::vector<QStringList> rows;
        for (const AcceptedObject &accepted : m_assessment.accepted)
            rows.push_back({QString(accepted.check.id), accepted.object.name, accepted.risk.owner,
                            accepted.risk.reason, accepted.risk.expires.toString(Qt::ISODate)});
        // 175 is the sum of the four fixed widths (55 + 55 + 40 + 25), so changing one means
        // changing it too. The cells of each row above must stand in this column order.
        table({{"Check", 55},
               {"Object", 55},
               {"Owner", 40},
               {"Reason", width() - 175},
               {"Expires", 25}},
              rows);
    }

    void drawCoverage() {
        heading(QStringLiteral("Coverage"));
        std::vector<QStringList> rows;
        // Every outcome gets a row, evaluated or not; the reason is filled in only for a check
        // that could not be evaluated.
        for (const CheckOutcome &outcome : m_assessment.outcomes)
            rows.push_back(
                {QString(outcome.check.id),
                 outcome.evaluated ? QStringLiteral("evaluated") : QStringLiteral("not evaluated"),
                 outcome.evaluated ? QString()
                                   : QStringLiteral("could not be checked: ") + outcome.reason});
        table({{"Check", 60}, {"Status", 30}, {"Reason", width() - 90}}, rows,
              [&] { continuedHeading(QStringLiteral("Coverage")); });
    }

    // References, not copies: the object must not outlive the call that made it, which holds for
    // the temporary in PrintSecurity().
    PdfWriter &m_pdf;
    const SecurityAssessment &m_assessment;
    const std::vector<ScorePoint> &m_trend;
};

} // namespace

void ReportDocument::PrintSecurity(const SecurityAssessment &assessment,
                                   const std::vector<ScorePoint> &trend) {
    // The document passes itself as the PdfWriter, so each page opened in there gets this class's
    // header() and footer().
    SecurityPages(*this, assessment, trend).draw();
}

} // namespace quorvel
