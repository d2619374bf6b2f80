// Sending the report e-mail with libcurl: STARTTLS required, peer and host verified, AUTH with
// the user name and password, a MIME message with the report attached.
#include "mail/curl_mail_sender.h"

#include "common/count_text.h"
#include "common/error.h"
#include "common/excerpt.h"
#include "common/seconds_setting.h"

#include <QByteArray>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QUuid>

#include <curl/curl.h>

#include <memory>
#include <mutex>

#include <sys/socket.h>

namespace quorvel {

namespace {

constexpr int ShutBoth = SHUT_RDWR;

// Runs libcurl's global set-up once per process, however many senders there are; a second thread
// that arrives meanwhile waits for it. If the set-up throws, `call_once` leaves the flag unset, so
// the next send tries again.
void initialiseCurl() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            throw Error(QStringLiteral("The mail library could not be initialised."));
    });
}

// One deleter with an overload for each libcurl type, so the three handle aliases below can share
// it.
struct CurlDeleter {
    void operator()(CURL *curl) const { curl_easy_cleanup(curl); }
    void operator()(curl_mime *mime) const { curl_mime_free(mime); }
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;
using MimeHandle = std::unique_ptr<curl_mime, CurlDeleter>;
using ListHandle = std::unique_ptr<curl_slist, CurlDeleter>;

// Adds a copy of `line` to the list, so callers may pass temporaries. On failure libcurl returns
// null and leaves the old list as it was, still owned by `list`.
void append(ListHandle &list, const QByteArray &line) {
    curl_slist *grown = curl_slist_append(list.get(), line.constData());
    if (grown == nullptr)
        throw Error(QStringLiteral("Out of memory while preparing the e-mail."));
    // For a list that already has entries, `grown` is the same head pointer. Without the release,
    // `reset` would free the very list it has just stored.
    list.release();
    list.reset(grown);
}

// For the steps before the transfer only: `what` names the step that failed. The result of the
// transfer itself goes through `reasonFor`.
void check(CURLcode code, const char *what) {
    if (code != CURLE_OK)
        throw Error(QStringLiteral("The e-mail could not be prepared (%1: %2).")
                        .arg(QLatin1String(what), QString::fromUtf8(curl_easy_strerror(code))));
}

// What the server offers after the last EHLO, the one after STARTTLS; watched only when an
// address needs SMTPUTF8, so a send to a server without it can stop before MAIL FROM.
struct Utf8Check {
    QString address; // the first address that is not plain ASCII
    bool inEhloReply = false;
    bool offered = false;
    bool refused = false;
};

// libcurl's debug callback, used as a small state machine over the SMTP dialogue: a sent EHLO
// opens the watch, and the 250 lines that follow are searched for SMTPUTF8. `data` is not
// null-terminated and belongs to libcurl, so `text` only wraps it for the length of this call.
int watchReplies(CURL *, curl_infotype type, char *data, size_t size, void *user) {
    auto *check = static_cast<Utf8Check *>(user);
    const QByteArray text = QByteArray::fromRawData(data, static_cast<qsizetype>(size));
    if (type == CURLINFO_HEADER_OUT) {
        // A command: only the reply to EHLO lists the extensions.
        check->inEhloReply = text.startsWith("EHLO ");
        // The EHLO after STARTTLS starts afresh; what the server offered before encryption must
        // not count.
        if (check->inEhloReply)
            check->offered = false;
    } else if (type == CURLINFO_HEADER_IN && check->inEhloReply) {
        for (const QByteArray &line : text.split('\n')) {
            // A reply line is the code, one separator and the text: "250-SIZE 1000" has "-" at
            // index 3 and its keyword, "SIZE", from index 4. Shorter lines would make `at(3)`
            // invalid.
            if (line.size() < 4 || !line.startsWith("250"))
                continue;
            if (line.mid(4).trimmed().split(' ').constFirst().toUpper() == "SMTPUTF8")
                check->offered = true;
            // A space in place of the hyphen marks the last line of a reply, so "250 SMTPUTF8" is
            // still read and then closes the watch.
            if (line.at(3) == ' ')
                check->inEhloReply = false;
        }
    }
    return 0;
}

#if LIBCURL_VERSION_NUM >= 0x075000
// Runs once the connection is ready and before the mail transaction begins. The abort reaches
// `send` as CURLE_ABORTED_BY_CALLBACK, the same code a requested stop gives, so `refused` records
// which of the two it was.
int beforeMailFrom(void *user, char *, char *, int, int) {
    auto *check = static_cast<Utf8Check *>(user);
    check->refused = !check->offered;
    return check->refused ? CURL_PREREQFUNC_ABORT : CURL_PREREQFUNC_OK;
}
#endif

// Looks at the sender first, then the recipients in order. An empty result means plain ASCII
// throughout, and `send` then leaves the SMTPUTF8 watch off.
QString firstNonAsciiAddress(const MailMessage &message) {
    if (!isAsciiAddress(message.senderAddress))
        return message.senderAddress;
    for (const QString &address : message.recipientAddresses) {
        if (!isAsciiAddress(address))
            return address;
    }
    return {};
}

QString refusedUtf8(const QString &address) {
    return QStringLiteral("The address \"%1\" is not plain ASCII, and the mail server does not "
                          "offer SMTPUTF8 for such addresses; nothing was sent")
        .arg(excerpt(address));
}

// The disconnect (QUIT and its reply, when the connection is still open) happens when the
// handle is cleaned up; it gets what is left of the send's time, and none when nothing is or
// the send was stopped.
void boundDisconnect(CURL *c, const QDeadlineTimer &deadline, bool stopped) {
    // Milliseconds to whole seconds, rounded down: 2500 ms leaves 2 s for the QUIT, while 900 ms
    // gives 0 and counts as no time left.
    const qint64 left = deadline.remainingTime() / 1000;
    if (left >= 1 && !stopped) {
        curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, static_cast<long>(left));
        return;
    }
    // With the socket shut down in both directions, the clean-up does not wait for a reply to
    // QUIT. The socket is not closed here, because libcurl still owns it and closes it with the
    // handle.
    curl_socket_t socket = CURL_SOCKET_BAD;
    if (curl_easy_getinfo(c, CURLINFO_ACTIVESOCKET, &socket) == CURLE_OK &&
        socket != CURL_SOCKET_BAD)
        ::shutdown(socket, ShutBoth);
}

QString reasonFor(CURLcode code, const char *detail, long responseCode,
                  std::chrono::seconds timeout) {
    QString reason;
    switch (code) {
    case CURLE_USE_SSL_FAILED:
        reason = QStringLiteral("The mail server does not offer STARTTLS, so the connection "
                                "cannot be secured and nothing was sent");
        break;
    case CURLE_LOGIN_DENIED:
        reason = QStringLiteral("The mail server refused the user name or password");
        break;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
        reason = QStringLiteral("The mail server's certificate could not be verified (for a "
                                "private certificate authority, name its PEM file in "
                                "QUORVEL_SMTP_CA_FILE)");
        break;
    case CURLE_COULDNT_RESOLVE_HOST:
        reason = QStringLiteral("The mail server's name could not be resolved");
        break;
    case CURLE_COULDNT_CONNECT:
        reason = QStringLiteral("The mail server could not be reached");
        break;
    case CURLE_OPERATION_TIMEDOUT:
        reason = QStringLiteral("The mail server did not answer within ") +
                 countText(timeout.count(), QStringLiteral("second"));
        break;
    case CURLE_READ_ERROR:
        reason = QStringLiteral("The report file could not be read");
        break;
    case CURLE_ABORTED_BY_CALLBACK:
        reason = QStringLiteral("Sending was stopped");
        break;
    default:
        reason = QStringLiteral("The e-mail was not sent: %1")
                     .arg(QString::fromUtf8(curl_easy_strerror(code)));
        break;
    }
    const QString extra = QString::fromUtf8(detail).trimmed();
    if (!extra.isEmpty())
        reason += QStringLiteral(" (%1)").arg(extra);
    // Only a refusal says something; the last positive reply before a local failure does not.
    if (responseCode >= 400)
        reason += QStringLiteral(" [server reply %1]").arg(responseCode);
    return reason;
}

// libcurl calls this about once a second even while the server says nothing.
int stopWhenRequested(void *stop, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    // Any value other than 0 makes libcurl end the transfer with CURLE_ABORTED_BY_CALLBACK.
    return static_cast<const std::stop_token *>(stop)->stop_requested() ? 1 : 0;
}

} // namespace

CurlMailSender::CurlMailSender(QString caFile, std::stop_token stop)
    : m_caFile(std::move(caFile))
    , m_stop(std::move(stop)) {}

// Blocks until the server has accepted the message or the send has failed. The strings given to
// libcurl as options are copied by it, but the lists, the MIME tree, `detail` and `utf8` are used
// in place, so they have to live through `curl_easy_perform`.
void CurlMailSender::send(const MailMessage &message) {
    const std::chrono::seconds timeout = secondsSetting(MailTimeoutVariable, DefaultMailTimeout);
    // The clock starts before the preparation, so transfer and disconnect share what is left of
    // one time limit.
    const QDeadlineTimer deadline(std::chrono::duration_cast<std::chrono::milliseconds>(timeout));
    initialiseCurl();
    // Checked here so that a wrong path is named as such, and not reported later as a certificate
    // failure.
    if (!m_caFile.isEmpty() && !QFileInfo(m_caFile).isFile())
        throw Error(
            QStringLiteral("The certificate authority file %1 does not exist.").arg(m_caFile));

    // Both outlive the handle: its cleanup (the disconnect) may still report into them.
    char detail[CURL_ERROR_SIZE] = {};
    Utf8Check utf8{firstNonAsciiAddress(message)};
    CurlHandle curl(curl_easy_init());
    if (!curl)
        throw Error(QStringLiteral("The mail library could not start a connection."));
    CURL *c = curl.get();

    // The server was checked when the message was composed: a host name or an IP literal.
    const QByteArray host = message.server.contains(u':') ? "[" + message.server.toLatin1() + "]"
                                                          : QUrl::toAce(message.server);
    const QByteArray url = "smtp://" + host + ":" + QByteArray::number(message.port);
    const QByteArray user = message.user.toUtf8();
    const QByteArray password = message.password.toUtf8();
    const QByteArray from = "<" + message.senderAddress.toUtf8() + ">";
    const QByteArray caFile = QFile::encodeName(m_caFile);
    const QByteArray attachment = QFile::encodeName(message.attachmentPath);

    check(curl_easy_setopt(c, CURLOPT_URL, url.constData()), "address");
#if LIBCURL_VERSION_NUM >= 0x075500
    check(curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp"), "protocol");
#else
    check(curl_easy_setopt(c, CURLOPT_PROTOCOLS, static_cast<long>(CURLPROTO_SMTP)), "protocol");
#endif
    // Keeps libcurl from using signals for its time-outs, which would affect the whole process and
    // its other threads.
    check(curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L), "signals");
    check(curl_easy_setopt(c, CURLOPT_ERRORBUFFER, detail), "error buffer");
    // A default-constructed token can never be stopped, so the callback is left out for it.
    // Otherwise NOPROGRESS has to be 0, or libcurl would not call it.
    if (m_stop.stop_possible()) {
        check(curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, stopWhenRequested), "stop check");
        check(curl_easy_setopt(c, CURLOPT_XFERINFODATA, &m_stop), "stop check");
        check(curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L), "stop check");
    }
    // The whole transfer, and every single reply, within the bound of the send.
    check(curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(deadline.remainingTime())),
          "time-out");
    // `boundDisconnect` lowers this value after the transfer, when less time is left.
    check(curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, static_cast<long>(timeout.count())),
          "reply time-out");
    // Whatever the "Enable TLS" box says: the password never crosses an unsecured connection.
    check(curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL)), "STARTTLS");
    check(curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L), "certificate check");
    // 2 requires the certificate to carry the host's name; the peer check alone would accept a
    // valid certificate issued for another host.
    check(curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L), "host name check");
    if (!caFile.isEmpty())
        check(curl_easy_setopt(c, CURLOPT_CAINFO, caFile.constData()), "certificate authority");
    // Given as options and not inside the URL, so characters such as "@" or "/" need no escaping.
    check(curl_easy_setopt(c, CURLOPT_USERNAME, user.constData()), "user name");
    check(curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData()), "password");
    check(curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.constData()), "sender");

    // The envelope: these addresses decide where the mail is delivered, while the To header
    // further down is only what the reader sees.
    ListHandle recipients;
    for (const QString &address : message.recipientAddresses)
        append(recipients, "<" + address.toUtf8() + ">");
    check(curl_easy_setopt(c, CURLOPT_MAIL_RCPT, recipients.get()), "recipients");

    // An address beyond ASCII needs the server's SMTPUTF8; libcurl announces it in MAIL FROM
    // when the server offers it, but would send the address as it is when not.
    if (!utf8.address.isEmpty()) {
#if LIBCURL_VERSION_NUM >= 0x075000
        check(curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, watchReplies), "reply watch");
        check(curl_easy_setopt(c, CURLOPT_DEBUGDATA, &utf8), "reply watch");
        // The debug callback is called only in verbose mode; as it is installed first, the
        // dialogue goes to it and not to standard error.
        check(curl_easy_setopt(c, CURLOPT_VERBOSE, 1L), "reply watch");
        check(curl_easy_setopt(c, CURLOPT_PREREQFUNCTION, beforeMailFrom), "SMTPUTF8 check");
        check(curl_easy_setopt(c, CURLOPT_PREREQDATA, &utf8), "SMTPUTF8 check");
#else
        // Before 7.80 libcurl has no hook ahead of MAIL FROM, so such an address is refused
        // without connecting.
        throw Error(refusedUtf8(utf8.address));
#endif
    }

    const QString domain = message.senderAddress.mid(message.senderAddress.lastIndexOf(u'@') + 1);
    ListHandle headers;
    append(headers, "Date: " + QDateTime::currentDateTime().toString(Qt::RFC2822Date).toLatin1());
    append(headers, mailboxHeader({message.from()}, "From"));
    append(headers, mailboxHeader(message.to(), "To"));
    append(headers, unstructuredHeader(message.subject, "Subject"));
    append(headers, "Message-ID: <" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces) + "@" +
                        QUrl::toAce(domain) + ">");
    append(headers, "MIME-Version: 1.0");
    check(curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get()), "headers");

    // Owns both parts added below; `text` and `file` are plain pointers into it and must not be
    // freed separately.
    MimeHandle mime(curl_mime_init(c));
    if (!mime)
        throw Error(QStringLiteral("Out of memory while preparing the e-mail."));
    curl_mimepart *text = curl_mime_addpart(mime.get());
    const QByteArray body = message.body.toUtf8();
    check(curl_mime_data(text, body.constData(), static_cast<size_t>(body.size())), "body");
    check(curl_mime_type(text, "text/plain; charset=utf-8"), "body type");
    check(curl_mime_encoder(text, "quoted-printable"), "body encoding");

    curl_mimepart *file = curl_mime_addpart(mime.get());
    check(curl_mime_filedata(file, attachment.constData()), "attachment");
    // Has to follow `curl_mime_filedata`, which sets the name to that of the local file; this call
    // replaces it.
    check(curl_mime_filename(file, message.attachmentName.toUtf8().constData()), "attachment name");
    check(curl_mime_type(file, "application/pdf"), "attachment type");
    check(curl_mime_encoder(file, "base64"), "attachment encoding");
    check(curl_easy_setopt(c, CURLOPT_MIMEPOST, mime.get()), "message");

    const CURLcode result = curl_easy_perform(c);
    // Must come before the throws below: leaving the function cleans up the handle, and the
    // disconnect would then run without its limit.
    boundDisconnect(c, deadline, m_stop.stop_requested());
    // Tested before `result`, which would otherwise be reported as "Sending was stopped".
    if (utf8.refused)
        throw Error(refusedUtf8(utf8.address));
    if (result != CURLE_OK) {
        long responseCode = 0;
        curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &responseCode);
        throw Error(reasonFor(result, detail, responseCode, timeout));
    }
}

} // namespace quorvel
