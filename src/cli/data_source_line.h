// The line quorvel-report prints on standard error before it collects: where the record sets
// come from.
#pragma once

#include "directory/data_source.h"

#include <QString>

namespace quorvel {

// "Collecting from ldaps://dc1.example.com as EXAMPLE\reporter", "Collecting with Windows
// PowerShell on this domain controller", "This host is not a domain controller: the report
// shows the built-in sample data (use --ldap URI to collect a domain)", ...
[[nodiscard]] QString dataSourceLine(const DataSource &source);

} // namespace quorvel
