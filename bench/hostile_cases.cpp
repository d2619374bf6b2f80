// The hostile-input cases of the benchmark: each builds a small domain, makes one part of it
// large in the way that once cost quadratic time, and renders the whole report.
#include "bench/hostile_cases.h"

#include "bench/collection_clock.h"
#include "bench/named_cases.h"
#include "bench/synthetic_domain.h"
#include "common/error.h"
#include "directory/json_text.h"
#include "directory/record_reader.h"
#include "job/resource_folder.h"
#include "report/report_document.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <functional>

namespace quorvel::bench {

namespace {

// `count` groups named "Group 00001" ... of one member each.
QString distinctGroups(int count) {
    std::vector<GroupMemberRecord> records;
    records.reserve(static_cast<std::size_t>(count));
    for (int i = 1; i <= count; ++i) {
        const QString number = QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0'));
        GroupMemberRecord &member = records.emplace_back();
        member.account = RecordValue::null();
        member.group = RecordValue::text(QStringLiteral("Group ") + number);
        member.givenName = RecordValue::text(QStringLiteral("Given"));
        member.accountName = RecordValue::text(QStringLiteral("acct") + number);
        member.surname = RecordValue::text(QStringLiteral("Sur"));
    }
    return json_text::setText(records);
}

// `length` CJK ideographs, none of them in Windows-1252.
QString cjkName(qsizetype length) {
    QString name;
    name.reserve(length);
    for (qsizetype i = 0; i < length; ++i)
        name.append(QChar(char16_t(0x4E00 + i % 0x5000)));
    return name;
}

// About `length` UTF-16 units of mixed scripts: Latin with combining accents, Polish, Cyrillic,
// Greek, CJK, an emoji outside the BMP, spaces and Windows-1252 letters in between.
QString mixedName(qsizetype length) {
    const QString piece = QString::fromUtf8("Łukasz Ю\xcc\x81лия Ελένη 山田太郎 e\xcc\x81\xcc\xa7 "
                                            "Dvořák \xf0\x9f\x98\x80 Jürgen ");
    QString name;
    name.reserve(length + piece.size());
    while (name.size() < length)
        name += piece;
    return name;
}

// The synthetic users set with the first account's given name replaced.
QString usersWithGivenName(const QString &users, const QString &givenName) {
    std::vector<UserRecord> records = readUsers(users);
    records.at(0).givenName = RecordValue::text(givenName);
    return json_text::setText(records);
}

struct Case {
    const char *name;
    const char *description;
    std::function<void(SyntheticDomain &)> make;
    bool summary = false; // the report with its summary page
};

const std::vector<Case> &cases() {
    static const std::vector<Case> all = {
        {"groups-10000", "10,000 distinct groups of one member",
         [](SyntheticDomain &d) { d.groups = distinctGroups(10'000); }},
        {"groups-20000", "20,000 distinct groups of one member",
         [](SyntheticDomain &d) { d.groups = distinctGroups(20'000); }},
        // The summary counts every group's members: its cost must grow with the records.
        {"summary-groups-20000", "the summary of 20,000 distinct groups of one member",
         [](SyntheticDomain &d) { d.groups = distinctGroups(20'000); }, true},
        {"summary-groups-40000", "the summary of 40,000 distinct groups of one member",
         [](SyntheticDomain &d) { d.groups = distinctGroups(40'000); }, true},
        {"summary-groups-80000", "the summary of 80,000 distinct groups of one member",
         [](SyntheticDomain &d) { d.groups = distinctGroups(80'000); }, true},
        {"cjk-name-256k", "a given name of 262,144 CJK ideographs",
         [](SyntheticDomain &d) { d.users = usersWithGivenName(d.users, cjkName(256 * 1024)); }},
        {"mixed-name-1m", "a given name of 1,048,576 characters of mixed scripts",
         [](SyntheticDomain &d) { d.users = usersWithGivenName(d.users, mixedName(1024 * 1024)); }},
    };
    return all;
}

const Case &findCase(const QString &name) {
    if (const Case *c = caseNamed(cases(), name))
        return *c;
    throw Error(QStringLiteral("Unknown hostile case \"%1\"; the cases are %2.")
                    .arg(name, hostileCaseNames().join(QStringLiteral(", "))));
}

} // namespace

QStringList hostileCaseNames() {
    return caseNames(cases());
}

QString hostileCaseDescription(const QString &name) {
    return QLatin1String(findCase(name).description);
}

double runHostileCase(const QString &name) {
    const Case &chosen = findCase(name);
    SyntheticDomain domain = generateSyntheticDomain(kHostileBaseAccounts);
    chosen.make(domain);

    QTemporaryDir folder;
    if (!folder.isValid())
        throw Error(QStringLiteral("Cannot make a temporary folder for the report: %1")
                        .arg(folder.errorString()));
    const CollectionClock clock;
    ReportDocument document(resourceFolderResolver(), nullptr, &clock);
    QElapsedTimer timer;
    timer.start();
    ReportFindings findings;
    if (chosen.summary) {
        SummaryContext context;
        context.collectedAt = clock.now();
        findings.summary = summarize(readRecordSets(domain.users, domain.groups, domain.computers),
                                     context, clock.now());
        document.setFindings(&findings);
    }
    document.CreateReport(resource_path(QStringLiteral("Images\\logo.png")),
                          resource_path(QStringLiteral("Covers\\Cover-01.png")), domain.users,
                          folder.filePath(QStringLiteral("Quorvel.pdf")), domain.groups,
                          domain.computers);
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

} // namespace quorvel::bench
