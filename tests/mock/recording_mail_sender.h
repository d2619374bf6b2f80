// A mail sender for tests: keeps every message handed to it, or refuses with a preset reason.
#pragma once

#include "common/error.h"
#include "mail/mail_sender.h"

#include <QList>

namespace quorvel::test {

class RecordingMailSender : public MailSender {
public:
    QList<MailMessage> sent;
    // When not empty, every send fails with this reason.
    QString failure;

    void send(const MailMessage &message) override {
        if (!failure.isEmpty())
            throw Error(failure);
        sent.append(message);
    }
};

} // namespace quorvel::test
