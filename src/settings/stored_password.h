// What the user is told when a password stored in a settings file cannot be made or read, the
// same for the mail password and the directory password.
#pragma once

#include "common/result.h"
#include "settings/fernet.h"

#include <QLatin1StringView>

namespace quorvel {

// `password` names the password ("e-mail"), `page` the settings it belongs to ("e-mail").
[[nodiscard]] Failure storedPasswordFailure(FernetFailure failure, QLatin1StringView password,
                                            QLatin1StringView page);

} // namespace quorvel
