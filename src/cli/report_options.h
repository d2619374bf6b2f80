// The options of quorvel-report: what each one means, how the command line is read into them,
// which ones cannot go together, and the --help and --version texts.
#pragma once

#include "common/error.h"
#include "job/report_extras.h"

#include <QString>
#include <QStringList>

namespace quorvel {

struct ReportOptions {
    bool help = false;
    bool version = false;
    QString output = QStringLiteral("./out");
    QString logo; // empty: the default image
    QString cover;
    bool sample = false;
    QString ldapUri;
    QString bindUser;
    bool ldapSingleDc = false; // the last logon from the --ldap server alone
    QString data;
    QString saveData;
    bool mail = false;
    QString mailTo; // ADDR[,ADDR...]; empty: the recipients of the e-mail settings
    bool quiet = false;
    ReportExtras extras; // --history, --keep, --compare, --summary, --stale-days, --csv
};

// A command line that cannot be run as it stands. The message is one line, without the
// program's name.
class UsageError : public Error {
public:
    using Error::Error;
};

// Reads the arguments (without the program's name). Throws UsageError for an unknown option
// (named as typed), a missing or empty value, a value given to an option that takes none, an
// option given twice, an argument that is no option, an option without the one it needs, a
// number out of its range, and options that cannot go together. Touches no file: see
// checkReportFiles.
[[nodiscard]] ReportOptions parseReportOptions(const QStringList &arguments);

// The checks that look at the files named: the --logo and --cover images must be readable, and
// --data and --save-data must not name the same folder. Throws UsageError.
void checkReportFiles(const ReportOptions &options);

// What --help prints: the synopsis, every option, the environment and the exit statuses.
[[nodiscard]] QString reportHelpText();

// What --version prints: "quorvel-report 0.1.0", the version of the build.
[[nodiscard]] QString reportVersionText();

} // namespace quorvel
