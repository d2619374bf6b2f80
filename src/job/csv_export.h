// The record sets as three CSV files for spreadsheets: accounts.csv, group-members.csv and
// computers.csv (and the security findings as findings.csv), RFC 4180 quoting, UTF-8 with a
// byte-order mark.
#pragma once

#include "directory/record_sets.h"
#include "security/security_assessment.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <vector>

namespace quorvel {

// One CSV file: the byte-order mark, then every row ended by CR LF; a field holding a comma, a
// double quote, CR or LF is quoted, its quotes doubled.
[[nodiscard]] QByteArray csvText(const std::vector<QStringList> &rows);

// The three tables, heading row first. A null value is an empty field; flags are true or false;
// computers' days are counted to `now` as the computers table counts them.
[[nodiscard]] std::vector<QStringList> accountsTable(const RecordSets &sets);
[[nodiscard]] std::vector<QStringList> groupMembersTable(const RecordSets &sets);
[[nodiscard]] std::vector<QStringList> computersTable(const RecordSets &sets, const QDateTime &now);

// Writes the three files into `folder` (created when missing), and findings.csv with them when
// `findings` is given, replacing earlier ones all together or not at all. Throws Error.
void writeCsvFiles(const QString &folder, const RecordSets &sets, const QDateTime &now,
                   const security::SecurityAssessment *findings = nullptr);

inline const QString AccountsCsvFile = QStringLiteral("accounts.csv");
inline const QString GroupMembersCsvFile = QStringLiteral("group-members.csv");
inline const QString ComputersCsvFile = QStringLiteral("computers.csv");
inline const QString FindingsCsvFile = QStringLiteral("findings.csv");

} // namespace quorvel
