// The mail sender of this platform, for a front end that chooses its seams: the e-mail script
// on Windows, libcurl elsewhere.
#pragma once

#include "mail/mail_sender.h"

#include <memory>
#include <stop_token>

namespace quorvel {

class ScriptShell;

// On Windows the sender runs the e-mail script through `shell`, which must outlive it. libcurl
// trusts the system's certificate authorities, or only those of the PEM file named by the
// environment variable QUORVEL_SMTP_CA_FILE when it is set as the sender is made. Once `stop`
// is stopped a send in progress gives up (the e-mail script through the shell's own stop).
[[nodiscard]] std::unique_ptr<MailSender> createPlatformMailSender(ScriptShell &shell,
                                                                   std::stop_token stop = {});

} // namespace quorvel
