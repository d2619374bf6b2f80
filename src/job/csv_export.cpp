// Writing the CSV files: the tables' columns as the report shows them, quoted where needed.
#include "job/csv_export.h"

#include "common/atomic_file.h"
#include "common/error.h"
#include "directory/logon_time.h"
#include "directory/record_text.h"
#include "security/findings_export.h"

#include <QDir>

namespace quorvel {

namespace {

QString field(const RecordValue &value) {
    return value.kind() == RecordValue::Kind::Null || value.isMissing() ? QString() : value.text();
}

QString flag(const RecordValue &value) {
    return value.text() == u"True" ? QStringLiteral("true") : QStringLiteral("false");
}

// CompEnabled comes as a boolean, or as a number from some collectors.
QString computerFlag(const RecordValue &value) {
    if (value.kind() == RecordValue::Kind::Number)
        return value.text() != u"0" ? QStringLiteral("true") : QStringLiteral("false");
    return flag(value);
}

void appendField(QString &out, const QString &text) {
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\r') &&
        !text.contains(u'\n')) {
        out += text;
        return;
    }
    out += u'"';
    for (const QChar c : text) {
        if (c == u'"')
            out += u'"';
        out += c;
    }
    out += u'"';
}

} // namespace

QByteArray csvText(const std::vector<QStringList> &rows) {
    QString text;
    for (const QStringList &row : rows) {
        for (qsizetype i = 0; i < row.size(); ++i) {
            if (i > 0)
                text += u',';
            appendField(text, row.at(i));
        }
        text += QStringLiteral("\r\n");
    }
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

std::vector<QStringList> accountsTable(const RecordSets &sets) {
    std::vector<QStringList> rows;
    rows.reserve(sets.users.size() + 1);
    rows.push_back({QStringLiteral("Account"), QStringLiteral("Account Name"),
                    QStringLiteral("Email"), QStringLiteral("Last Logon"),
                    QStringLiteral("Days Since Last Logon"), QStringLiteral("Domain Admin"),
                    QStringLiteral("Password Never Expires"), QStringLiteral("Never Logged In"),
                    QStringLiteral("No Password Required"), QStringLiteral("Password Expired"),
                    QStringLiteral("Smart Card"), QStringLiteral("Enabled")});
    for (const UserRecord &user : sets.users) {
        const QString &account = fieldText(user, &UserRecord::account);
        const QString &email = fieldText(user, &UserRecord::emailAddress);
        const QString &lastLogon = fieldText(user, &UserRecord::lastLogonDate);
        const QString &daysAgo = fieldText(user, &UserRecord::daysAgo);
        rows.push_back({field(user.account),
                        nameWithAccount(fieldText(user, &UserRecord::givenName),
                                        fieldText(user, &UserRecord::surname), account),
                        email == u"None" ? field(user.account) : email,
                        lastLogon == u"1900-01-01 00:00:00" ? QStringLiteral("Never") : lastLogon,
                        daysAgo == u"-1" ? QStringLiteral("Never") : daysAgo,
                        flag(user.domainAdmin), flag(user.passwordNeverExpires),
                        flag(user.neverLoggedIn), flag(user.pwdRequired),
                        flag(user.passwordExpired), flag(user.smartcard), flag(user.enabled)});
    }
    return rows;
}

std::vector<QStringList> groupMembersTable(const RecordSets &sets) {
    std::vector<QStringList> rows;
    rows.reserve(sets.groups.size() + 1);
    rows.push_back({QStringLiteral("Group"), QStringLiteral("Account"), QStringLiteral("Name")});
    for (const GroupMemberRecord &member : sets.groups) {
        (void)fieldText(member, &GroupMemberRecord::accountName); // fails on a broken record
        rows.push_back({field(member.group), field(member.account), field(member.accountName)});
    }
    return rows;
}

std::vector<QStringList> computersTable(const RecordSets &sets, const QDateTime &now) {
    std::vector<QStringList> rows;
    rows.reserve(sets.computers.size() + 1);
    rows.push_back({QStringLiteral("Computer Name"), QStringLiteral("Operating System"),
                    QStringLiteral("Time Created"), QStringLiteral("Last logon"),
                    QStringLiteral("Last logon (Days)"), QStringLiteral("IPv4 Address"),
                    QStringLiteral("Enabled")});
    for (const ComputerRecord &computer : sets.computers) {
        const QString &lastlogon = fieldText(computer, &ComputerRecord::lastlogon);
        const QDateTime logon = parseLogonTimestamp(lastlogon);
        if (!logon.isValid())
            throw Error(QStringLiteral("A computer's \"Lastlogon\" (%1) is not a time stamp "
                                       "\"yyyy-MM-dd HH:mm:ss\".")
                            .arg(lastlogon));
        const std::optional<qint64> days = daysSinceLogon(logon, now);
        (void)fieldText(computer, &ComputerRecord::compEnabled);
        rows.push_back({field(computer.computerName), field(computer.operatingSystem),
                        field(computer.timeCreated), days ? lastlogon : QStringLiteral("Never"),
                        days ? QString::number(*days) : QStringLiteral("N/A"),
                        field(computer.ipv4Address), computerFlag(computer.compEnabled)});
    }
    return rows;
}

void writeCsvFiles(const QString &folder, const RecordSets &sets, const QDateTime &now,
                   const security::SecurityAssessment *findings) {
    if (!QDir().mkpath(folder))
        throw Error(
            QStringLiteral("the folder \"%1\" for the CSV files cannot be created").arg(folder));
    const QDir dir(folder);
    std::vector<QByteArray> bytes{csvText(accountsTable(sets)), csvText(groupMembersTable(sets)),
                                  csvText(computersTable(sets, now))};
    if (findings)
        bytes.push_back(csvText(security::findingsTable(*findings)));
    const QString names[] = {AccountsCsvFile, GroupMembersCsvFile, ComputersCsvFile,
                             FindingsCsvFile};
    std::vector<AtomicFile::Content> files;
    for (std::size_t i = 0; i < bytes.size(); ++i)
        files.push_back({dir.filePath(names[i]), bytes[i]});
    // The findings map the domain's weak points: with them, the files are for their owner alone.
    AtomicFile::writeTogether(files, QStringLiteral("the CSV file \"%1\" cannot be written: %2"),
                              findings ? AtomicFile::Access::OwnerOnly : AtomicFile::Access::Kept);
}

} // namespace quorvel
