// The record sets as three CSV files for spreadsheets: accounts.csv, group-members.csv and
// computers.csv, RFC 4180 quoting, UTF-8 with a byte-order mark, values as the directory holds
// them and rows in the report's order.
#pragma once

#include "directory/record_sets.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

namespace quorvel {

// One row of a table, heading row first; the table is handed over a row at a time so that no
// file is ever built whole in memory.
using CsvRowSink = std::function<void(const QStringList &row)>;

// The three tables. Empty fields where the directory holds nothing (no e-mail, never logged on),
// flags true or false, day counts as plain numbers. A member's Account is the logon name of the
// account it names (its AccountName is that account, or that account's display name), so that
// group-members.csv joins accounts.csv on Account; a group that could not be read keeps its
// GPO-ERROR row. Accounts sorted by account, members by group as the report lists the groups and
// by account name within one, computers enabled first and by name. Throws Error on a record the
// report could not draw either.
void accountsTable(const RecordSets &sets, const CsvRowSink &row);
void groupMembersTable(const RecordSets &sets, const CsvRowSink &row);
void computersTable(const RecordSets &sets, const QDateTime &now, const CsvRowSink &row);

// One line of a CSV file, ended by CR LF: a field holding a comma, a double quote, CR or LF is
// quoted, its quotes doubled; a field that a spreadsheet would take for a formula (beginning
// with =, +, -, @, a tab or CR, and not a plain number) gets a leading apostrophe.
[[nodiscard]] QByteArray csvLine(const QStringList &row);

// Writes the three files into `folder` (created when missing) a buffer at a time, replacing
// earlier ones all together or not at all. Throws Error.
void writeCsvFiles(const QString &folder, const RecordSets &sets, const QDateTime &now);

inline const QString AccountsCsvFile = QStringLiteral("accounts.csv");
inline const QString GroupMembersCsvFile = QStringLiteral("group-members.csv");
inline const QString ComputersCsvFile = QStringLiteral("computers.csv");

} // namespace quorvel
