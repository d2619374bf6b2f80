// One report e-mail, checked and ready for a sender: where it goes, who signs in, what it says
// and which file it carries.
#pragma once

#include "mail/mail_fields.h"
#include "mail/mailbox.h"

#include <QString>
#include <QStringList>

namespace quorvel {

struct MailMessage {
    QString server;
    int port = 0;
    QString user;
    QString password;
    QString sender;             // as typed, possibly "Name <address>"
    QString senderName;         // its display name, unquoted; empty when none
    QString senderAddress;      // the bare address of the sender
    QStringList recipients;     // each as typed, trimmed
    QStringList recipientNames; // their display names, in the same order
    QStringList recipientAddresses;
    QString subject;
    QString body;
    QString attachmentPath;
    QString attachmentName;

    [[nodiscard]] Mailbox from() const { return {senderName, senderAddress}; }
    [[nodiscard]] QList<Mailbox> to() const;

    // Checks the fields and the report file and builds the message. Throws Error naming what
    // the user must fix: a missing report, an unusable port, server or address. Line breaks are
    // refused in the server and the addresses, since they would end an SMTP command or header.
    // Recipients are separated by commas outside double quotes, so "\"Evil, Inc.\" <r@x>" is
    // one recipient and "Evil, Inc. <r@x>" is refused, never sent to an address "Evil".
    [[nodiscard]] static MailMessage compose(const MailFields &fields, const QString &password,
                                             const QString &reportPath);

    // The one subject and body of every report e-mail, and the attachment's name.
    static inline const QString Subject = QStringLiteral("Quorvel System - Test Email");
    static inline const QString Body = QStringLiteral("Test email.");
    static inline const QString AttachmentName = QStringLiteral("Quorvel.pdf");
};

} // namespace quorvel
