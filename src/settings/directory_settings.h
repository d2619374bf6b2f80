// The directory settings file "directory-configurations.cnf": the LDAP server the window
// collects from, the bind user, the bind password as a Fernet token under the settings
// passphrase (as the mail password is stored), the CA file and the single-DC choice.
#pragma once

#include "common/result.h"

#include <QString>

#include <optional>

namespace quorvel {

struct DirectorySettings {
    QString uri;  // ldaps://host or ldap://host; empty: the window does not use LDAP
    QString user; // empty: the Kerberos ticket of the user running the window
    QString caFile;
    bool singleDc = false; // read the last logons from the server of `uri` alone

    friend bool operator==(const DirectorySettings &, const DirectorySettings &) = default;
};

inline constexpr QLatin1StringView DirectorySettingsFileName("directory-configurations.cnf");

// Reads "directory-configurations.cnf" in `folder` (empty: the current working directory) over
// `settings`, line by line: server, bind user, password token, CA file, single DC ("True"
// exactly). Missing lines and a missing file change nothing. Gives the token undecrypted
// (nothing when the line is missing or empty). Fails when the file exists but cannot be read.
[[nodiscard]] Result<std::optional<QString>> readDirectorySettings(DirectorySettings &settings,
                                                                   const QString &folder = {});

// The bind password of a stored token, or why it cannot be read under `passphrase`.
[[nodiscard]] Result<QString> decryptDirectoryPassword(const QString &token,
                                                       const QString &passphrase);

// Replaces the file (owner-only) with the five lines. The stored password is `passwordField`
// when it is not empty, else `password`, encrypted under `passphrase`; without either the line
// is empty. With an empty `passwordField`, a token already in the file that `passphrase` cannot
// open is written back byte for byte instead. `password` takes a non-empty `passwordField` once
// the file is saved. On failure (the earlier file cannot be read included) the earlier file and
// `password` stay as they were.
[[nodiscard]] Result<void> saveDirectorySettings(const DirectorySettings &settings,
                                                 QString &password, const QString &passwordField,
                                                 const QString &passphrase,
                                                 const QString &folder = {});

} // namespace quorvel
