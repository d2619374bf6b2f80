// The record sets as three CSV files for spreadsheets: accounts.csv, group-members.csv and
// computers.csv (and the security findings as findings.csv), RFC 4180 quoting, UTF-8 with a
// byte-order mark, values as the directory holds them and rows in the report's order.
#pragma once

#include "directory/record_sets.h"
#include "security/security_assessment.h"

#include <QAnyStringView>
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <span>
#include <stop_token>

namespace quorvel {

class PreparedSets;

// One row of a table, as views of its fields that hold while the row is handed over.
using CsvRow = std::span<const QAnyStringView>;
// The rows of a table, heading row first; the table is handed over a row at a time so that no
// file is ever built whole in memory.
using CsvRowSink = std::function<void(CsvRow row)>;

// The three tables, in the orders the report has made of the sets. Empty fields where the
// directory holds nothing (no e-mail, never logged on), flags true or false, day counts as plain
// numbers. A member's Account is the logon name of the account it names (its AccountName is that
// account, or that account's display name), so that group-members.csv joins accounts.csv on
// Account; a group that could not be read keeps its GPO-ERROR row. Accounts sorted by account,
// members by group as the report lists the groups and by account name within one, computers
// enabled first and by name. Throws Error on a record the report could not draw either.
void accountsTable(const PreparedSets &sets, const CsvRowSink &row);
void groupMembersTable(const PreparedSets &sets, const CsvRowSink &row);
void computersTable(const PreparedSets &sets, const QDateTime &now, const CsvRowSink &row);

// One line of a CSV file in UTF-8, ended by CR LF: a field holding a comma, a double quote, CR or
// LF is quoted, its quotes doubled; a field that a spreadsheet would take for a formula
// (beginning with =, +, -, @, a tab or CR, and not a plain number) gets a leading apostrophe.
void appendCsvLine(QByteArray &out, CsvRow row);
[[nodiscard]] QByteArray csvLine(const QStringList &row);

// Writes the three files into `folder` (created when missing) a buffer at a time, and
// findings.csv with them when `findings` is given (then all of them owner-only), replacing
// earlier ones all together or not at all. A stop of `stop` ends the writing at its next buffer
// with Error, leaving every file as it was. Throws Error.
void writeCsvFiles(const QString &folder, const PreparedSets &sets, const QDateTime &now,
                   const security::SecurityAssessment *findings = nullptr,
                   const std::stop_token &stop = {});
void writeCsvFiles(const QString &folder, const RecordSets &sets, const QDateTime &now,
                   const security::SecurityAssessment *findings = nullptr);

inline const QString AccountsCsvFile = QStringLiteral("accounts.csv");
inline const QString GroupMembersCsvFile = QStringLiteral("group-members.csv");
inline const QString ComputersCsvFile = QStringLiteral("computers.csv");
inline const QString FindingsCsvFile = QStringLiteral("findings.csv");

} // namespace quorvel
