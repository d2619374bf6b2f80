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

#include <cstdint>
#include <initializer_list>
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

// The fields of a form that a reader keeps; the others are read and checked as before but left
// missing, so that a reader that needs a few fields of a large set holds only those.
template <typename Record> class FieldSelection {
public:
    // Every field.
    FieldSelection() = default;
    // These fields alone.
    FieldSelection(std::initializer_list<RecordValue Record::*> kept)
        : m_bits(0) {
        for (RecordValue Record::*member : kept)
            keep(member);
    }
    void keep(RecordValue Record::*member) {
        for (std::size_t i = 0; i < RecordForm<Record>::fields.size(); ++i) {
            if (RecordForm<Record>::fields[i].value == member)
                m_bits |= std::uint32_t{1} << i;
        }
    }
    // Whether the form's field `index` is kept.
    [[nodiscard]] bool keeps(std::size_t index) const { return (m_bits >> index & 1U) != 0; }
    [[nodiscard]] bool keepsAll() const { return m_bits == kAll; }

private:
    static_assert(RecordForm<Record>::fields.size() < 32);
    static constexpr std::uint32_t kAll =
        (std::uint32_t{1} << RecordForm<Record>::fields.size()) - 1;
    std::uint32_t m_bits = kAll;
};

// The same from a file, read `pieceBytes` at a time, so that the whole text of a large set is
// never in memory at once; a file in another form is read again whole and taken as above. Only
// the fields in `kept` are held. Where the caller expects about `expected` records (an earlier
// run of a domain it holds), room for them is made at once instead of the set being copied as it
// grows. Throws InputFileError as readInputFile does, and Error as the readers above.
[[nodiscard]] std::vector<UserRecord> readUsersFile(const QString &path, qint64 maxBytes,
                                                    qsizetype pieceBytes = kInputPieceBytes,
                                                    FieldSelection<UserRecord> kept = {},
                                                    std::size_t expected = 0);
[[nodiscard]] std::vector<GroupMemberRecord>
readGroupMembersFile(const QString &path, qint64 maxBytes, qsizetype pieceBytes = kInputPieceBytes,
                     FieldSelection<GroupMemberRecord> kept = {}, std::size_t expected = 0);
[[nodiscard]] std::vector<ComputerRecord>
readComputersFile(const QString &path, qint64 maxBytes, qsizetype pieceBytes = kInputPieceBytes,
                  FieldSelection<ComputerRecord> kept = {}, std::size_t expected = 0);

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
