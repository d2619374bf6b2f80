// quorvel-report's command-line conventions, run as a scheduler runs it: each command line with
// its exit status and the first line it prints on standard error, and no output folder left by
// a run that failed before its report was written.
#include "directory/ldap/ldap_record_source.h"
#include "mock/fake_powershell_path.h"
#include "mock/odd_files.h"
#include "mock/program_run.h"
#include "mock/test_files.h"
#include "mock/test_paths.h"
#include "mock/test_platform.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// The second and last line of a usage error. exitStatusAndFirstLine expects it, followed by a
// newline, after the error line of every status 2 run whose standard error is captured.
const QString TryHelp = u"Try 'quorvel-report --help'."_s;

using Outcome = quorvel::test::ProgramOutcome;

// Names the stream that a run gets connected to /dev/full, where every write fails for lack of
// space. It travels through the data table as an int, so row() casts it one way and the test casts
// it back.
enum class Stream { None, OutputFull, ErrorFull };

// Without a terminal or console, as under cron or the task scheduler: nothing can be asked.
Outcome run(const QStringList &arguments, const QProcessEnvironment &environment,
            Stream full = Stream::None) {
    return quorvel::test::runProgram(QString::fromUtf8(QUORVEL_REPORT_PROGRAM), arguments,
                                     [&](QProcess &process) {
                                         // This replaces the whole environment of the child, so
                                         // callers start from systemEnvironment() and change that
                                         // instead of passing a few variables.
                                         process.setProcessEnvironment(environment);
                                         quorvel::test::startWithoutTerminal(process);
                                         // A stream sent to a file is no longer captured by
                                         // QProcess. That is why rows with ErrorFull expect an
                                         // empty first line, while rows with OutputFull can still
                                         // check standard error.
                                         if (full == Stream::OutputFull)
                                             process.setStandardOutputFile(u"/dev/full"_s);
                                         if (full == Stream::ErrorFull)
                                             process.setStandardErrorFile(u"/dev/full"_s);
                                     });
}

} // namespace

// Rows share one temporary folder, and Qt Test runs them in the order they are added. The test
// removes {out} before each row, but the other paths stay as initTestCase made them, so a new row
// must not change them.
class TestReportCommandLine : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this once before the other slots, and a failed check in it keeps them from
    // running. The rows can therefore count on the files being there.
    void initTestCase();
    // Qt Test pairs this with exitStatusAndFirstLine by the _data suffix and calls the test once
    // for each row added here.
    void exitStatusAndFirstLine_data();
    void exitStatusAndFirstLine();
    void reportPathAsGiven();
    void helpNamesOurOptionsAndStatuses();

private:
    // {out}: an output folder that does not exist yet; {sets}: saved record sets; {copy}: where
    // they may be saved again; {empty}: an empty folder; {file}: a regular file; {folder}: a
    // folder; {pipe}: a named pipe.
    QString expand(QString text) const;

    // Holds what every placeholder stands for and is deleted with the test object.
    QTemporaryDir m_dir;
    QTemporaryDir m_noPowershell; // PATH without any powershell: the host is a workstation
};

void TestReportCommandLine::initTestCase() {
    QVERIFY(m_dir.isValid());
    const QDir dir(m_dir.path());
    QVERIFY(dir.mkpath(u"sets"_s) && dir.mkpath(u"empty"_s) && dir.mkpath(u"folder"_s));
    const QStringList names{u"users"_s, u"groups"_s, u"computers"_s};
    // The fixtures are saved under the names that --data looks for, so domain-users.json becomes
    // sets/users.json. QFile::copy does not overwrite and returns false if the target exists.
    for (const QString &name : names)
        QVERIFY(QFile::copy(quorvel::test::fixturePath(u"job/domain-%1.json"_s.arg(name)),
                            dir.filePath(u"sets/%1.json"_s.arg(name))));
    quorvel::test::writeFile(dir.filePath(u"file"_s), "not a folder");
    // The row that uses {pipe} asks platformHas the same question, so the two conditions must stay
    // alike.
    if (quorvel::test::platformHas(u"pipe"_s))
        quorvel::test::makeOddFile(u"pipe"_s, dir.filePath(u"pipe"_s));
    // Both files have the same content, so the mode set below is the one thing that tells the
    // accepted file from the refused one.
    for (const char *name : {"secret", "open-secret"})
        quorvel::test::writeFile(dir.filePath(QLatin1String(name)), "s3cret\n");
    QVERIFY(quorvel::test::setFileMode(dir.filePath(u"secret"_s), 0600));
    // The modes are set outright, so the umask of whoever runs the tests plays no part. The
    // refusal messages expected further down quote this one as "mode 0644", so the two must change
    // together.
    QVERIFY(quorvel::test::setFileMode(dir.filePath(u"open-secret"_s), 0644));
}

// Replaces each known placeholder wherever it stands in the text, so "{file}/new" becomes the path
// of the regular file with "/new" behind it. The braces are part of the match, which keeps
// {secret} from matching inside {open-secret}. A name missing from this list stays in the text as
// it is, so a new placeholder must be added here.
QString TestReportCommandLine::expand(QString text) const {
    for (const char *name :
         {"out", "sets", "copy", "empty", "file", "folder", "pipe", "secret", "open-secret"})
        text.replace(u"{%1}"_s.arg(QLatin1String(name)),
                     QDir(m_dir.path()).filePath(QLatin1String(name)));
    return text;
}

// Rows keep their placeholders, and the test expands them in arguments, expected line and
// variables alike. An expected message can thus quote a path that is known only at run time.
void TestReportCommandLine::exitStatusAndFirstLine_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitStatus");
    QTest::addColumn<QString>("firstErrorLine");
    QTest::addColumn<QString>("host");          // the host check's answer, or empty: no PowerShell
    QTest::addColumn<int>("full");              // the stream that goes to /dev/full
    QTest::addColumn<QStringList>("variables"); // NAME=value set for the run

    // Windows has no device that is always full.
    const auto row = [](const char *name, const QStringList &arguments, int status,
                        const QString &line, const QString &host = {}, Stream full = Stream::None,
                        const QStringList &variables = {}) {
        // Where there is no such device the row is left out, not added and failed.
        if (full == Stream::None || quorvel::test::platformHas(u"full device"_s))
            QTest::newRow(name) << arguments << status << line << host << int(full) << variables;
    };
    // For usage errors the status is fixed at 2 and the program's name is put in front, so "--keep
    // needs --history" is expected as "quorvel-report: --keep needs --history". It passes no
    // variables and no full stream; rows that need them call row() and write the prefix
    // themselves.
    const auto usage = [&](const char *name, const QStringList &arguments, const QString &line) {
        row(name, arguments, 2, u"quorvel-report: "_s + line);
    };
    const QString sampleAsked = u"The report shows the built-in sample data (--sample)"_s;

    // Conventions: every usage error is one line, the hint, and status 2, before anything runs.
    row("version", {u"--version"_s}, 0, {});
    row("help", {u"--help"_s}, 0, {});
    usage("Qt's help of its own options", {u"--help-all"_s}, u"unknown option '--help-all'"_s);
    // The message must name the whole word, not its first letter as if it were a group of short
    // options.
    usage("single-dash word as typed", {u"-output"_s, u"{out}"_s}, u"unknown option '-output'"_s);
    usage("unknown long option", {u"--colour"_s}, u"unknown option '--colour'"_s);
    // The name is reported without its value: "=red" must not appear in the message.
    usage("long option with its value attached", {u"--colour=red"_s},
          u"unknown option '--colour'"_s);
    usage("missing value", {u"--output"_s}, u"option '--output' needs a value (DIR)"_s);
    // An attached but empty value counts as a missing one and gives the same message as the row
    // above.
    usage("empty value", {u"--output="_s}, u"option '--output' needs a value (DIR)"_s);
    usage("value of an option that takes none", {u"--sample=yes"_s},
          u"option '--sample' takes no value"_s);
    // Neither the first nor the last value wins: a repeated option is refused.
    usage("option given twice", {u"--output"_s, u"a"_s, u"--output"_s, u"b"_s},
          u"option '--output' is given more than once"_s);
    usage("argument that is no option", {u"--sample"_s, u"reports"_s},
          u"unexpected argument 'reports'"_s);
    usage("bind user without LDAP", {u"--bind-user"_s, u"reporter"_s},
          u"--bind-user needs --ldap"_s);
    usage("recipients without mail", {u"--mail-to"_s, u"admin@example.com"_s},
          u"--mail-to needs --mail"_s);
    usage("severity that is none", {u"--sample"_s, u"--fail-on"_s, u"severe"_s},
          u"--fail-on takes critical, high, medium or low, not \"severe\""_s);
    usage("exceptions without the findings", {u"--sample"_s, u"--exceptions"_s, u"risks.txt"_s},
          u"--exceptions needs --security, --fail-on or --findings-json"_s);
    usage("exceptions file that is not there",
          {u"--sample"_s, u"--security"_s, u"--exceptions"_s, u"/nonexistent/risks.txt"_s},
          u"--exceptions: the exceptions file \"/nonexistent/risks.txt\" cannot be read: it "
          u"does not exist"_s);
    usage("recipient that is no address",
          {u"--mail"_s, u"--mail-to"_s, u"admin@example.com, Evil, Inc. <r@example.com>"_s},
          u"--mail-to: \"Evil\" is not an e-mail address"_s);
    // The trailing space matters: "25 " is refused, not trimmed, and the quotes in the message
    // make the space visible. The setting comes from the environment, yet it counts as a usage
    // error with status 2.
    row("mail port that is no number", {u"--sample"_s, u"--mail"_s}, 2,
        u"quorvel-report: QUORVEL_SMTP_PORT is \"25 \", not a port number from 1 to 65535"_s, {},
        Stream::None, {u"QUORVEL_SMTP_PORT=25 "_s});

    usage("runs to keep that are no number", {u"--history"_s, u"{copy}"_s, u"--keep"_s, u"ten"_s},
          u"--keep takes a whole number of runs from 1 to 100000, not \"ten\""_s);
    // Zero is a number but lies just below the range, so this row checks the lower limit where the
    // row above checks the parsing.
    usage("no runs to keep", {u"--history"_s, u"{copy}"_s, u"--keep"_s, u"0"_s},
          u"--keep takes a whole number of runs from 1 to 100000, not \"0\""_s);
    usage("runs to keep without a history", {u"--keep"_s, u"3"_s}, u"--keep needs --history"_s);
    // "-1" starts with a dash but is still taken as the value of --stale-days, so the complaint is
    // about its range and not about an unknown option.
    usage("negative stale days", {u"--stale-days"_s, u"-1"_s},
          u"--stale-days takes a whole number of days from 0 to 36500, not \"-1\""_s);
    usage("fraction of stale days", {u"--stale-days"_s, u"1.5"_s},
          u"--stale-days takes a whole number of days from 0 to 36500, not \"1.5\""_s);
    usage("empty CSV folder", {u"--csv="_s}, u"option '--csv' needs a value (DIR)"_s);

    // Options that cannot go together.
    usage("sample and LDAP", {u"--sample"_s, u"--ldap"_s, u"ldaps://dc1.example.com"_s},
          u"--sample and --ldap cannot be used together"_s);
    usage("sample and saved sets", {u"--sample"_s, u"--data"_s, u"{sets}"_s},
          u"--sample and --data cannot be used together"_s);
    usage("saved sets and LDAP", {u"--data"_s, u"{sets}"_s, u"--ldap"_s, u"ldaps://dc1"_s},
          u"--data and --ldap cannot be used together"_s);
    // An LDAP address is checked before anything is said about collecting from it.
    usage("LDAP server without its scheme", {u"--ldap"_s, u"dc1.example.com"_s},
          u"--ldap: LDAP server \"dc1.example.com\": the address must begin with ldaps:// or "
          "ldap:// (which is then secured with StartTLS)"_s);
    usage("LDAP address without a host", {u"--ldap"_s, u"ldaps://:636"_s},
          u"--ldap: LDAP server \"ldaps://:636\": the address names no host"_s);
    // Both addresses arrive as one argument, since the space is inside the string.
    usage("two LDAP servers", {u"--ldap"_s, u"ldaps://dc1 ldaps://dc2"_s},
          u"--ldap: LDAP server \"ldaps://dc1 ldaps://dc2\": give one server address"_s);
    // "{sets}/." and "{sets}" differ as text but are the same folder, so comparing the strings
    // would not be enough. The message quotes the --save-data folder as it was typed.
    usage("saved sets saved over themselves",
          {u"--data"_s, u"{sets}"_s, u"--save-data"_s, u"{sets}/."_s},
          u"--data and --save-data name the same folder \"{sets}/.\""_s);
    usage("missing logo", {u"--logo"_s, u"/nonexistent.png"_s},
          u"--logo \"/nonexistent.png\" cannot be read: it does not exist"_s);
    usage("cover that is a folder", {u"--cover"_s, u"{folder}"_s},
          u"--cover \"{folder}\" cannot be read: it is a folder, not a file"_s);
    // Opening a pipe for reading waits until something writes to it, so the kind of file has to be
    // found out first, or the run would hang.
    if (quorvel::test::platformHas(u"pipe"_s))
        usage("logo that is a pipe", {u"--logo"_s, u"{pipe}"_s},
              u"--logo \"{pipe}\" cannot be read: it is a named pipe, not a regular file"_s);

    // The data source is said before anything is collected.
    row("sample asked for", {u"--sample"_s, u"--output"_s, u"{out}"_s}, 0, sampleAsked);
    // A scheduled run that forgot its source must not mail made-up accounts, quiet or not.
    const QString noSource = u"this host is not a domain controller and no data source is "
                             "given: use --ldap URI, --data DIR or --sample"_s;
    usage("workstation without a source", {u"--output"_s, u"{out}"_s}, noSource);
    // --quiet silences progress messages, not errors: the reason and the hint are expected just as
    // without it.
    usage("quiet workstation without a source", {u"-q"_s, u"--output"_s, u"{out}"_s}, noSource);
    // The one row with a host answer. It makes the test put a fake PowerShell on PATH, so the run
    // takes this machine for a domain controller.
    row("domain controller", {u"--output"_s, u"{out}"_s}, 0,
        u"Collecting with Windows PowerShell on this domain controller"_s, u"host-2.txt"_s);
    row("saved sets", {u"--data"_s, u"{sets}"_s, u"--output"_s, u"{out}"_s}, 0,
        u"Reading the saved record sets in {sets}"_s);
    // The one row that really writes to {copy}, which is not cleared between rows. The rows with
    // --history {copy} stop at a usage error.
    row("saved sets copied elsewhere",
        {u"--data"_s, u"{sets}"_s, u"--save-data"_s, u"{copy}"_s, u"--output"_s, u"{out}"_s}, 0,
        u"Reading the saved record sets in {sets}"_s);
    // A build without the LDAP collector (Windows) refuses every run that would use it, at once.
    const QString noLdap = quorvel::ldapCollectorMissing();
    // An empty text means the collector is built in. Otherwise the text itself is the expected
    // message, so the rows below need no copy of its wording. The row for a working collector ends
    // with status 1, but its first line is the progress message, because the run is not quiet.
    if (noLdap.isEmpty())
        row("LDAP with Kerberos",
            {u"--ldap"_s, u"ldaps://127.0.0.1:1"_s, u"--output"_s, u"{out}"_s}, 1,
            u"Collecting from ldaps://127.0.0.1:1 with the Kerberos ticket of this user"_s);
    else
        usage("LDAP in a build without it",
              {u"--ldap"_s, u"ldaps://127.0.0.1:1"_s, u"--output"_s, u"{out}"_s}, noLdap);

    // Failures: status 1, and --quiet leaves the reason as the only line.
    row("quiet success", {u"--quiet"_s, u"--sample"_s, u"--output"_s, u"{out}"_s}, 0, {});
    // The folder exists, so the command line is accepted; the run fails on the first set it looks
    // for, users.json, with status 1 instead of 2.
    row("saved sets missing", {u"-q"_s, u"--data"_s, u"{empty}"_s, u"--output"_s, u"{out}"_s}, 1,
        u"Report failed: the saved record set \"{empty}/users.json\" cannot be read: it does "
        "not exist"_s);
    row("output folder that is a file", {u"-q"_s, u"--sample"_s, u"--output"_s, u"{file}"_s}, 1,
        u"Report failed: the output folder \"{file}\" is a file"_s);
    // The message names two paths: the folder that was asked for and the part of it that stands in
    // the way.
    row("output folder below a file", {u"-q"_s, u"--sample"_s, u"--output"_s, u"{file}/new"_s}, 1,
        u"Report failed: the output folder \"{file}/new\" cannot be created: \"{file}\" is not "
        "a folder"_s);
    // The system's own reason, where the system refused (Linux's /proc takes no new folders).
    if (quorvel::test::fileMode(u"/proc"_s) != -1)
        row("output folder the system refuses",
            {u"-q"_s, u"--sample"_s, u"--output"_s, u"/proc/quorvel/new"_s}, 1,
            u"Report failed: the output folder \"/proc/quorvel/new\" cannot be created: "
            "\"/proc/quorvel\": No such file or directory"_s);
    // {file} holds plain text. It exists and is a regular file, so it passes the check that gives
    // a missing logo status 2, and fails with status 1 once it is read as an image.
    row("logo that is no image",
        {u"-q"_s, u"--sample"_s, u"--logo"_s, u"{file}"_s, u"--output"_s, u"{out}"_s}, 1,
        u"Report failed: the image \"{file}\" cannot be read: it is not a PNG, JPEG or GIF "
        "file"_s);
    // Without LDAP the same test slot goes to a server named by the environment alone, which must
    // be refused with status 2 as --ldap is.
    if (noLdap.isEmpty())
        row("LDAP password without a terminal",
            {u"-q"_s, u"--ldap"_s, u"ldaps://127.0.0.1:1"_s, u"--bind-user"_s, u"reporter"_s,
             u"--output"_s, u"{out}"_s},
            1,
            u"Report failed: no password for reporter: set QUORVEL_LDAP_PASSWORD or "
            "QUORVEL_LDAP_PASSWORD_FILE, or run quorvel-report on a terminal and type it"_s);
    else
        row("LDAP server from the environment in a build without LDAP",
            {u"-q"_s, u"--output"_s, u"{out}"_s}, 2, u"quorvel-report: "_s + noLdap, {},
            Stream::None, {u"QUORVEL_LDAP_URI=ldaps://127.0.0.1:1"_s});
    // Secrets from files: one source for each, and only a file no one else can read.
    row("LDAP password as a value and as a file", {u"--sample"_s, u"--output"_s, u"{out}"_s}, 2,
        u"quorvel-report: QUORVEL_LDAP_PASSWORD and QUORVEL_LDAP_PASSWORD_FILE are both set: set "
        "only one of them"_s,
        {}, Stream::None, {u"QUORVEL_LDAP_PASSWORD=x"_s, u"QUORVEL_LDAP_PASSWORD_FILE={secret}"_s});
    // Only where files have modes (not on Windows).
    const bool fileModes = quorvel::test::fileMode(m_dir.path()) != -1;
    // Needs file modes and a collector, because the password file is read when collecting is about
    // to start. Hence "Report failed" and status 1, unlike the mail password file below, which is
    // refused with status 2.
    if (fileModes && noLdap.isEmpty())
        row("LDAP password file that others can read",
            {u"-q"_s, u"--ldap"_s, u"ldaps://127.0.0.1:1"_s, u"--bind-user"_s, u"reporter"_s,
             u"--output"_s, u"{out}"_s},
            1,
            u"Report failed: the file of QUORVEL_LDAP_PASSWORD_FILE \"{open-secret}\" can be read "
            "or changed by others than its owner (mode 0644): make it owner-only, for example "
            "with chmod 600"_s,
            {}, Stream::None, {u"QUORVEL_LDAP_PASSWORD_FILE={open-secret}"_s});
    if (fileModes)
        row("mail password file that others can read",
            {u"-q"_s, u"--sample"_s, u"--mail"_s, u"--output"_s, u"{out}"_s}, 2,
            u"quorvel-report: the file of QUORVEL_SMTP_PASSWORD_FILE \"{open-secret}\" can be "
            "read or changed by others than its owner (mode 0644): make it owner-only, for "
            "example with chmod 600"_s,
            {}, Stream::None, {u"QUORVEL_SMTP_PASSWORD_FILE={open-secret}"_s});
    // The report and its CSV files come together or not at all.
    row("CSV folder below a file",
        {u"-q"_s, u"--sample"_s, u"--csv"_s, u"{file}/csv"_s, u"--output"_s, u"{out}"_s}, 1,
        u"Report failed: the folder \"{file}/csv\" for the CSV files cannot be created: "
        "\"{file}\" is not a folder"_s);
    // Written, but not mailed: nothing says where to send it.
    row("mail without any settings",
        {u"-q"_s, u"--sample"_s, u"--mail"_s, u"--output"_s, u"{out}"_s}, 3,
        u"Email failed: No mail server is set: set QUORVEL_SMTP_SERVER, or save it in the e-mail "
        "settings (email-configurations.cnf)."_s);

    // Lost messages are no success.
    row("standard output full", {u"--sample"_s, u"--output"_s, u"{out}"_s}, 1, sampleAsked, {},
        Stream::OutputFull);
    // The version is all this run has to deliver, so failing to print it is status 1, and the
    // system's reason goes to standard error.
    row("version to a full standard output", {u"--version"_s}, 1,
        u"quorvel-report: standard output could not be written: No space left on device"_s, {},
        Stream::OutputFull);
    row("standard error full", {u"--sample"_s, u"--output"_s, u"{out}"_s}, 1, {}, {},
        Stream::ErrorFull);
    // The status stays 2 even though neither the message nor the hint could be written: a script
    // still learns that the command line was wrong.
    row("usage error to a full standard error", {u"--colour"_s}, 2, {}, {}, Stream::ErrorFull);
}

void TestReportCommandLine::exitStatusAndFirstLine() {
    QFETCH(QStringList, arguments);
    QFETCH(int, exitStatus);
    QFETCH(QString, firstErrorLine);
    QFETCH(QString, host);
    QFETCH(int, full);
    QFETCH(QStringList, variables);
    // Expanded in place, because the checks at the end compare against the real paths.
    for (QString &argument : arguments)
        argument = expand(argument);
    firstErrorLine = expand(firstErrorLine);
    const QString out = expand(u"{out}"_s);
    // An earlier row may have left its report here. Without this, a run that fails before writing
    // would seem to have made the folder.
    QDir(out).removeRecursively();

    // The fake's answers are in this process's environment, which the run inherits.
    std::optional<quorvel::test::FakePowershellPath> fake;
    // This has to come before systemEnvironment() is copied below, or the run would not see the
    // answers. The optional lives to the end of the test, so the fake is still in place while the
    // program runs.
    if (!host.isEmpty()) {
        fake.emplace();
        fake->answer("HOST", quorvel::test::fixturePath(u"job/"_s + host));
        fake->answer("USERS", quorvel::test::fixturePath(u"job/domain-users.json"_s));
        fake->answer("GROUPS", quorvel::test::fixturePath(u"job/domain-groups.json"_s));
        fake->answer("COMPUTERS", quorvel::test::fixturePath(u"job/domain-computers.json"_s));
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Settings of the person or build machine running the tests would change the outcome, so they
    // are taken out. keys() returns a list of its own, so removing entries does not disturb the
    // loop.
    for (const QString &name : environment.keys()) {
        if (name.startsWith(u"QUORVEL_LDAP_") || name.startsWith(u"QUORVEL_SMTP_") ||
            name.startsWith(u"QUORVEL_SETTINGS_PASSPHRASE") || name == u"CREDENTIALS_DIRECTORY")
            environment.remove(name);
    }
    // A fresh settings folder for each row keeps the user's own out of the run and lets the last
    // check see whether anything was written to it.
    QTemporaryDir config;
    environment.insert(QLatin1String(quorvel::test::userConfigVariable()), config.path());
    // Names a ticket cache that does not exist, so the Kerberos row cannot pick up a real ticket
    // of the user.
    environment.insert(u"KRB5CCNAME"_s, u"FILE:"_s + config.filePath(u"no-ticket"_s));
    environment.insert(
        u"PATH"_s, quorvel::test::searchPathOnly(fake ? fake->folder() : m_noPowershell.path()));
    // Applied last, so the removal above cannot drop what a row sets. The name ends at the first
    // "=" and the rest is the value, with further "=" and trailing spaces kept:
    // "QUORVEL_SMTP_PORT=25 " gives "25 ".
    for (const QString &variable : std::as_const(variables))
        environment.insert(variable.section(u'=', 0, 0), expand(variable.section(u'=', 1)));

    const Outcome outcome = run(arguments, environment, Stream(full));
    // QVERIFY2 is used so that a wrong status also shows everything the program said on standard
    // error.
    QVERIFY2(outcome.exitCode == exitStatus,
             qPrintable(u"exit %1\n%2"_s.arg(outcome.exitCode).arg(outcome.err)));
    QCOMPARE(outcome.err.section(u'\n', 0, 0), firstErrorLine);
    // The whole text is compared, so a usage error with a progress message before it or a third
    // line after it fails here.
    if (exitStatus == 2 && Stream(full) == Stream::None)
        QCOMPARE(outcome.err, firstErrorLine + u'\n' + TryHelp + u'\n');
    if (arguments == QStringList{u"--version"_s} && Stream(full) == Stream::None)
        QCOMPARE(outcome.out, u"quorvel-report 0.1.0\n"_s);
    // The folder is made when the report is written, and only then.
    const bool written = exitStatus == 0 || exitStatus == 3 ||
                         (exitStatus == 1 && (Stream(full) != Stream::None ||
                                              firstErrorLine.contains(u" was written, but "_s)));
    // Looks for an argument equal to the expanded {out}. Runs such as --version succeed without
    // naming it, so for them the report must be absent although "written" is true.
    const bool madeOut = arguments.contains(out);
    // Works both ways: status 3 must leave the report behind, since only the mailing failed, and a
    // run that stopped earlier must not leave one.
    QCOMPARE(QFileInfo::exists(out + u"/Quorvel.pdf"_s), written && madeOut);
    if (!written)
        QVERIFY2(!QFileInfo::exists(out), qPrintable(out));
    // Nothing of the mail settings was needed, so no passphrase was made.
    QVERIFY(QDir(config.path()).isEmpty());
}

// The report's path is said as the folder was given, with no doubled separator.
void TestReportCommandLine::reportPathAsGiven() {
    const QString out = expand(u"{out}"_s);
    const Outcome outcome =
        run({u"--sample"_s, u"--output"_s, out + u'/'}, QProcessEnvironment::systemEnvironment());
    QCOMPARE(outcome.exitCode, 0);
    // The expected path is built from the folder without its slash, so a result with
    // "//Quorvel.pdf" would not match.
    QCOMPARE(outcome.out, u"Report created: [ %1/Quorvel.pdf ]\n"_s.arg(out));
    // rmdir removes a folder only when it is empty, so this also checks that the report was the
    // one file written there.
    QVERIFY(QFile::remove(out + u"/Quorvel.pdf"_s) && QDir().rmdir(out));
}

// --help lists our options alone, with the statuses a script can act on.
void TestReportCommandLine::helpNamesOurOptionsAndStatuses() {
    const Outcome help = run({u"--help"_s}, QProcessEnvironment::systemEnvironment());
    QCOMPARE(help.exitCode, 0);
    QVERIFY(help.out.startsWith(u"Usage: quorvel-report [OPTION]...\n"_s));
    // These belong to Qt's own command-line handling, and a help text generated by Qt could bring
    // them in.
    for (const char *qtOption : {"--help-all", "qmljsdebugger", "-platform"})
        QVERIFY2(!help.out.contains(QLatin1String(qtOption)), qtOption);
    // The newline in front ties the heading to the start of a line, and the comparison also
    // rejects -1, which means it was not found.
    const qsizetype statuses = help.out.indexOf(u"\nExit status:\n"_s);
    QVERIFY(statuses > 0);
    // The text begins with the newline that was searched for. SkipEmptyParts drops the empty piece
    // before it and mid(1) drops the heading, which leaves the lines down to the end of the help.
    const QStringList lines = help.out.mid(statuses).split(u'\n', Qt::SkipEmptyParts).mid(1);
    QStringList numbers;
    for (const QString &line : lines) {
        // Exactly two spaces, one digit and a space: "  3 ..." gives "3", while continuation lines
        // that are indented further are passed over.
        if (const auto match = QRegularExpression(u"^  (\\d) "_s).match(line); match.hasMatch())
            numbers << match.captured(1);
    }
    // Checks order and completeness together. Status 4 is listed in the help, while the rows of
    // the table above expect 0 to 3.
    QCOMPARE(numbers, QStringList({u"0"_s, u"1"_s, u"2"_s, u"3"_s, u"4"_s}));
}

// Runs the slots under a QCoreApplication, so no display is needed. The .moc file has to be
// included here because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestReportCommandLine)
#include "tst_report_command_line.moc"
