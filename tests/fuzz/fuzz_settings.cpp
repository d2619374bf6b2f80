// Fuzz target: the two settings files and the stored-password tokens. The input is read as
// either settings file and as a token; what loads must save and load back unchanged, and every
// token made must open again. Refusing an input with our Error is the expected answer.
#include "common/result.h"
#include "fuzz/fuzz_input.h"
#include "settings/email_settings.h"
#include "settings/fernet.h"
#include "settings/report_settings.h"

#include <QDir>

#include <cstdio>
#include <cstdlib>

using namespace quorvel;

namespace {

const QString kPassphrase = QStringLiteral("fuzzing passphrase, not a secret");

void fail(const char *what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

// The folder `name` in the scratch folder, emptied.
QString freshFolder(const QString &name) {
    QDir folder(fuzz::scratchFolder() + u'/' + name);
    if (folder.exists() && !folder.removeRecursively())
        fail("cannot empty a scratch folder");
    if (!QDir().mkpath(folder.path()))
        fail("cannot make a scratch folder");
    return folder.path();
}

// A save may refuse what a load took in only for a reason it names: a value holding a line
// break (a lone carriage return inside a line). Anything else is a fault.
void requireSaved(const Result<void> &saved) {
    if (!saved && !saved.failure().message.contains(QLatin1String("holds a line break")))
        fail(qPrintable(QStringLiteral("unexpected failure: ") + saved.failure().message));
}

void emailSettingsRoundTrip(const QByteArray &bytes) {
    const QString in = freshFolder(QStringLiteral("in"));
    (void)fuzz::scratchFile(QStringLiteral("in/") + EmailSettingsFileName, bytes);
    MailFields settings;
    QString password;
    if (!loadEmailSettings(settings, password, kPassphrase, in))
        return; // not text, or a password line that does not open
    const QString out = freshFolder(QStringLiteral("out"));
    const Result<void> saved = saveEmailSettings(settings, password, QString(), kPassphrase, out);
    requireSaved(saved);
    if (!saved)
        return;
    MailFields again;
    QString passwordAgain;
    if (!loadEmailSettings(again, passwordAgain, kPassphrase, out) || !(again == settings) ||
        passwordAgain != password)
        fail("the e-mail settings changed on saving and loading them again");
}

void reportSettingsRoundTrip(const QByteArray &bytes) {
    const QString in = freshFolder(QStringLiteral("in"));
    (void)fuzz::scratchFile(QStringLiteral("in/") + ReportSettingsFileName, bytes);
    ReportSettings settings;
    if (!loadReportSettings(settings, in))
        return; // not text
    const QString out = freshFolder(QStringLiteral("out"));
    const Result<void> saved = saveReportSettings(settings, out);
    requireSaved(saved);
    if (!saved)
        return;
    ReportSettings again;
    if (!loadReportSettings(again, out) || !(again == settings))
        fail("the report settings changed on saving and loading them again");
}

void tokens(const QByteArray &bytes) {
    static const QByteArray key = *fernetKeyFromPassphrase(kPassphrase);
    (void)fernet::decrypt(key, bytes);
    (void)decrypt_string(QString::fromUtf8(bytes), kPassphrase);

    const QByteArray iv = bytes.left(fernet::IvSize).leftJustified(fernet::IvSize, '\0');
    const FernetResult<QByteArray> token = fernet::encrypt(key, bytes, 0x5f5e100, iv);
    const FernetResult<QByteArray> opened =
        token ? fernet::decrypt(key, *token) : FernetResult<QByteArray>(token.failure());
    if (!opened || *opened != bytes)
        fail("a token made from the input does not give it back");
    const QString text = QString::fromUtf8(bytes);
    const FernetResult<QString> textToken = encrypt_string(text, kPassphrase);
    if (!textToken)
        fail("a password token cannot be made");
    const FernetResult<QString> textOpened = decrypt_string(*textToken, kPassphrase);
    if (!textOpened || *textOpened != text)
        fail("a password token does not give the password back");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz::silenceStandardOutput(); // "Email Config File Created." on every save
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    emailSettingsRoundTrip(bytes);
    reportSettingsRoundTrip(bytes);
    tokens(bytes);
    return 0;
}
