// Writing the CSV files: the records' own values in the report's order, quoted where needed and
// kept from being run as formulas, streamed to their files straight from the values as they are
// kept.
#include "job/csv_export.h"

#include "common/atomic_file.h"
#include "common/error.h"
#include "common/utf8_text.h"
#include "directory/logon_time.h"
#include "report/prepared_sets.h"
#include "report/text_key_index.h"
#include "security/findings_export.h"

#include <QDir>
#include <QSet>

#include <algorithm>
#include <array>
#include <optional>
#include <type_traits>
#include <vector>

namespace quorvel {

namespace {

// What the collectors write for an account that never logged on.
constexpr QLatin1StringView kNeverLoggedOnDate{"1900-01-01 00:00:00"};
// accountsTable tests this mark and the date mark each against its own field, so a record that
// carries just one of the two loses that one field and keeps the other.
constexpr QLatin1StringView kNeverLoggedOnDays{"-1"};
constexpr QLatin1StringView kTrue{"true"};
constexpr QLatin1StringView kFalse{"false"};

// A row is written to the file once this much is gathered.
constexpr qsizetype kBufferBytes = 256 * 1024;

// Room for the fields of one row whose texts are not kept as characters.
template <std::size_t Fields> using Rooms = std::array<RecordValue::Unpacked, Fields>;

// The value itself, empty when the directory holds none.
QAnyStringView plain(const RecordValue &value, RecordValue::Unpacked &room) {
    // Null and missing end alike here, as an empty field. A caller for which missing is an error
    // has to test for it first, as readField does.
    if (value.kind() == RecordValue::Kind::Null || value.isMissing())
        return {};
    // The view may point into `room`, so it holds only until that slot is used again. Fields that
    // stand in one row together therefore need a slot each.
    return value.storedText(room);
}

// A field a section reads: missing fails as it fails in the report.
template <typename Record>
QAnyStringView readField(const Record &record, RecordValue Record::*member,
                         RecordValue::Unpacked &room) {
    // This test has to come before plain(), which would turn a missing field into an empty one and
    // let the row through.
    if ((record.*member).isMissing())
        throwMissingField(RecordForm<Record>::setName, keyOf(member));
    return plain(record.*member, room);
}

// A flag is written as one of two words and not left empty: a value that does not match "True"
// gives false, and nothing is thrown here.
QAnyStringView flag(const RecordValue &value) {
    return value.textIs(QLatin1StringView("True")) ? kTrue : kFalse;
}

// CompEnabled comes as a boolean, or as a number from some collectors.
QAnyStringView computerFlag(const RecordValue &value) {
    // A number is judged by its text: "0" gives false, and 1 or 4096 gives true. Passed on to
    // flag() it would be compared with "True" instead.
    if (value.kind() == RecordValue::Kind::Number)
        return value.textIs(QLatin1StringView("0")) ? kFalse : kTrue;
    return flag(value);
}

// Where char is signed, the Latin-1 byte 0xE9 is -23 and would widen to 0xFFE9. Going through the
// unsigned type first gives 0x00E9, the character meant.
template <typename Unit> char16_t unitOf(Unit unit) {
    return static_cast<char16_t>(static_cast<std::make_unsigned_t<Unit>>(unit));
}

// Takes an optional minus, digits and at most one point that is not the last character. So "-5",
// "-1.25" and "-.5" pass, while "+5", "5.", "1.2.3" and "-1e5" do not.
template <typename Unit> bool isPlainNumber(const Unit *text, qsizetype size) {
    qsizetype i = size > 0 && unitOf(text[0]) == u'-' ? 1 : 0;
    // Nothing is left after the sign, or the text was empty: a lone "-" is no number.
    if (i == size)
        return false;
    bool point = false;
    for (; i < size; ++i) {
        const char16_t c = unitOf(text[i]);
        // A second point, or one at the very end, falls through to the digit test below, which
        // refuses it because '.' sorts before '0'.
        if (c == u'.' && !point && i + 1 < size)
            point = true;
        else if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

// Spreadsheets run a cell that begins with one of these as a formula.
template <typename Unit> bool looksLikeFormula(const Unit *text, qsizetype size) {
    // An empty field needs no guard, and the read of text[0] below needs at least one character.
    if (size == 0)
        return false;
    const char16_t first = unitOf(text[0]);
    const bool formulaStart = first == u'=' || first == u'+' || first == u'-' || first == u'@' ||
                              first == u'\t' || first == u'\r';
    // The number test spares negative values: "-5" stays as it is, while "-5+A1" is guarded. "+5"
    // is guarded too, since isPlainNumber takes no plus sign.
    return formulaStart && !isPlainNumber(text, size);
}

// A char unit is Latin-1 and the other unit UTF-16. appendField cuts its text only right after a
// double quote, so no surrogate pair is split between two calls.
template <typename Unit> void appendUnits(QByteArray &out, const Unit *text, qsizetype size) {
    if constexpr (std::is_same_v<Unit, char>)
        appendUtf8(out, QLatin1StringView(text, size));
    else
        appendUtf8(out, QStringView(text, size));
}

// Both tests look at the original text before anything is written. For example =A1,"x" is guarded
// and quoted and comes out as "'=A1,""x""" with the apostrophe inside the quotes.
template <typename Unit> void appendField(QByteArray &out, const Unit *text, qsizetype size) {
    const bool guarded = looksLikeFormula(text, size);
    const bool quoted = std::any_of(text, text + size, [](Unit unit) {
        const char16_t c = unitOf(unit);
        return c == u',' || c == u'"' || c == u'\r' || c == u'\n';
    });
    if (quoted)
        out.append('"');
    // The apostrophe follows the opening quote so that it is the first character of the field's
    // value. Ahead of the quote, the field would no longer count as a quoted one.
    if (guarded)
        out.append('\'');
    if (!quoted) {
        appendUnits(out, text, size);
        return;
    }
    // `from` marks the start of the text not yet written. Each run goes out up to and including
    // its double quote, and a second quote follows to double it.
    qsizetype from = 0;
    for (qsizetype i = 0; i < size; ++i) {
        if (unitOf(text[i]) != u'"')
            continue;
        appendUnits(out, text + from, i + 1 - from);
        out.append('"');
        from = i + 1;
    }
    // What follows the last double quote, which is the whole text when there was none and nothing
    // when the text ends in one.
    appendUnits(out, text + from, size - from);
    out.append('"');
}

// The accounts a member row may name: by logon name (the directory compares those ignoring
// case; of two that differ in case alone, the last), else by a display name that only one
// account has.
class AccountFinder {
public:
    // The finder keeps a reference to `users` and works with the addresses of its records, so the
    // vector must outlive the finder and must not change meanwhile.
    explicit AccountFinder(const std::vector<UserRecord> &users)
        : m_users(users)
        , m_byAccount(users, foldedAccount, RepeatedKey::LastCounts, hasAccount)
        , m_byDisplayName(users, displayName, RepeatedKey::FirstCounts, hasDisplayName)
        , m_sharedDisplayName(users.size(), false) {
        for (const UserRecord &user : users) {
            if (!hasDisplayName(user))
                continue;
            // The index was built with the same key and the same test, so the name is found. With
            // FirstCounts it gives the first record of that name, and the mark is kept at that
            // record's place alone, where accountOf lands as well.
            const UserRecord *first = m_byDisplayName.find(displayName(user));
            // The first holder finds itself here and a repeated record finds its own account, so
            // neither marks the name. With "jroe" and "jroe2" both shown as "Jane Roe", the second
            // one marks the place of the first.
            if (!first->account.sameText(user.account))
                m_sharedDisplayName[placeOf(*first)] = true; // two accounts: neither is meant
        }
    }

    // The account the member names, as the users set holds it; null when none.
    [[nodiscard]] const RecordValue *accountOf(const GroupMemberRecord &member) const {
        if (member.account.isText())
            return &member.account; // an error row keeps what it says
        if (!member.accountName.isText())
            return nullptr;
        // The name is folded just as foldedAccount folds the keys; folding only one side would
        // lose matches. A logon name wins over a display name that reads the same.
        if (const UserRecord *user = m_byAccount.find(member.accountName.text().toCaseFolded()))
            return &user->account;
        const UserRecord *user = m_byDisplayName.find(FieldKey{&member.accountName});
        // A shared display name gives null, so the row keeps its AccountName and leaves Account
        // empty instead of naming one of several accounts.
        return user && !m_sharedDisplayName[placeOf(*user)] ? &user->account : nullptr;
    }

private:
    static QString foldedAccount(const UserRecord &user) {
        return user.account.text().toCaseFolded();
    }
    static bool hasAccount(const UserRecord &user) { return user.account.isText(); }
    static FieldKey displayName(const UserRecord &user) { return {&user.displayName}; }
    // The account must be text as well: a record without one has nothing to offer accountOf, and
    // as the first holder of a name it would hide a later record that has.
    static bool hasDisplayName(const UserRecord &user) {
        return user.account.isText() && user.displayName.isText();
    }
    // `user` must be an element of m_users itself, since the place is worked out from its address;
    // a copy would give a meaningless index.
    [[nodiscard]] std::size_t placeOf(const UserRecord &user) const {
        return static_cast<std::size_t>(&user - m_users.data());
    }

    const std::vector<UserRecord> &m_users;
    TextKeyIndex<UserRecord> m_byAccount;
    TextKeyIndex<UserRecord, FieldKey> m_byDisplayName;
    std::vector<bool> m_sharedDisplayName;
};

// One file, written a buffer at a time; a stop is obeyed at every buffer.
class CsvFile {
public:
    CsvFile(const QString &path, AtomicFile::Access access, const std::stop_token &stop)
        : m_file(path, QStringLiteral("the CSV file \"%1\" cannot be written: %2"), access)
        , m_stop(stop) {
        m_file.open();
        // A row is added whole before the size is tested, so the buffer can pass kBufferBytes by
        // part of a row. The extra 4096 bytes take that overrun without a new allocation; a longer
        // row lets the buffer grow.
        m_buffer.reserve(kBufferBytes + 4096);
        // The byte-order mark waits in the buffer and goes out with the first flush, ahead of the
        // heading row.
        m_buffer.append("\xEF\xBB\xBF");
    }

    void row(CsvRow fields) {
        appendCsvLine(m_buffer, fields);
        if (m_buffer.size() >= kBufferBytes)
            flush();
    }

    // row() calls this only when the buffer is full, so the owner must call it once more after the
    // last row. The stop is tested before the write, and its Error leaves writeCsvFiles before
    // anything is committed.
    void flush() {
        if (m_stop.stop_requested())
            throw Error(QStringLiteral("the CSV files were stopped before they were written"));
        m_file.write(m_buffer);
        m_buffer.resize(0); // keeps the room for the next rows
    }

    [[nodiscard]] AtomicFile &file() { return m_file; }

private:
    AtomicFile m_file;
    // Only a reference is kept, so the caller's token must outlive this object.
    const std::stop_token &m_stop;
    QByteArray m_buffer;
};

// Views of a QStringList's texts, for the rows that come as texts.
std::vector<QAnyStringView> viewsOf(const QStringList &texts) {
    // The views point into `texts`, so the list must live until the row has been handed over.
    return {texts.cbegin(), texts.cend()};
}

} // namespace

void appendCsvLine(QByteArray &out, CsvRow row) {
    for (std::size_t i = 0; i < row.size(); ++i) {
        if (i > 0)
            out.append(',');
        // Latin-1 and UTF-16 texts go to appendField in the form they are held in, without a
        // QString being made for each field.
        row[i].visit([&out](auto view) {
            if constexpr (std::is_same_v<decltype(view), QLatin1StringView>) {
                appendField(out, view.data(), view.size());
            } else if constexpr (std::is_same_v<decltype(view), QStringView>) {
                appendField(out, view.utf16(), view.size());
            } else {
                const QString text = view.toString(); // UTF-8, which no row holds
                appendField(out, text.utf16(), text.size());
            }
        });
    }
    out.append("\r\n");
}

QByteArray csvLine(const QStringList &row) {
    QByteArray line;
    appendCsvLine(line, viewsOf(row));
    return line;
}

void accountsTable(const PreparedSets &sets, const CsvRowSink &row) {
    static constexpr std::array<QAnyStringView, 15> heading = {u"Account",
                                                               u"GivenName",
                                                               u"Surname",
                                                               u"DisplayName",
                                                               u"Email",
                                                               u"LastLogon",
                                                               u"DaysSinceLastLogon",
                                                               u"Enabled",
                                                               u"DomainAdmin",
                                                               u"PasswordNeverExpires",
                                                               u"NeverLoggedIn",
                                                               u"PasswordNotRequired",
                                                               u"PasswordExpired",
                                                               u"SmartCardRequired",
                                                               u"Created"};
    row(heading);
    // One slot for each field below that goes through plain() or readField(). The slots are used
    // again for the next account, so a sink must be done with the views when it returns.
    Rooms<8> room;
    for (const UserRecord *user : sets.accounts()) {
        // Both fields are read before the marks are tested, so a missing one throws here. A date
        // of 1900-01-01 00:00:00 and a count of -1 then give empty fields, while a count of 12
        // stays 12.
        const QAnyStringView lastLogon = readField(*user, &UserRecord::lastLogonDate, room[0]);
        const QAnyStringView days = readField(*user, &UserRecord::daysAgo, room[1]);
        // The order has to match `heading` by hand; the compiler checks only the number of fields.
        const std::array<QAnyStringView, 15> fields = {
            plain(user->account, room[2]),
            readField(*user, &UserRecord::givenName, room[3]),
            readField(*user, &UserRecord::surname, room[4]),
            plain(user->displayName, room[5]),
            readField(*user, &UserRecord::emailAddress, room[6]),
            user->lastLogonDate.textIs(kNeverLoggedOnDate) ? QAnyStringView() : lastLogon,
            user->daysAgo.textIs(kNeverLoggedOnDays) ? QAnyStringView() : days,
            flag(user->enabled),
            flag(user->domainAdmin),
            flag(user->passwordNeverExpires),
            flag(user->neverLoggedIn),
            flag(user->pwdRequired),
            flag(user->passwordExpired),
            flag(user->smartcard),
            plain(user->timeCreated, room[7])};
        row(fields);
    }
}

void groupMembersTable(const PreparedSets &sets, const CsvRowSink &row) {
    static constexpr std::array<QAnyStringView, 5> heading = {u"Group", u"Account", u"AccountName",
                                                              u"GivenName", u"Surname"};
    row(heading);
    // The groups in the order they first appear, as the report's blocks follow each other.
    QStringList groupNames;
    // The list keeps the order and the set answers quickly whether a name has been met.
    QSet<QString> seen;
    Rooms<4> room;
    for (const GroupMemberRecord &member : sets.sets().groups) {
        // toString() makes a copy, needed because room[0] is used again for the next member and
        // later for the account. A missing group throws in this pass, before any member row is
        // handed over.
        const QString group = readField(member, &GroupMemberRecord::group, room[0]).toString();
        if (!seen.contains(group)) {
            seen.insert(group);
            groupNames << group;
        }
    }
    const AccountFinder finder(sets.sets().users);
    const ReportDocument::GroupMembers &members = sets.groupMembers();
    for (const QString &group : std::as_const(groupNames)) {
        // The lookup does not add an entry, and a group without one there gives no rows.
        const auto found = members.constFind(group);
        if (found == members.cend())
            continue;
        for (const GroupMemberRecord *member : *found) {
            const RecordValue *account = finder.accountOf(*member);
            const std::array<QAnyStringView, 5> fields = {
                group, account ? plain(*account, room[0]) : QAnyStringView(),
                readField(*member, &GroupMemberRecord::accountName, room[1]),
                readField(*member, &GroupMemberRecord::givenName, room[2]),
                readField(*member, &GroupMemberRecord::surname, room[3])};
            row(fields);
        }
    }
}

void computersTable(const PreparedSets &sets, const QDateTime &now, const CsvRowSink &row) {
    static constexpr std::array<QAnyStringView, 7> heading = {
        u"ComputerName",       u"OperatingSystem", u"Created", u"LastLogon",
        u"DaysSinceLastLogon", u"IPv4Address",     u"Enabled"};
    row(heading);
    Rooms<4> room;
    for (const ComputerRecord *computer : sets.computers()) {
        // `lastlogon` and `dayCount` are named variables because the row holds views of them,
        // which must last until row(fields) returns.
        const QString lastlogon = fieldText(*computer, &ComputerRecord::lastlogon);
        const QDateTime logon = parseLogonTimestamp(lastlogon);
        if (!logon.isValid())
            throw Error(QStringLiteral("A computer's \"Lastlogon\" (%1) is not a time stamp "
                                       "\"yyyy-MM-dd HH:mm:ss\".")
                            .arg(lastlogon));
        // No day count means that LastLogon and DaysSinceLastLogon are both left empty; with a
        // count of 30 the row shows the time stamp as it was read and "30".
        const std::optional<qint64> days = daysSinceLogon(logon, now);
        const QString dayCount = days ? QString::number(*days) : QString();
        const std::array<QAnyStringView, 7> fields = {plain(computer->computerName, room[0]),
                                                      plain(computer->operatingSystem, room[1]),
                                                      plain(computer->timeCreated, room[2]),
                                                      days ? QAnyStringView(lastlogon)
                                                           : QAnyStringView(),
                                                      dayCount,
                                                      plain(computer->ipv4Address, room[3]),
                                                      computerFlag(computer->compEnabled)};
        row(fields);
    }
}

void writeCsvFiles(const QString &folder, const PreparedSets &sets, const QDateTime &now,
                   const security::SecurityAssessment *findings, const std::stop_token &stop) {
    if (!QDir().mkpath(folder))
        throw Error(
            QStringLiteral("the folder \"%1\" for the CSV files cannot be created").arg(folder));
    const QDir dir(folder);
    // The findings map the domain's weak points: with them, the files are for their owner alone.
    const AtomicFile::Access access =
        findings ? AtomicFile::Access::OwnerOnly : AtomicFile::Access::Kept;
    // The files are all opened before the first row is made, so one that cannot be opened ends the
    // run before the tables are drawn.
    CsvFile accounts(dir.filePath(AccountsCsvFile), access, stop);
    CsvFile members(dir.filePath(GroupMembersCsvFile), access, stop);
    CsvFile computers(dir.filePath(ComputersCsvFile), access, stop);
    accountsTable(sets, [&](CsvRow fields) { accounts.row(fields); });
    groupMembersTable(sets, [&](CsvRow fields) { members.row(fields); });
    computersTable(sets, now, [&](CsvRow fields) { computers.row(fields); });
    // These are pointers into the CsvFile objects, which therefore have to stay where they are
    // until the commit.
    std::vector<AtomicFile *> files{&accounts.file(), &members.file(), &computers.file()};
    // Declared outside the `if` so that the findings file is still alive when it is committed;
    // emplace builds it in place.
    std::optional<CsvFile> findingsFile;
    if (findings) {
        findingsFile.emplace(dir.filePath(FindingsCsvFile), access, stop);
        for (const QStringList &fields : security::findingsTable(*findings))
            findingsFile->row(viewsOf(fields));
        files.push_back(&findingsFile->file());
    }
    // The last rows of each table are still in its buffer, and a small table is there entirely.
    // Each buffer has to be written before the commit below.
    for (CsvFile *file : {&accounts, &members, &computers})
        file->flush();
    if (findingsFile)
        findingsFile->flush();
    // Reached only when every row and flush has succeeded: an Error thrown above skips the commit
    // for all the files at once.
    AtomicFile::commitTogether(files);
}

void writeCsvFiles(const QString &folder, const RecordSets &sets, const QDateTime &now,
                   const security::SecurityAssessment *findings) {
    // The temporary PreparedSets lives until the call returns, which covers all the views taken
    // from it. No stop token is passed, so this form cannot be stopped.
    writeCsvFiles(folder, PreparedSets(sets), now, findings);
}

} // namespace quorvel
