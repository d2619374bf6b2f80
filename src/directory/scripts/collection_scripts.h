// The texts of the collection scripts that read the domain through the Active Directory
// module of Windows PowerShell, each printing one compact JSON array of records.
#pragma once

#include <QString>

namespace quorvel {

// The user collection script: one UserRecord per user account. The same text on every call.
[[nodiscard]] const QString &GetUsers();

// The group collection script: the members of the six privileged and built-in groups.
[[nodiscard]] const QString &GetGroups();

// The computer collection script: one ComputerRecord per computer account.
[[nodiscard]] const QString &GetComputers();

// The security collection script: the security set (SecurityRecord), run only when the security
// findings are asked for.
[[nodiscard]] const QString &GetSecurity();

} // namespace quorvel
