// The mail sender away from Windows: libcurl, which checks the server against the system's
// certificate authorities or the file QUORVEL_SMTP_CA_FILE names.
#include "mail/platform_mail_sender.h"

#include "mail/curl_mail_sender.h"

namespace quorvel {

std::unique_ptr<MailSender> createPlatformMailSender(ScriptShell &, std::stop_token stop) {
    return std::make_unique<CurlMailSender>(qEnvironmentVariable("QUORVEL_SMTP_CA_FILE"),
                                            std::move(stop));
}

} // namespace quorvel
