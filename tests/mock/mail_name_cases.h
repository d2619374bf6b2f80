// The names of senders and recipients every real send must deliver as typed, whichever sender
// makes the message: one table of cases, and what the server's e-mail package must read back.
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTest>

namespace quorvel::test {

// Display name and address of each mailbox, as the server's e-mail package read a header.
using Mailboxes = QList<QStringList>;

inline Mailboxes mailboxesOf(const QJsonValue &parsed) {
    Mailboxes mailboxes;
    for (const QJsonValue &mailbox : parsed.toArray())
        mailboxes.append(mailbox.toVariant().toStringList());
    return mailboxes;
}

inline QStringList strings(const QJsonValue &array) {
    return array.toVariant().toStringList();
}

// The columns "sender" and "recipients" (as typed) and "from" and "to" (as read back).
inline void addMailNameRows() {
    using namespace Qt::StringLiterals;

    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("recipients");
    QTest::addColumn<Mailboxes>("from");
    QTest::addColumn<Mailboxes>("to");

    QTest::newRow("a comma and an address as names")
        << u"Evil, Inc. <r@example.com>"_s
        << u"\"Evil, Inc.\" <evil@example.com>, ceo@bank.example <ceo@example.org>"_s
        << Mailboxes{{u"Evil, Inc."_s, u"r@example.com"_s}}
        << Mailboxes{{u"Evil, Inc."_s, u"evil@example.com"_s},
                     {u"ceo@bank.example"_s, u"ceo@example.org"_s}};
    QTest::newRow("quotes, backslashes, brackets and semicolons")
        << u"\"Say \\\"hi\\\" \\\\ (now); <ok>\" <r@example.com>"_s
        << u"Team [IT]: on-call <it@example.com>"_s
        << Mailboxes{{u"Say \"hi\" \\ (now); <ok>"_s, u"r@example.com"_s}}
        << Mailboxes{{u"Team [IT]: on-call"_s, u"it@example.com"_s}};
    QTest::newRow("letters beyond ASCII")
        << u"J\u00fcrgen Gro\u00df <jg@example.com>"_s
        << u"Zo\u00eb \u00c5ngstr\u00f6m <zoe@example.com>, \u5c71\u7530\u592a\u90ce "
           "<yamada@example.jp>, \"M\u00fcller, Anna\" <am@example.com>"_s
        << Mailboxes{{u"J\u00fcrgen Gro\u00df"_s, u"jg@example.com"_s}}
        << Mailboxes{{u"Zo\u00eb \u00c5ngstr\u00f6m"_s, u"zoe@example.com"_s},
                     {u"\u5c71\u7530\u592a\u90ce"_s, u"yamada@example.jp"_s},
                     {u"M\u00fcller, Anna"_s, u"am@example.com"_s}};
    QTest::newRow("text that looks like an encoded word")
        << u"=?UTF-8?B?QWRtaW4=?= <r@example.com>"_s << u"a@example.com"_s
        << Mailboxes{{u"=?UTF-8?B?QWRtaW4=?="_s, u"r@example.com"_s}}
        << Mailboxes{{QString(), u"a@example.com"_s}};
    const QString longName = u"\u00c9quipe "_s.repeated(20) + u"\U0001F4C8"_s.repeated(5);
    const QString longAscii = u"The quarterly directory review board of the northern region"_s;
    QTest::newRow("names longer than a line")
        << longName + u" <r@example.com>"_s << longAscii + u" <board@example.com>"_s
        << Mailboxes{{longName, u"r@example.com"_s}}
        << Mailboxes{{longAscii, u"board@example.com"_s}};
    QString many;
    Mailboxes manyMailboxes;
    for (int i = 1; i <= 30; ++i) {
        many += u"Reader %1 <reader%1@example.com>, "_s.arg(i);
        manyMailboxes.append({u"Reader %1"_s.arg(i), u"reader%1@example.com"_s.arg(i)});
    }
    QTest::newRow("thirty recipients")
        << u"<r@example.com>"_s << many << Mailboxes{{QString(), u"r@example.com"_s}}
        << manyMailboxes;
}

// Python's e-mail package finds exactly the mailboxes that were typed, whatever the names hold;
// its stricter header parser finds the same addresses, and the envelope names them too.
inline void compareMailNames(const QJsonObject &mail, const Mailboxes &from, const Mailboxes &to) {
    using namespace Qt::StringLiterals;
    QCOMPARE(mailboxesOf(mail[u"fromMailboxes"_s]), from);
    QCOMPARE(mailboxesOf(mail[u"toMailboxes"_s]), to);
    QStringList toAddresses;
    for (const QStringList &mailbox : to)
        toAddresses << mailbox.at(1);
    QCOMPARE(strings(mail[u"fromAddresses"_s]), QStringList{from.first().at(1)});
    QCOMPARE(strings(mail[u"toAddresses"_s]), toAddresses);
    QCOMPARE(mail[u"mailFrom"_s].toString(), from.first().at(1));
    QCOMPARE(strings(mail[u"rcptTos"_s]), toAddresses);
}

} // namespace quorvel::test
