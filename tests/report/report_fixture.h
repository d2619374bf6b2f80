// Shared helpers of the report tests: records made to order and a document on the recording
// backend with a fixed clock.
#pragma once

#include "common/error.h"
#include "directory/record_reader.h"
#include "job/resource_folder.h"
#include "mock/failure_of.h"
#include "mock/fixed_clock.h"
#include "mock/recording_backend.h"
#include "report/report_document.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <functional>
#include <memory>

namespace quorvel::test {

// Positions are compared to the thousandth of a millimetre.
inline bool near(double a, double b) {
    // Strictly below the bound: a gap of 0.0005 passes, 0.002 fails, and a NaN on either side
    // fails too.
    return std::abs(a - b) < 1e-3;
}

// A user record with every field; `overrides` replace fields (or add odd ones).
inline QJsonObject userRecord(const QString &account, const QJsonObject &overrides = {}) {
    using namespace RecordKey;
    // The defaults describe an enabled account that has never logged on. DaysAgo is the text "-1",
    // so a test of the numeric form has to override it. LogonHours holds 168 characters, 24 for
    // each of seven days. The account section tests find their rows by the default names, as
    // "Given Surname (".
    QJsonObject user{{ClientID, 1},
                     {Account, account},
                     {Enabled, true},
                     {EmailAddress, QJsonValue::Null},
                     {LastLogonDate, QStringLiteral("1900-01-01 00:00:00")},
                     {DaysAgo, QStringLiteral("-1")},
                     {PasswordExpired, false},
                     {DomainAdmin, false},
                     {NeverLoggedIn, true},
                     {Smartcard, false},
                     {PwdRequired, false},
                     {TimeCreated, QStringLiteral("2024-08-09 05:24:36")},
                     {LogonHours, QString(168, u'1')},
                     {DisplayName, QJsonValue::Null},
                     {GivenName, QStringLiteral("Given")},
                     {Surname, QStringLiteral("Surname")},
                     {PasswordNeverExpires, false}};
    // Must run after the defaults are set, since insert overwrites and the last value put in wins.
    for (auto it = overrides.begin(); it != overrides.end(); ++it)
        user.insert(it.key(), it.value());
    return user;
}

// An enabled computer with a null client ID; `overrides` work as they do for users.
inline QJsonObject computerRecord(const QString &name, const QJsonObject &overrides = {}) {
    using namespace RecordKey;
    QJsonObject computer{{CompEnabled, true},
                         {ClientID, QJsonValue::Null},
                         {IPv4Address, QStringLiteral("10.0.0.1")},
                         {TimeCreated, QStringLiteral("2024-08-17 09:40:41")},
                         {Lastlogon, QStringLiteral("2024-08-09 04:59:16")},
                         {ComputerName, name},
                         {OperatingSystem, QStringLiteral("Windows 11 Pro")}};
    for (auto it = overrides.begin(); it != overrides.end(); ++it)
        computer.insert(it.key(), it.value());
    return computer;
}

// An empty array becomes "[]", which is still valid JSON, not an empty string.
inline QString jsonText(const QJsonArray &records) {
    return QString::fromUtf8(QJsonDocument(records).toJson(QJsonDocument::Compact));
}

// `count` users named user0001, user0002 ... with the given overrides.
inline QJsonArray manyUsers(int count, const QJsonObject &overrides = {}) {
    QJsonArray users;
    // Padding to four digits keeps text order equal to number order up to 9999. A count of zero
    // gives an empty array.
    for (int i = 1; i <= count; ++i)
        users.append(
            userRecord(QStringLiteral("user%1").arg(i, 4, 10, QLatin1Char('0')), overrides));
    return users;
}

// Overrides go to each record alike, so overriding ComputerName here would give them all the same
// name.
inline QJsonArray manyComputers(int count, const QJsonObject &overrides = {}) {
    QJsonArray computers;
    for (int i = 1; i <= count; ++i)
        computers.append(
            computerRecord(QStringLiteral("PC%1").arg(i, 4, 10, QLatin1Char('0')), overrides));
    return computers;
}

// Users read from JSON objects as the report reads its set.
inline std::vector<UserRecord> readUserObjects(const QJsonArray &records) {
    // Goes through JSON text instead of filling UserRecord directly, so the tests also cover how
    // values are parsed.
    return readUsers(jsonText(records));
}

// A report document drawing into a recording, on 2024-08-09 12:00 local time.
struct RecordedReport {
    // The order of these members matters: the document's initialiser uses both the recording and
    // the clock's address, so they must be declared first. Destruction runs in reverse, so the
    // clock outlives the document. The recording is shared with the backend, which lets tests read
    // it while the document still exists.
    std::shared_ptr<Recording> recording = std::make_shared<Recording>();
    FixedClock clock{QDateTime(QDate(2024, 8, 9), QTime(12, 0))};
    ReportDocument document{resourceFolderResolver(), std::make_unique<RecordingBackend>(recording),
                            &clock};

    // Takes users, groups, computers; CreateReport wants the output path between users and groups.
    void create(const QJsonArray &users, const QJsonArray &groups, const QJsonArray &computers) {
        document.CreateReport(QStringLiteral("logo.png"), QStringLiteral("cover.png"),
                              jsonText(users), QStringLiteral("out.pdf"), jsonText(groups),
                              jsonText(computers));
    }
    // Counts from 1, like the printed pages. A number outside the recording makes at() throw
    // instead of returning a bad reference.
    [[nodiscard]] const RecordedPage &page(int number) const {
        return recording->pages.at(static_cast<std::size_t>(number - 1));
    }
    [[nodiscard]] int pageCount() const { return static_cast<int>(recording->pages.size()); }
};

} // namespace quorvel::test
