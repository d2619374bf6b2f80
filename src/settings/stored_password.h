// A password a settings file keeps as a Fernet token under the settings passphrase, the same for
// the mail password and the directory's bind password: reading the token back, the token a save
// writes, and what the user is told when either cannot be done.
#pragma once

#include "common/result.h"
#include "settings/fernet.h"

#include <QLatin1StringView>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace quorvel {

class StoredPassword {
public:
    // How a file stores the want of a password.
    enum class Blank {
        Token,     // the token of the empty text, as any other password
        EmptyLine, // an empty line, so that no passphrase is needed for it
    };

    // `name` names the password and the settings it belongs to in messages ("e-mail").
    constexpr StoredPassword(QLatin1StringView name, Blank blank)
        : m_name(name)
        , m_blank(blank) {}

    // The password inside `token`, or why it cannot be read under `passphrase`.
    [[nodiscard]] Result<QString> decrypt(const QString &token, const QString &passphrase) const;

    // Replaces the file at `path` (owner-only) with `lines`, the token tokenToSave gives
    // inserted before line `tokenLine`; `password` takes a non-empty `typed` once the file is
    // saved. On failure the earlier file and `password` stay as they were.
    [[nodiscard]] Result<void>
    save(const QString &path, QStringList lines, qsizetype tokenLine, QString &password,
         const QString &typed, const QString &passphrase,
         const std::function<Result<std::optional<QString>>()> &readStored) const;

    // Why a token could not be made or read, and what to do about it.
    [[nodiscard]] Failure failure(FernetFailure failure) const;

private:
    // The token a save writes: a fresh token of `typed` when something is typed; else the token
    // `readStored` finds in the file, byte for byte, when `passphrase` cannot open it (a wrong
    // passphrase must not cost the stored password); else a fresh token of `password`, the one
    // in memory. `readStored` is asked only when nothing is typed; its failure is the save's.
    [[nodiscard]] Result<QString>
    tokenToSave(const QString &password, const QString &typed, const QString &passphrase,
                const std::function<Result<std::optional<QString>>()> &readStored) const;

    QLatin1StringView m_name;
    Blank m_blank;
};

} // namespace quorvel
