// Reading the record sets from the JSON texts the collection scripts print and --save-data
// writes: each set is read once into its records, fields looked up by key and kept in their text
// forms, so that nothing after this reader sees JSON.
#pragma once

#include "common/input_file.h"
#include "directory/record_sets.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonValue>
#include <QString>

#include <vector>

namespace quorvel {

// The text form of a JSON value: true "True", false "False", null "None", numbers in decimal
// (-1, not -1.0), texts as they are, arrays and objects as their compact JSON.
[[nodiscard]] QString textForm(const QJsonValue &value);

// Each throws Error naming its set when the text is empty, is not JSON, is not an array or holds
// an element that is not an object. A users set that is one object (what the user script prints
// for a domain of one account) or another value fails with the Spanish messages the report has
// always given for it. A record that lacks a key reads as a missing value; the section that
// reads it fails.
[[nodiscard]] std::vector<UserRecord> readUsers(const QString &text);
[[nodiscard]] std::vector<GroupMemberRecord> readGroupMembers(const QString &text);
[[nodiscard]] std::vector<ComputerRecord> readComputers(const QString &text);

// The same from the UTF-8 bytes, read in one pass without a JSON tree; a text of another form
// than the collectors print is read, or refused, exactly as the texts above.
[[nodiscard]] std::vector<UserRecord> readUsers(QByteArrayView utf8);
[[nodiscard]] std::vector<GroupMemberRecord> readGroupMembers(QByteArrayView utf8);
[[nodiscard]] std::vector<ComputerRecord> readComputers(QByteArrayView utf8);

// The same from a file, read `pieceBytes` at a time, so that the whole text of a large set is
// never in memory at once; a file in another form is read again whole and taken as above. Throws
// InputFileError as readInputFile does, and Error as the readers above.
[[nodiscard]] std::vector<UserRecord> readUsersFile(const QString &path, qint64 maxBytes,
                                                    qsizetype pieceBytes = kInputPieceBytes);
[[nodiscard]] std::vector<GroupMemberRecord>
readGroupMembersFile(const QString &path, qint64 maxBytes, qsizetype pieceBytes = kInputPieceBytes);
[[nodiscard]] std::vector<ComputerRecord>
readComputersFile(const QString &path, qint64 maxBytes, qsizetype pieceBytes = kInputPieceBytes);

// The security set, read as the other three.
[[nodiscard]] std::vector<SecurityRecord> readSecurityRecords(const QString &text);
[[nodiscard]] std::vector<SecurityRecord> readSecurityRecords(QByteArrayView utf8);
[[nodiscard]] std::vector<SecurityRecord>
readSecurityRecordsFile(const QString &path, qint64 maxBytes,
                        qsizetype pieceBytes = kInputPieceBytes);

// The three sets, read in this order.
[[nodiscard]] RecordSets readRecordSets(const QString &users, const QString &groups,
                                        const QString &computers);

} // namespace quorvel
