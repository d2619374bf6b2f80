// The report e-mail of `quorvel-report --mail`: the e-mail settings file of the working
// directory, each field under its QUORVEL_SMTP_* variable, the recipients under --mail-to.
#pragma once

#include "mail/mail_environment.h"
#include "mail/mail_sender.h"
#include "mail/report_mail.h"

#include <QString>

namespace quorvel {

// The stored password is read (and so the settings passphrase looked up, or made) only when the
// file holds one and QUORVEL_SMTP_PASSWORD does not stand in for it. A setting that is missing
// everywhere is named with its variable; nothing is sent then.
[[nodiscard]] MailOutcome mailFromCommandLine(const QString &reportPath,
                                              const MailEnvironment &environment,
                                              const QString &mailTo, MailSender &sender);

} // namespace quorvel
