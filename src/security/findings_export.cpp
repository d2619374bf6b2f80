// Turning the assessment into CSV rows and JSON.
#include "security/findings_export.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace quorvel::security {

namespace {

// Shared by the table and the JSON, so both write the date in the same form.
QString expiryText(const AcceptedRisk &risk) {
    return risk.expires.toString(Qt::ISODate);
}

// The fields a finding and an accepted object have in common; findingsJson adds the object to
// them. Points stay a number here, while the table turns them into text.
QJsonObject checkFields(const CheckDefinition &check) {
    return {{QStringLiteral("check"), QString(check.id)},
            {QStringLiteral("title"), QString(check.title)},
            {QStringLiteral("category"), QString(categoryName(check.category))},
            {QStringLiteral("severity"), QString(severityName(check.severity))},
            {QStringLiteral("points"), check.points}};
}

// Used in two shapes: nested under "exceptionExpired" for a finding, and spread over the entry
// itself for an accepted object.
QJsonObject exceptionFields(const AcceptedRisk &risk) {
    return {{QStringLiteral("owner"), risk.owner},
            {QStringLiteral("reason"), risk.reason},
            {QStringLiteral("expires"), expiryText(risk)}};
}

} // namespace

std::vector<QStringList> findingsTable(const SecurityAssessment &assessment) {
    std::vector<QStringList> rows;
    rows.push_back({QStringLiteral("Check"), QStringLiteral("Title"), QStringLiteral("Category"),
                    QStringLiteral("Severity"), QStringLiteral("Points"), QStringLiteral("Object"),
                    QStringLiteral("Details"), QStringLiteral("Status"), QStringLiteral("Owner"),
                    QStringLiteral("Reason"), QStringLiteral("Expires")});
    // Fills the first five columns, so its order has to follow the heading row above. Both kinds
    // of row start with it.
    const auto lead = [](const CheckDefinition &check) {
        return QStringList{QString(check.id), QString(check.title),
                           QString(categoryName(check.category)),
                           QString(severityName(check.severity)), QString::number(check.points)};
    };
    for (const Finding &finding : assessment.findings) {
        // The rows come from the objects, so a finding without any object leaves no row.
        for (const ReportedObject &reported : finding.objects) {
            QStringList row = lead(finding.check);
            row << reported.object.name << reported.object.detail;
            // Both branches add four cells, which keeps each row at the heading's eleven: five
            // from lead, two for the object and four for the status. An ordinary finding therefore
            // needs its three empty cells.
            if (reported.expired)
                row << QStringLiteral("exception expired") << reported.expired->owner
                    << reported.expired->reason << expiryText(*reported.expired);
            else
                row << QStringLiteral("found") << QString() << QString() << QString();
            rows.push_back(row);
        }
    }
    for (const AcceptedObject &accepted : assessment.accepted) {
        QStringList row = lead(accepted.check);
        row << accepted.object.name << accepted.object.detail << QStringLiteral("accepted")
            << accepted.risk.owner << accepted.risk.reason << expiryText(accepted.risk);
        rows.push_back(row);
    }
    return rows;
}

QByteArray findingsJson(const SecurityAssessment &assessment, const QDateTime &generated) {
    // Without security data nothing was judged: no score, rather than a 0 that reads as clean.
    const auto score = [&](int value) {
        return assessment.collected ? QJsonValue(value) : QJsonValue(QJsonValue::Null);
    };
    QJsonArray categories;
    // Names and scores are paired by position, so categoryScores has to keep the order of
    // kCategories.
    for (std::size_t i = 0; i < kCategories.size(); ++i)
        categories.append(
            QJsonObject{{QStringLiteral("category"), QString(categoryName(kCategories.at(i)))},
                        {QStringLiteral("score"), score(assessment.categoryScores.at(i))}});
    QJsonArray findings;
    for (const Finding &finding : assessment.findings) {
        for (const ReportedObject &reported : finding.objects) {
            QJsonObject entry = checkFields(finding.check);
            entry.insert(QStringLiteral("object"), reported.object.name);
            entry.insert(QStringLiteral("detail"), reported.object.detail);
            // The key is left out, not set to null, when no exception has expired; a reader tests
            // for its presence.
            if (reported.expired)
                entry.insert(QStringLiteral("exceptionExpired"),
                             exceptionFields(*reported.expired));
            findings.append(entry);
        }
    }
    QJsonArray accepted;
    for (const AcceptedObject &object : assessment.accepted) {
        QJsonObject entry = checkFields(object.check);
        entry.insert(QStringLiteral("object"), object.object.name);
        entry.insert(QStringLiteral("detail"), object.object.detail);
        const QJsonObject risk = exceptionFields(object.risk);
        // insert replaces a key that is already there, so the names in exceptionFields must stay
        // different from those in checkFields and from "object" and "detail". At present none
        // coincide.
        for (auto it = risk.begin(); it != risk.end(); ++it)
            entry.insert(it.key(), it.value());
        accepted.append(entry);
    }
    // Checks that could not be judged are listed with their reason, so that their absence from the
    // findings is not taken for a pass.
    QJsonArray notEvaluated;
    for (const CheckOutcome &outcome : assessment.outcomes) {
        if (!outcome.evaluated)
            notEvaluated.append(QJsonObject{{QStringLiteral("check"), QString(outcome.check.id)},
                                            {QStringLiteral("title"), QString(outcome.check.title)},
                                            {QStringLiteral("reason"), outcome.reason}});
    }
    // The conversion to a fixed offset is what makes Qt write it: a plain local time prints as
    // "2026-01-05T09:00:00", the converted one as "2026-01-05T09:00:00+01:00". The moment stays
    // the same.
    const QJsonObject document{
        {QStringLiteral("version"), kFindingsJsonVersion},
        {QStringLiteral("generated"),
         generated.toOffsetFromUtc(generated.offsetFromUtc()).toString(Qt::ISODate)},
        {QStringLiteral("score"), score(assessment.score)},
        {QStringLiteral("maximumScore"), static_cast<int>(kCategoryCap * kCategories.size())},
        {QStringLiteral("categories"), categories},
        {QStringLiteral("findings"), findings},
        {QStringLiteral("accepted"), accepted},
        {QStringLiteral("notEvaluated"), notEvaluated}};
    // QJsonObject keeps its keys sorted, so the output lists them alphabetically, whatever order
    // they are given in above.
    return QJsonDocument(document).toJson(QJsonDocument::Indented);
}

} // namespace quorvel::security
