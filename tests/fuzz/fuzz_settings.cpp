// Fuzz target: the two settings files and the stored-password tokens. The input is read as
// either settings file and as a token; what loads must save and load back unchanged, and every
// token made must open again. Refusing an input with our Error is the expected answer.
#include "common/error.h"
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

void emailSettingsRoundTrip(const QByteArray &bytes) {
    const QString in = freshFolder(QStringLiteral("in"));
    (void)fuzz::scratchFile(QStringLiteral("in/") + EmailSettingsFileName, bytes);
    EmailSettings settings;
    QString password;
    try {
        loadEmailSettings(settings, password, kPassphrase, in);
    } catch (const Error &) {
        return; // a password line that does not open
    }
    const QString out = freshFolder(QStringLiteral("out"));
    saveEmailSettings(settings, password, QString(), kPassphrase, out);
    EmailSettings again;
    QString passwordAgain;
    loadEmailSettings(again, passwordAgain, kPassphrase, out);
    if (!(again == settings) || passwordAgain != password)
        fail("the e-mail settings changed on saving and loading them again");
}

void reportSettingsRoundTrip(const QByteArray &bytes) {
    const QString in = freshFolder(QStringLiteral("in"));
    (void)fuzz::scratchFile(QStringLiteral("in/") + ReportSettingsFileName, bytes);
    ReportSettings settings;
    loadReportSettings(settings, in);
    const QString out = freshFolder(QStringLiteral("out"));
    saveReportSettings(settings, out);
    ReportSettings again;
    loadReportSettings(again, out);
    if (!(again == settings))
        fail("the report settings changed on saving and loading them again");
}

void tokens(const QByteArray &bytes) {
    static const QByteArray key = *fernetKeyFromPassphrase(kPassphrase);
    (void)fernet::decrypt(key, bytes);
    (void)decrypt_string(QString::fromUtf8(bytes), kPassphrase);

    const QByteArray iv = bytes.left(fernet::IvSize).leftJustified(fernet::IvSize, '\0');
    const std::optional<QByteArray> token = fernet::encrypt(key, bytes, 0x5f5e100, iv);
    if (!token || fernet::decrypt(key, *token) != bytes)
        fail("a token made from the input does not give it back");
    const QString text = QString::fromUtf8(bytes);
    const std::optional<QString> textToken = encrypt_string(text, kPassphrase);
    if (!textToken || decrypt_string(*textToken, kPassphrase) != text)
        fail("a password token does not give the password back");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz::silenceStandardOutput(); // "Email Config File Created." on every save
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    try {
        emailSettingsRoundTrip(bytes);
        reportSettingsRoundTrip(bytes);
    } catch (const Error &error) {
        // Reading may refuse a file that is not text; saving what was read must not fail.
        if (!error.message().contains(QLatin1String("is not text")))
            fail(qPrintable(QStringLiteral("unexpected failure: ") + error.message()));
    }
    tokens(bytes);
    return 0;
}
