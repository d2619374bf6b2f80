// Choosing the mail sender of the platform Quorvel was built for.
#include "mail/platform_mail_sender.h"

#include "mail/curl_mail_sender.h"
#include "mail/powershell_mail_sender.h"

namespace quorvel {

std::unique_ptr<MailSender> createPlatformMailSender([[maybe_unused]] ScriptShell &shell,
                                                     [[maybe_unused]] std::stop_token stop) {
#ifdef Q_OS_WIN
    return std::make_unique<PowerShellMailSender>(shell);
#else
    return std::make_unique<CurlMailSender>(qEnvironmentVariable("QUORVEL_SMTP_CA_FILE"),
                                            std::move(stop));
#endif
}

} // namespace quorvel
