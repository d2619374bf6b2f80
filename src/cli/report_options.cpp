// Reading quorvel-report's command line by hand rather than with QCommandLineParser: that one
// adds Qt's own options to --help, splits an unknown "-output" into letters and has no rule for
// options that exclude each other.
#include "cli/report_options.h"

#include "build_config.h"
#include "common/input_file.h"
#include "common/word_wrap.h"
#include "directory/ldap/ldap_settings.h"
#include "mail/mailbox.h"
#include "pdf/image_file.h"
#include "security/accepted_risks.h"
#include "security/security_checks.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <array>
#include <optional>
#include <utility>

namespace quorvel {

namespace {

// Turns the command line into a ReportOptions and writes the help from the same table, so that an
// option is defined once for both. parseReportOptions looks each argument up in Options, checks
// its value and calls the row's store function, and tests the rules between options when all have
// been read. checkReportFiles then tries the files those options name, as a separate step on
// options already parsed. The help and version functions only build text. A wrong command line
// leaves as a UsageError, which the caller words and prints.
QString dashed(const char *name) {
    return QStringLiteral("--") + QLatin1String(name);
}

// A whole number from `least` to `most`, as typed: no sign, no spaces, no fraction.
int wholeNumber(const char *option, const QString &value, int least, int most, const char *unit) {
    bool ok = false;
    const int number = value.toInt(&ok);
    // toInt() skips spaces around a number and accepts a leading plus, so both are refused
    // separately: " 12" and "+12" would otherwise give 12. Letters, a fraction or a number too
    // large for an int leave `ok` false, and -5 falls below the lower bound of either caller.
    if (!ok || number < least || number > most || value.trimmed() != value ||
        value.startsWith(u'+'))
        throw UsageError(QStringLiteral("%1 takes a whole number of %2 from %3 to %4, not \"%5\"")
                             .arg(dashed(option), QLatin1String(unit), QString::number(least),
                                  QString::number(most), value));
    return number;
}

// The member of the options an option sets, its extras included.
template <typename T> T &member(ReportOptions &options, T ReportOptions::*field) {
    return options.*field;
}
// The overload for a field of ReportExtras. The class of the pointer picks it, so setFlag and
// setText serve both structures and a row of Options need not say which one it writes to.
template <typename T> T &member(ReportOptions &options, T ReportExtras::*field) {
    return options.extras.*field;
}

// How an option given on the command line goes into the options: `option` is its name without
// the dashes, `value` its value (empty for an option that takes none).
using Store = void (*)(ReportOptions &options, const char *option, const QString &value);

// The field is a template argument, so each instance is a plain function whose address fits Store
// and can stand in the constexpr table. Giving a flag twice sets it to true twice, which changes
// nothing.
template <auto Field> void setFlag(ReportOptions &options, const char *, const QString &) {
    member(options, Field) = true;
}

// Stores the text unchecked. The parser refuses an empty value before it calls this, so a later
// isEmpty() test, as for --data or --mail-to, tells whether the option was given.
template <auto Field> void setText(ReportOptions &options, const char *, const QString &value) {
    member(options, Field) = value;
}

// Zero is refused, so --keep cannot ask for a history that holds no run.
void setKeep(ReportOptions &options, const char *option, const QString &value) {
    options.extras.keep = wholeNumber(option, value, 1, 100000, "runs");
}

// Zero is allowed here, unlike for --keep; 36500 is the last value taken and 36501 is refused.
void setStaleDays(ReportOptions &options, const char *option, const QString &value) {
    options.extras.staleDays = wholeNumber(option, value, 0, 36500, "days");
}

// The field is written before it is tested. For an unknown word it stays empty and the throw
// abandons the options, so no run starts with it. When set, it is the severity runReport compares
// the findings with to choose its exit status.
void setFailOn(ReportOptions &options, const char *, const QString &value) {
    options.extras.failOn = security::severityNamed(value);
    if (!options.extras.failOn)
        throw UsageError(
            QStringLiteral("--fail-on takes critical, high, medium or low, not \"%1\"").arg(value));
}

// One row of the command line, read by the parser, by the checks between options and by --help.
// `name` with its dashes is also the key under which the parser notes an option as given, so
// `needs` and the pairs in Conflicts must spell it exactly the same; a misspelt one would never be
// found there.
struct OptionDefinition {
    const char *name;      // without the dashes
    const char *shortName; // a one-letter alias, or nullptr
    const char *valueName; // nullptr for an option that takes no value
    const char *needs;     // the option this one only makes sense with, or nullptr
    const char *description;
    Store store;
};

// The order of --help.
constexpr std::array Options{
    OptionDefinition{"help", "h", nullptr, nullptr, "Print these options and exit.",
                     setFlag<&ReportOptions::help>},
    OptionDefinition{"version", nullptr, nullptr, nullptr, "Print the version and exit.",
                     setFlag<&ReportOptions::version>},
    OptionDefinition{"output", nullptr, "DIR", nullptr,
                     "Write the report to DIR/Quorvel.pdf (default: ./out). The folder is created "
                     "when the report is written, and not at all when the run fails.",
                     setText<&ReportOptions::output>},
    OptionDefinition{"logo", nullptr, "FILE", nullptr,
                     "Company logo image (PNG, JPEG or GIF); default: the built-in logo.",
                     setText<&ReportOptions::logo>},
    OptionDefinition{"cover", nullptr, "FILE", nullptr,
                     "Cover image (PNG, JPEG or GIF); default: the built-in cover.",
                     setText<&ReportOptions::cover>},
    OptionDefinition{"sample", nullptr, nullptr, nullptr,
                     "Use the built-in sample data without asking the host what it is (on a "
                     "host that is not a domain controller a source must be given).",
                     setFlag<&ReportOptions::sample>},
    OptionDefinition{
        "ldap", nullptr, "URI", nullptr,
        "Collect the domain over LDAP from this server (ldaps://HOST or ldap://HOST with "
        "StartTLS) instead of PowerShell.",
        setText<&ReportOptions::ldapUri>},
    OptionDefinition{"bind-user", nullptr, "USER", "ldap",
                     "Bind to the LDAP server as this user (default: QUORVEL_LDAP_USER, else "
                     "Kerberos). The password comes from QUORVEL_LDAP_PASSWORD or the terminal.",
                     setText<&ReportOptions::bindUser>},
    OptionDefinition{"ldap-single-dc", nullptr, nullptr, "ldap",
                     "Read the last logon only from the LDAP server given, not from every domain "
                     "controller of the domain.",
                     setFlag<&ReportOptions::ldapSingleDc>},
    OptionDefinition{"data", nullptr, "DIR", nullptr,
                     "Build the report from users.json, groups.json and computers.json in this "
                     "folder instead of collecting the domain.",
                     setText<&ReportOptions::data>},
    OptionDefinition{
        "save-data", nullptr, "DIR", nullptr,
        "Also write the three record sets to users.json, groups.json and computers.json "
        "in this folder.",
        setText<&ReportOptions::saveData>},
    OptionDefinition{
        "history", nullptr, "DIR", nullptr,
        "After every successful report, keep its record sets and a copy of it in "
        "DIR/YYYY-MM-DDTHHMMSSZ/ (the UTC time of the run), and end the report with the "
        "changes since the newest run kept there.",
        setText<&ReportExtras::historyFolder>},
    OptionDefinition{"keep", nullptr, "N", "history",
                     "How many runs --history keeps, the newest (default: 12).", setKeep},
    OptionDefinition{"compare", nullptr, "DIR", nullptr,
                     "End the report with the changes since the record sets of this --save-data "
                     "folder (instead of the history's newest run).",
                     setText<&ReportExtras::compareFolder>},
    OptionDefinition{"summary", nullptr, nullptr, nullptr,
                     "Add a summary page with the key figures after the cover.",
                     setFlag<&ReportExtras::summary>},
    OptionDefinition{"stale-days", nullptr, "N", nullptr,
                     "An account or computer with no logon for more than N days is stale (default: "
                     "90).",
                     setStaleDays},
    OptionDefinition{
        "csv", nullptr, "DIR", nullptr,
        "Also write accounts.csv, group-members.csv and computers.csv into this folder; "
        "a field beginning with =, +, -, @, a tab or CR gets a leading apostrophe, so "
        "that a spreadsheet does not run it as a formula.",
        setText<&ReportExtras::csvFolder>},
    OptionDefinition{
        "security", nullptr, nullptr, nullptr,
        "Also collect what the security checks need and add the \"Security Findings\" "
        "section after the computers: the findings by severity, the score (with its trend "
        "over the --history runs), the accepted risks and the checks that could not be "
        "evaluated. With --csv, also writes findings.csv.",
        setFlag<&ReportExtras::securitySection>},
    OptionDefinition{
        "exceptions", nullptr, "FILE", nullptr,
        "Accepted risks: lines \"check | object | owner | reason | YYYY-MM-DD\". A finding "
        "with a live exception is listed under \"Accepted risks\" instead; an expired one "
        "shows the finding again.",
        setText<&ReportExtras::exceptionsFile>},
    OptionDefinition{
        "findings-json", nullptr, "FILE", nullptr,
        "Also write the security findings as JSON (for a SIEM) to FILE, readable by its "
        "owner only.",
        setText<&ReportExtras::findingsJsonFile>},
    OptionDefinition{
        "fail-on", nullptr, "SEVERITY", nullptr,
        "Exit with status 4 when a security finding of SEVERITY (critical, high, medium "
        "or low) or above is not excepted.",
        setFailOn},
    OptionDefinition{"mail", nullptr, nullptr, nullptr,
                     "Send the report by e-mail: the settings of email-configurations.cnf in the "
                     "working directory, each overridden by its QUORVEL_SMTP_* variable.",
                     setFlag<&ReportOptions::mail>},
    OptionDefinition{"mail-to", nullptr, "ADDR[,ADDR...]", "mail",
                     "Send the report to these addresses instead of the configured recipients.",
                     setText<&ReportOptions::mailTo>},
    OptionDefinition{"quiet", "q", nullptr, nullptr,
                     "Print nothing but errors: no data source, no progress, no notes.",
                     setFlag<&ReportOptions::quiet>},
};

// Options that cannot go together: each pair names two ways of getting the record sets.
constexpr std::array<std::pair<const char *, const char *>, 3> Conflicts{{
    {"sample", "ldap"},
    {"sample", "data"},
    {"data", "ldap"},
}};

// The option spelled `name` (without the dashes) in its long form, or with `shortName` its
// one-letter alias.
const OptionDefinition *findOption(QStringView name, const char *OptionDefinition::*spelling) {
    // Names are compared whole and with their case, so "--out" does not stand for "--output". An
    // argument such as "--=x" arrives here as an empty name and matches no row.
    for (const OptionDefinition &option : Options) {
        // Most rows have no alias, so a null spelling has to be passed over before it is compared.
        if (option.*spelling != nullptr && name == QLatin1String(option.*spelling))
            return &option;
    }
    return nullptr;
}

// The folder as the file system will resolve it, so that "data", "./data/" and a link to it
// count as one.
QString folderIdentity(const QString &folder) {
    // canonicalFilePath() follows links but gives an empty string for a folder that does not exist
    // yet. The fallback then compares cleaned absolute paths, where "data" and "./data/" both
    // become the working directory followed by "/data".
    const QFileInfo info(folder);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

// An empty path stands for the built-in image, so there is nothing to try. Only the reading and
// the size limit are tested; the picture's format is not looked at here.
void checkImage(const char *option, const QString &path) {
    if (path.isEmpty())
        return;
    try {
        // The call is made for its exception alone; the cast marks the dropped result as intended.
        static_cast<void>(readInputFile(path, kMaxImageFileBytes));
    } catch (const InputFileError &error) {
        // UsageError is the type runReportCommand catches around these checks, so an unreadable
        // image ends as a wrong command line does, with the option and the path named.
        throw UsageError(QStringLiteral("%1 \"%2\" cannot be read: %3")
                             .arg(dashed(option), path, error.reason()));
    }
}

// Lays out one entry in two columns: the term after two blanks, the text from column 26, wrapped
// for the 53 characters that remain of 79.
void addEntry(QString &help, const QString &term, const QString &text) {
    constexpr qsizetype Column = 26;
    constexpr qsizetype Width = 79;
    QString first = QStringLiteral("  ") + term;
    const QStringList lines = wordWrapped(text, Width - Column);
    // Two blanks at least must part the term from its text. "  --output DIR" has 14 characters and
    // shares its line with the text; "  --mail-to ADDR[,ADDR...]" has 26, and 26 + 2 is over the
    // column, so it gets a line of its own.
    if (first.size() + 2 > Column) {
        help += first + u'\n';
        first.clear();
    }
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Only the first line carries the term. Later lines, and the first one when the term is
        // already written, are padded from an empty lead to 26 blanks.
        const QString lead = i == 0 ? first : QString();
        help += lead.leftJustified(Column) + lines[i] + u'\n';
    }
}

} // namespace

// Reads from left to right and throws at the first mistake, so an error in a single option is
// reported before one between options. The options come back only when all the rules that apply
// have passed.
ReportOptions parseReportOptions(const QStringList &arguments) {
    ReportOptions options;
    // Keyed by the long name with its dashes, whichever spelling was typed, so that -q and --quiet
    // count as one option. A name that was never inserted reads as false.
    QHash<QString, bool> given;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        // The command has no positional arguments, so whatever is not an option is an error. A
        // lone "-" and an empty argument end here too, before an empty name could reach the search
        // for an alias.
        if (optionsEnded || argument == u"-" || !argument.startsWith(u'-'))
            throw UsageError(QStringLiteral("unexpected argument '%1'").arg(argument));
        if (argument == u"--") {
            // A closing "--" is accepted and does nothing; anything after it fails the test above,
            // even "--quiet".
            optionsEnded = true;
            continue;
        }
        const OptionDefinition *option = nullptr;
        QString spelled = argument;
        // Being optional, it tells "--output=", which attaches an empty value, from "--output",
        // which attaches none and looks to the next argument.
        std::optional<QString> attached;
        if (argument.startsWith(u"--")) {
            // Only the first equals sign splits: "--output=a=b" gives the option "--output" and
            // the value "a=b".
            const qsizetype equals = argument.indexOf(u'=');
            spelled = equals < 0 ? argument : argument.left(equals);
            if (equals >= 0)
                attached = argument.mid(equals + 1);
            option = findOption(QStringView(spelled).mid(2), &OptionDefinition::name);
        } else {
            // A single dash takes only the one-letter aliases: "-output" is reported as typed,
            // not read as "-o -u -t ...".
            option = findOption(QStringView(argument).mid(1), &OptionDefinition::shortName);
        }
        // `spelled` is without an attached value, so "--colour=red" is reported as "--colour". A
        // single-dash argument is not split and is reported whole.
        if (option == nullptr)
            throw UsageError(QStringLiteral("unknown option '%1'").arg(spelled));
        const QString name = dashed(option->name);

        QString value;
        if (option->valueName == nullptr) {
            // Without this, "--quiet=no" would turn quiet on, since a flag's store function
            // ignores the value.
            if (attached)
                throw UsageError(QStringLiteral("option '%1' takes no value").arg(name));
        } else {
            // An attached value wins. Otherwise the next argument is taken whatever it looks like,
            // even with a leading dash, and ++i steps over it so that the loop does not read it
            // again as an option.
            if (attached)
                value = *attached;
            else if (i + 1 < arguments.size())
                value = arguments[++i];
            // One test for three cases: no argument left, an empty argument, and nothing after the
            // equals sign.
            if (value.isEmpty())
                throw UsageError(QStringLiteral("option '%1' needs a value (%2)")
                                     .arg(name, QLatin1String(option->valueName)));
            // Asked only of options with a value, where a second one would silently replace the
            // first.
            if (given.value(name))
                throw UsageError(QStringLiteral("option '%1' is given more than once").arg(name));
        }
        given.insert(name, true);
        // May throw as well, for a number or a severity it does not accept. It runs after the test
        // for repeats, so each value option is stored at most once.
        option->store(options, option->name, value);
    }
    // Help and version pass over the rules between options: "--help --bind-user x" still shows the
    // help without --ldap. The loop has ended by now, so an unknown option after --help has
    // already been refused.
    if (options.help || options.version)
        return options;

    // Waits for the whole command line, so that the order does not matter: "--keep 5 --history
    // runs" is as good as the reverse. `given` knows only what was typed, so QUORVEL_LDAP_URI in
    // the environment does not meet the need of --bind-user for --ldap.
    for (const OptionDefinition &option : Options) {
        if (option.needs != nullptr && given.value(dashed(option.name)) &&
            !given.value(dashed(option.needs)))
            throw UsageError(
                QStringLiteral("%1 needs %2").arg(dashed(option.name), dashed(option.needs)));
    }
    // The message follows the table and not the typing: "--data d --sample" is reported as
    // "--sample and --data". With all three sources given, the first pair, --sample and --ldap, is
    // the one named.
    for (const auto &[first, second] : Conflicts) {
        if (given.value(dashed(first)) && given.value(dashed(second)))
            throw UsageError(QStringLiteral("%1 and %2 cannot be used together")
                                 .arg(dashed(first), dashed(second)));
    }
    // Exceptions only mean something to a run that checks.
    if (!options.extras.exceptionsFile.isEmpty() && !options.extras.securityWanted())
        throw UsageError(
            QStringLiteral("--exceptions needs --security, --fail-on or --findings-json"));
    // The list is only tried here. `mailTo` keeps the text as typed, and runReport hands it on
    // whole once the report is written.
    if (!options.mailTo.isEmpty()) {
        qsizetype addresses = 0;
        for (const QString &piece : splitAddressList(options.mailTo)) {
            const QString recipient = piece.trimmed();
            // An empty piece, such as a doubled comma may leave, is neither an error nor a
            // recipient.
            if (recipient.isEmpty())
                continue;
            if (!parseMailbox(recipient))
                throw UsageError(
                    QStringLiteral("--mail-to: \"%1\" is not an e-mail address").arg(recipient));
            ++addresses;
        }
        // A value of blanks is not empty, so it gets past the parser's own test, yet it names
        // nobody. The count catches it.
        if (addresses == 0)
            throw UsageError(QStringLiteral("option '--mail-to' needs a value (ADDR[,ADDR...])"));
    }
    // Tested while parsing, so that a malformed address is refused before ldapLogin would ask for
    // a password.
    if (!options.ldapUri.isEmpty()) {
        if (const std::optional<QString> problem = ldapUriProblem(options.ldapUri))
            throw UsageError(QStringLiteral("--ldap: ") + *problem);
    }
    return options;
}

// Called before the record source is chosen, so a wrong path is reported before any data is
// collected. Nothing read here is kept, and the first problem ends the checks.
void checkReportFiles(const ReportOptions &options) {
    checkImage("logo", options.logo);
    checkImage("cover", options.cover);
    if (!options.extras.exceptionsFile.isEmpty()) {
        try {
            // Read for its errors only; the entries are dropped. An Error from it is turned into a
            // UsageError with the option's name in front.
            static_cast<void>(security::readAcceptedRisks(options.extras.exceptionsFile));
        } catch (const Error &error) {
            throw UsageError(QStringLiteral("--exceptions: ") + error.message());
        }
    }
    // Saving into the folder being read would write over the sets the report is built from. The
    // two emptiness tests are needed because two options not given would have the same identity
    // and be taken for one folder.
    if (!options.data.isEmpty() && !options.saveData.isEmpty() &&
        folderIdentity(options.data) == folderIdentity(options.saveData))
        throw UsageError(QStringLiteral("--data and --save-data name the same folder \"%1\"")
                             .arg(options.saveData));
}

// Returns the whole text for the caller to print. Options, variables, exit statuses and checks all
// go through addEntry, so they line up in the same columns.
QString reportHelpText() {
    QString help = QStringLiteral(
        "Usage: quorvel-report [OPTION]...\n"
        "Writes the Quorvel Active Directory health report (Quorvel.pdf), and mails it with "
        "--mail.\n"
        "\n"
        "Options:\n");
    for (const OptionDefinition &option : Options) {
        QString term;
        // Gives "-q, --quiet" for a row with an alias and "--output DIR" for one without; the
        // latter is not indented to match.
        if (option.shortName != nullptr)
            term = QStringLiteral("-%1, ").arg(QLatin1String(option.shortName));
        term += dashed(option.name);
        if (option.valueName != nullptr)
            term += u' ' + QLatin1String(option.valueName);
        addEntry(help, term, QLatin1String(option.description));
    }
    // Written by hand: a change to Conflicts has to be repeated in the first sentence.
    help += QStringLiteral(
        "\n--sample, --ldap and --data exclude each other.\n"
        "\n"
        "The report, the CSV files, the saved sets and the history hold domain data:\n"
        "they are made readable by their owner only (files 0600, folders 0700),\n"
        "whatever the umask. To share a report, copy it\n"
        "(install -m 0644 out/Quorvel.pdf /srv/reports/) or mail it. A run's files\n"
        "appear together or not at all; SIGINT, SIGTERM or SIGHUP ends a run with\n"
        "nothing written.\n"
        "\nEnvironment:\n");
    // Text only, nothing here reads a variable. A default named in it, such as the 30 seconds,
    // must be changed here too when it changes where it is used.
    const std::pair<const char *, const char *> environment[] = {
        {"QUORVEL_LDAP_URI", "the LDAP server when --ldap is not given"},
        {"QUORVEL_LDAP_USER", "the bind user when --bind-user is not given"},
        {"QUORVEL_LDAP_PASSWORD", "the bind user's password (else asked on the terminal)"},
        {"QUORVEL_LDAP_CA_FILE", "PEM file of the authorities of the LDAP server"},
        {"QUORVEL_LDAP_TIMEOUT", "seconds any one LDAP network wait may take (default 30)"},
        {"QUORVEL_SMTP_SERVER", "the mail server, over the settings file's"},
        {"QUORVEL_SMTP_PORT", "its port"},
        {"QUORVEL_SMTP_USER", "the mail user"},
        {"QUORVEL_SMTP_PASSWORD", "the mail user's password"},
        {"QUORVEL_SMTP_FROM", "the sender"},
        {"QUORVEL_SMTP_TO", "the recipients, separated by commas"},
        {"QUORVEL_SMTP_CA_FILE", "PEM file of the authorities of the mail server"},
        {"QUORVEL_SMTP_TIMEOUT", "seconds a send may take (default 100)"},
        {"QUORVEL_SCRIPT_TIMEOUT", "seconds each PowerShell script may take"},
        {"QUORVEL_THREADS", "threads the report is made on (default the cores available)"},
        {"QUORVEL_SETTINGS_PASSPHRASE", "the key of the stored mail password"},
        {"QUORVEL_..._PASSWORD_FILE", "an owner-only file holding that password (or passphrase, "
                                      "QUORVEL_SETTINGS_PASSPHRASE_FILE) on its first line"},
        {"CREDENTIALS_DIRECTORY", "systemd's credentials: ldap-password, smtp-password, "
                                  "settings-passphrase"},
    };
    for (const auto &[name, text] : environment)
        addEntry(help, QLatin1String(name), QLatin1String(text));
    help += QStringLiteral("\nExit status:\n");
    // Must agree with the values runReport returns. The codes are strings because the last entry
    // holds three, in the order of the signals in its text; they follow the shell's custom of 128
    // plus the signal number, so SIGINT, number 2, gives 130.
    const std::pair<const char *, const char *> statuses[] = {
        {"0", "the report was written (and mailed, with --mail)"},
        {"1", "the report failed: nothing was written (or a message could not be printed); "
              "also when everything was written but an older history run could not be removed"},
        {"2", "the command line (or QUORVEL_SMTP_PORT) is wrong: nothing was done"},
        {"3", "the report was written, but the mail failed"},
        {"4", "the report was written (and mailed, with --mail), and a security finding at or "
              "above the --fail-on severity is not excepted"},
        {"130, 143, 129", "SIGINT (Ctrl-C), SIGTERM or SIGHUP ended the run: nothing was written"},
    };
    for (const auto &[status, text] : statuses)
        addEntry(help, QLatin1String(status), QLatin1String(text));

    help += QStringLiteral(
        "\nSecurity checks (--security, --fail-on, --findings-json), by identifier:\n");
    // Taken from the table of checks itself, so a new check, or a change to its title, severity or
    // points, shows here without an edit.
    for (const security::CheckDefinition &check : security::kChecks)
        addEntry(help, QString(check.id),
                 QStringLiteral("%1 (%2, %3 points)")
                     .arg(QString(check.title), QString(security::severityName(check.severity)))
                     .arg(check.points));
    // The 500 is the five categories at 100 each. A category whose checks add up to 130 points
    // counts as 100. These numbers are plain text and must follow a change to the scoring.
    help += QStringLiteral(
        "\nEach category (Kerberos, Delegation, Accounts, Computers, Domain policy)\n"
        "adds the points of its checks that found an object not excepted, capped at\n"
        "100; the score is their sum (0 best, 500 worst). An --exceptions line reads\n"
        "  check | object | owner | reason | YYYY-MM-DD\n"
        "and holds to the end of its date; lines starting with # are ignored.\n");
    return help;
}

// Ends with its own newline, as the help does, since the caller prints the text as it is.
QString reportVersionText() {
    return QStringLiteral("quorvel-report ") + QLatin1String(QUORVEL_VERSION) + u'\n';
}

} // namespace quorvel
