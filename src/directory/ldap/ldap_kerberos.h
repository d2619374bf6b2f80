// Whether the caller holds a Kerberos ticket the GSSAPI bind can use.
#pragma once

#include <QString>

namespace quorvel {

// Empty when the credential cache (KRB5CCNAME or the default) holds a ticket that has not
// expired; else what is wrong with it, in words that say how to mend it.
[[nodiscard]] QString kerberosTicketProblem();

} // namespace quorvel
