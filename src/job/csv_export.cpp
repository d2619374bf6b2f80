// Writing the CSV files: the records' own values in the report's order, quoted where needed and
// kept from being run as formulas, streamed to their files.
#include "job/csv_export.h"

#include "common/atomic_file.h"
#include "common/error.h"
#include "directory/logon_time.h"
#include "report/record_sort.h"
#include "report/report_document.h"

#include <QDir>
#include <QHash>
#include <QSet>

namespace quorvel {

namespace {

// What the collectors write for an account that never logged on.
constexpr QLatin1StringView kNeverLoggedOnDate{"1900-01-01 00:00:00"};
constexpr QLatin1StringView kNeverLoggedOnDays{"-1"};

// A row is written to the file once this much is gathered.
constexpr qsizetype kBufferBytes = 256 * 1024;

// The value itself, empty when the directory holds none.
QString plain(const RecordValue &value) {
    return value.kind() == RecordValue::Kind::Null || value.isMissing() ? QString() : value.text();
}

// A field a section reads: missing fails as it fails in the report.
template <typename Record> QString readField(const Record &record, RecordValue Record::*member) {
    (void)fieldText(record, member);
    return plain(record.*member);
}

QString flag(const RecordValue &value) {
    return value.textIs(QLatin1StringView("True")) ? QStringLiteral("true")
                                                   : QStringLiteral("false");
}

// CompEnabled comes as a boolean, or as a number from some collectors.
QString computerFlag(const RecordValue &value) {
    if (value.kind() == RecordValue::Kind::Number)
        return value.text() != u"0" ? QStringLiteral("true") : QStringLiteral("false");
    return flag(value);
}

bool isPlainNumber(QStringView text) {
    qsizetype i = text.startsWith(u'-') ? 1 : 0;
    if (i == text.size())
        return false;
    bool point = false;
    for (; i < text.size(); ++i) {
        if (text[i] == u'.' && !point && i + 1 < text.size())
            point = true;
        else if (text[i] < u'0' || text[i] > u'9')
            return false;
    }
    return true;
}

// Spreadsheets run a cell that begins with one of these as a formula.
bool looksLikeFormula(QStringView text) {
    if (text.isEmpty())
        return false;
    const QChar first = text.front();
    const bool formulaStart = first == u'=' || first == u'+' || first == u'-' || first == u'@' ||
                              first == u'\t' || first == u'\r';
    return formulaStart && !isPlainNumber(text);
}

void appendField(QString &out, const QString &text) {
    const QString guarded = looksLikeFormula(text) ? u'\'' + text : text;
    if (!guarded.contains(u',') && !guarded.contains(u'"') && !guarded.contains(u'\r') &&
        !guarded.contains(u'\n')) {
        out += guarded;
        return;
    }
    out += u'"';
    for (const QChar c : guarded) {
        if (c == u'"')
            out += u'"';
        out += c;
    }
    out += u'"';
}

// The accounts a member row may name: by logon name (the directory compares those ignoring
// case), else by a display name that only one account has.
class AccountFinder {
public:
    explicit AccountFinder(const std::vector<UserRecord> &users) {
        m_byAccount.reserve(static_cast<qsizetype>(users.size()));
        for (const UserRecord &user : users) {
            if (!user.account.isText())
                continue;
            const QString account = user.account.text();
            m_byAccount.insert(account.toCaseFolded(), account);
            if (user.displayName.isText()) {
                const QString display = user.displayName.text();
                const auto found = m_byDisplayName.constFind(display);
                if (found == m_byDisplayName.cend())
                    m_byDisplayName.insert(display, account);
                else if (*found != account)
                    m_byDisplayName[display] = QString(); // two accounts: neither is meant
            }
        }
    }

    [[nodiscard]] QString accountOf(const GroupMemberRecord &member) const {
        if (member.account.isText())
            return member.account.text(); // an error row keeps what it says
        if (!member.accountName.isText())
            return {};
        const QString name = member.accountName.text();
        if (const auto found = m_byAccount.constFind(name.toCaseFolded());
            found != m_byAccount.cend())
            return *found;
        return m_byDisplayName.value(name);
    }

private:
    QHash<QString, QString> m_byAccount;
    QHash<QString, QString> m_byDisplayName;
};

// One file, written a buffer at a time.
class CsvFile {
public:
    explicit CsvFile(const QString &path)
        : m_file(path, QStringLiteral("the CSV file \"%1\" cannot be written: %2")) {
        m_file.open();
        m_buffer.reserve(kBufferBytes + 4096);
        m_buffer.append("\xEF\xBB\xBF");
    }

    void row(const QStringList &fields) {
        m_buffer.append(csvLine(fields));
        if (m_buffer.size() >= kBufferBytes)
            flush();
    }

    void flush() {
        m_file.write(m_buffer);
        m_buffer.clear();
    }

    [[nodiscard]] AtomicFile &file() { return m_file; }

private:
    AtomicFile m_file;
    QByteArray m_buffer;
};

} // namespace

QByteArray csvLine(const QStringList &row) {
    QString text;
    for (qsizetype i = 0; i < row.size(); ++i) {
        if (i > 0)
            text += u',';
        appendField(text, row.at(i));
    }
    text += QStringLiteral("\r\n");
    return text.toUtf8();
}

void accountsTable(const RecordSets &sets, const CsvRowSink &row) {
    row({QStringLiteral("Account"), QStringLiteral("GivenName"), QStringLiteral("Surname"),
         QStringLiteral("DisplayName"), QStringLiteral("Email"), QStringLiteral("LastLogon"),
         QStringLiteral("DaysSinceLastLogon"), QStringLiteral("Enabled"),
         QStringLiteral("DomainAdmin"), QStringLiteral("PasswordNeverExpires"),
         QStringLiteral("NeverLoggedIn"), QStringLiteral("PasswordNotRequired"),
         QStringLiteral("PasswordExpired"), QStringLiteral("SmartCardRequired"),
         QStringLiteral("Created")});
    for (const UserRecord *user : sort_json_by_key(sets.users, &UserRecord::account)) {
        const QString lastLogon = readField(*user, &UserRecord::lastLogonDate);
        const QString days = readField(*user, &UserRecord::daysAgo);
        row({plain(user->account), readField(*user, &UserRecord::givenName),
             readField(*user, &UserRecord::surname), plain(user->displayName),
             readField(*user, &UserRecord::emailAddress),
             lastLogon == kNeverLoggedOnDate ? QString() : lastLogon,
             days == kNeverLoggedOnDays ? QString() : days, flag(user->enabled),
             flag(user->domainAdmin), flag(user->passwordNeverExpires), flag(user->neverLoggedIn),
             flag(user->pwdRequired), flag(user->passwordExpired), flag(user->smartcard),
             plain(user->timeCreated)});
    }
}

void groupMembersTable(const RecordSets &sets, const CsvRowSink &row) {
    row({QStringLiteral("Group"), QStringLiteral("Account"), QStringLiteral("AccountName"),
         QStringLiteral("GivenName"), QStringLiteral("Surname")});
    // The groups in the order they first appear, as the report's blocks follow each other.
    QStringList groupNames;
    QSet<QString> seen;
    for (const GroupMemberRecord &member : sets.groups) {
        const QString group = readField(member, &GroupMemberRecord::group);
        if (!seen.contains(group)) {
            seen.insert(group);
            groupNames << group;
        }
    }
    const AccountFinder finder(sets.users);
    const ReportDocument::GroupMembers members = ReportDocument::groupMembers(sets.groups);
    for (const QString &group : std::as_const(groupNames)) {
        for (const GroupMemberRecord *member : members.value(group))
            row({group, finder.accountOf(*member),
                 readField(*member, &GroupMemberRecord::accountName),
                 readField(*member, &GroupMemberRecord::givenName),
                 readField(*member, &GroupMemberRecord::surname)});
    }
}

void computersTable(const RecordSets &sets, const QDateTime &now, const CsvRowSink &row) {
    row({QStringLiteral("ComputerName"), QStringLiteral("OperatingSystem"),
         QStringLiteral("Created"), QStringLiteral("LastLogon"),
         QStringLiteral("DaysSinceLastLogon"), QStringLiteral("IPv4Address"),
         QStringLiteral("Enabled")});
    for (const ComputerRecord *computer : ReportDocument::sortComputers(sets.computers)) {
        const QString lastlogon = fieldText(*computer, &ComputerRecord::lastlogon);
        const QDateTime logon = parseLogonTimestamp(lastlogon);
        if (!logon.isValid())
            throw Error(QStringLiteral("A computer's \"Lastlogon\" (%1) is not a time stamp "
                                       "\"yyyy-MM-dd HH:mm:ss\".")
                            .arg(lastlogon));
        const std::optional<qint64> days = daysSinceLogon(logon, now);
        row({plain(computer->computerName), plain(computer->operatingSystem),
             plain(computer->timeCreated), days ? lastlogon : QString(),
             days ? QString::number(*days) : QString(), plain(computer->ipv4Address),
             computerFlag(computer->compEnabled)});
    }
}

void writeCsvFiles(const QString &folder, const RecordSets &sets, const QDateTime &now) {
    if (!QDir().mkpath(folder))
        throw Error(
            QStringLiteral("the folder \"%1\" for the CSV files cannot be created").arg(folder));
    const QDir dir(folder);
    CsvFile accounts(dir.filePath(AccountsCsvFile));
    CsvFile members(dir.filePath(GroupMembersCsvFile));
    CsvFile computers(dir.filePath(ComputersCsvFile));
    accountsTable(sets, [&](const QStringList &fields) { accounts.row(fields); });
    groupMembersTable(sets, [&](const QStringList &fields) { members.row(fields); });
    computersTable(sets, now, [&](const QStringList &fields) { computers.row(fields); });
    for (CsvFile *file : {&accounts, &members, &computers})
        file->flush();
    AtomicFile *const files[] = {&accounts.file(), &members.file(), &computers.file()};
    AtomicFile::commitTogether(files);
}

} // namespace quorvel
