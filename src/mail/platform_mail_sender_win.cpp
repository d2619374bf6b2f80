// The mail sender on Windows: the e-mail script drives the platform's own SMTP client through
// PowerShell, which the script shell stops on a stop request.
#include "mail/platform_mail_sender.h"

#include "mail/powershell_mail_sender.h"

namespace quorvel {

std::unique_ptr<MailSender> createPlatformMailSender(ScriptShell &shell, std::stop_token) {
    return std::make_unique<PowerShellMailSender>(shell);
}

} // namespace quorvel
