// The enabled and disabled account tables: one row per account, six flags as check boxes under
// slanted labels.
#include "report/report_document.h"

#include "directory/record_text.h"

#include <array>

namespace quorvel {

namespace {
// Ties a slanted label to the record field its check box is read from, so heading and box cannot
// drift apart.
struct FlagColumn {
    const char16_t *label;
    RecordValue UserRecord::*field;
};
// The order here sets the label positions, the box columns and the digits of the shared drawing's
// key alike.
constexpr std::array<FlagColumn, 6> kFlags = {{
    {u"Domain Admin", &UserRecord::domainAdmin},
    {u"PWD Never Exp", &UserRecord::passwordNeverExpires},
    {u"Never Loggged in", &UserRecord::neverLoggedIn},
    {u"No PWD Required", &UserRecord::pwdRequired},
    {u"Passwd Expired", &UserRecord::passwordExpired},
    {u"Enabled", &UserRecord::enabled},
}};
} // namespace

void ReportDocument::PrintEnableDisableAccounts(const QString &Status,
                                                const RecordList<UserRecord> &Data) {
    addPage(Orientation::Landscape);

    setTextColor(0, 106, 128);
    setFont(QStringLiteral("Times"), QStringLiteral("B"), 12);
    setXY(10, 27);
    cell(50, -8, Status + QStringLiteral(" Accounts ( %1 Accounts )").arg(Data.size()), Align::Left,
         After::Right);

    setFont(QStringLiteral("Times"), QStringLiteral("B"), 10.5);
    setXY(10, 33);
    cell(65, -8, QStringLiteral("Account Name"), Align::Left, After::Right);
    cell(50, -8, QStringLiteral("Email"), Align::Left, After::Right);
    cell(25, -8, QStringLiteral("Last Logon"), Align::Center, After::Right);
    // The cells before this end at 10 + 65 + 50 + 25 = 150; the two-line heading sits there, 2
    // above and 2 below the others' 33.
    setXY(150, 31);
    cell(30, -8, QStringLiteral("Days Since"), Align::Center, After::NextLine);
    setXY(150, 35);
    cell(30, -8, QStringLiteral("Last Logon"), Align::Center, After::NextLine);

    // The labels are laid out in a frame turned 35° about the page corner, so each one starts
    // over its column and climbs to the right.
    setFont(QStringLiteral("Times"), QStringLiteral("B"), 9);
    // In the turned frame a step of (7.2, 5) is about 8.8 across the page and almost nothing down,
    // close to the 9 mm box columns; the first label lands near x 218, y 34.
    rotate(35, 0, 0);
    for (std::size_t i = 0; i < kFlags.size(); ++i)
        text(158.8 + 7.2 * static_cast<double>(i), 153 + 5 * static_cast<double>(i),
             QString::fromUtf16(kFlags[i].label));
    // Without turning the frame back, the rows would be drawn slanted too.
    rotate(0, 0, 0);

    beginTableRows();
    const QString checked = checkBoxImage(true);
    const QString unchecked = checkBoxImage(false);
    // The callback draws only through the `document` it is given, which need not be this one.
    drawSectionRows(Data.size(), [&](ReportDocument &document, std::size_t row) {
        document.accountRow(*Data[row], row == 0, checked, unchecked);
    });
}

void ReportDocument::accountRow(const UserRecord &account, bool first, const QString &checked,
                                const QString &unchecked) {
    const auto field = [&account](RecordValue UserRecord::*member) {
        return fieldText(account, member);
    };
    // Later rows start where the previous row's last cell left the position.
    if (first)
        setXY(10, 37);

    const QString &name = field(&UserRecord::account);
    const QString &email = field(&UserRecord::emailAddress);
    const QString &lastLogon = field(&UserRecord::lastLogonDate);
    const QString &daysAgo = field(&UserRecord::daysAgo);
    cell(65, 5, nameWithAccount(field(&UserRecord::givenName), field(&UserRecord::surname), name),
         Align::Left, After::Right);
    cell(50, 5, email == u"None" ? name : email, Align::Left, After::Right);
    cell(30, 5, lastLogon == u"1900-01-01 00:00:00" ? QStringLiteral("Never") : lastLogon,
         Align::Center, After::Right);
    cell(20, 5, daysAgo == u"-1" ? QStringLiteral("Never") : daysAgo, Align::Center, After::Right);
    // Blank space that brings the first row's boxes to 10 + 65 + 50 + 30 + 20 + 40 = 215, under
    // the labels.
    cell(40, 5, QString(), Align::Left, After::Right);
    // Each flag's check box at the top-left corner of its 9 mm cell; rows with the same
    // flags share one drawing of their six boxes.
    QString flags(kFlags.size(), u'0');
    for (std::size_t i = 0; i < kFlags.size(); ++i) {
        // Any text but "True" leaves the box unchecked; Domain Admin and Enabled alone give
        // "100001".
        if (field(kFlags[i].field) == u"True")
            flags[static_cast<qsizetype>(i)] = u'1';
    }
    const double left = x();
    const double top = y();
    // The key must hold whatever changes the picture; six flags allow at most 64 drawings.
    drawShared(QStringLiteral("account-flags:") + flags, left, top, [&] {
        for (qsizetype i = 0; i < flags.size(); ++i)
            image(flags.at(i) == u'1' ? checked : unchecked, left + 9 * static_cast<double>(i), top,
                  4, 4);
    });
    // The empty cells move past the boxes, and the last one ends the row for the next account.
    for (std::size_t i = 0; i < kFlags.size(); ++i)
        cell(9, 5, QString(), Align::Left, i + 1 < kFlags.size() ? After::Right : After::NextLine);
}

} // namespace quorvel
