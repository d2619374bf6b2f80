// quorvel-ldap-bench: collecting a Samba AD DC over LDAP against ldapsearch, both run inside the
// DC's namespace: the users set against ldapsearch fetching the same attributes with the same
// page size; the whole collection (users, groups, computers side by side) against the users
// search alone and against the six in-chain group searches the groups would take on the server
// side; then the whole collection with the last logon of every DC once a second and a third DC
// have joined, and with the third one stopped (it accepts and never answers).
//   quorvel-ldap-bench [--users 10000] [--runs 3] [--controllers 3]
// The program runs itself with --collect for its own timed runs.
#include "common/clock.h"
#include "common/error.h"
#include "directory/ldap/ldap_collector.h"
#include "directory/ldap/ldap_connection.h"
#include "directory/ldap/ldap_records.h"
#include "directory/logon_hours.h"
#include "mock/samba_domain_controller.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <memory>
#include <vector>

using namespace quorvel;
using quorvel::test::NamespaceRun;
using quorvel::test::SambaDomainController;

namespace {

constexpr int kStoppedTimeoutSeconds = 5;

// The child side: one collection of the users set, or of all three sets as a report collects
// them (side by side, the last logon of every DC), their sizes printed so they are not
// optimised away.
int collect(const QString &uri, bool everySet) {
    try {
        LdapSettings settings = ldapSettingsOfEnvironment();
        settings.uri = uri;
        LdapConnection connection(settings);
        LdapCollector collector(connection, systemClock(), biasHours(hostStandardBiasMinutes()));
        if (everySet) {
            collector.searchSideBySide(settings);
            collector.readEveryDomainController(
                settings, [](const QString &line) { QTextStream(stderr) << line << Qt::endl; });
        }
        qsizetype size = collector.users().size();
        if (everySet)
            size += collector.groups().size() + collector.computers().size();
        QTextStream(stdout) << size << Qt::endl;
        return 0;
    } catch (const Error &error) {
        QTextStream(stderr) << error.message() << Qt::endl;
        return 1;
    }
}

// The users, and every 50th of them in a group that usersNestingLdif nests in Domain Admins, so
// that the privileged groups have members through nesting as in a real domain.
QString usersLdif(int count) {
    QString ldif =
        QStringLiteral("dn: OU=Bench,DC=quorvel,DC=test\nobjectClass: organizationalUnit\n\n");
    for (int i = 1; i <= count; ++i) {
        const QString name = QStringLiteral("bench.%1").arg(i, 6, 10, QLatin1Char('0'));
        ldif += QStringLiteral("dn: CN=%1,OU=Bench,DC=quorvel,DC=test\nobjectClass: user\n"
                               "sAMAccountName: %1\nuserAccountControl: 512\npwdLastSet: -1\n"
                               "givenName: Bench\nsn: User %2\nmail: %1@quorvel.test\n"
                               "lastLogonTimestamp: 133500000000000000\n\n")
                    .arg(name)
                    .arg(i);
    }
    ldif += QStringLiteral("dn: CN=Bench Admins,OU=Bench,DC=quorvel,DC=test\nobjectClass: group\n"
                           "sAMAccountName: Bench Admins\n");
    for (int i = 50; i <= count; i += 50)
        ldif += QStringLiteral("member: CN=bench.%1,OU=Bench,DC=quorvel,DC=test\n")
                    .arg(i, 6, 10, QLatin1Char('0'));
    return ldif + u'\n';
}

const QString kNesting = QStringLiteral(
    "dn: CN=Domain Admins,CN=Users,DC=quorvel,DC=test\nchangetype: modify\nadd: member\n"
    "member: CN=Bench Admins,OU=Bench,DC=quorvel,DC=test\n\n");

// The six groups' in-chain member searches as a collection would make them on the server side,
// one ldapsearch after the other.
QString inChainSearches(const SambaDomainController &dc) {
    const QStringList groups{QStringLiteral("CN=Domain Admins,CN=Users"),
                             QStringLiteral("CN=Domain Users,CN=Users"),
                             QStringLiteral("CN=Enterprise Admins,CN=Users"),
                             QStringLiteral("CN=Schema Admins,CN=Users"),
                             QStringLiteral("CN=Group Policy Creator Owners,CN=Users"),
                             QStringLiteral("CN=Administrators,CN=Builtin")};
    QStringList commands;
    for (const QString &group : groups)
        commands << QStringLiteral("ldapsearch -H %1 -x -D %2 -y \"$QUORVEL_BENCH_PASSWORD_FILE\" "
                                   "-E pr=%3/noprompt -b %4 "
                                   "'(&(objectCategory=person)(objectClass=user)(memberOf:"
                                   "1.2.840.113556.1.4.1941:=%5,%4))' cn givenName sn "
                                   ">/dev/null || exit 1")
                        .arg(dc.uri(), SambaDomainController::Admin)
                        .arg(LdapConnection::PageSize)
                        .arg(SambaDomainController::BaseDn, group);
    return commands.join(u'\n');
}

QString ratio(qint64 ours, qint64 theirs) {
    return QString::number(static_cast<double>(ours) / std::max<qint64>(1, theirs), 'f', 2);
}

// Best of `runs` wall-clock times of `program` inside the namespace, in milliseconds.
qint64 bestOf(const SambaDomainController &dc, int runs, const QString &program,
              const QStringList &arguments, const QProcessEnvironment &environment) {
    qint64 best = -1;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        const NamespaceRun result = dc.run(program, arguments, environment);
        const qint64 elapsed = timer.elapsed();
        if (result.exitCode != 0)
            throw Error(program + QStringLiteral(" failed: ") + result.err.trimmed());
        best = best < 0 ? elapsed : std::min(best, elapsed);
    }
    return best;
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption users(QStringLiteral("users"), QStringLiteral("Users in the domain."),
                                   QStringLiteral("N"), QStringLiteral("10000"));
    const QCommandLineOption runs(QStringLiteral("runs"), QStringLiteral("Timed runs of each."),
                                  QStringLiteral("N"), QStringLiteral("3"));
    const QCommandLineOption collectOption(QStringLiteral("collect"),
                                           QStringLiteral("(internal) collect the users once."),
                                           QStringLiteral("URI"));
    const QCommandLineOption everySet(QStringLiteral("every-set"),
                                      QStringLiteral("(internal) with --collect: all three sets."));
    const QCommandLineOption controllersOption(
        QStringLiteral("controllers"), QStringLiteral("Domain controllers of the last rows."),
        QStringLiteral("N"), QStringLiteral("3"));
    parser.addOptions({users, runs, collectOption, everySet, controllersOption});
    parser.process(app);
    if (parser.isSet(collectOption))
        return collect(parser.value(collectOption), parser.isSet(everySet));
    const int controllers =
        std::clamp(parser.value(controllersOption).toInt(), 1, SambaDomainController::MaxJoined);

    QTextStream out(stdout);
    const QString reason = SambaDomainController::namespaceUnavailableReason();
    if (!reason.isEmpty()) {
        out << "ldap bench skipped: " << reason << Qt::endl;
        return 0;
    }
    const int count = std::max(1, parser.value(users).toInt());
    const int timedRuns = std::max(1, parser.value(runs).toInt());
    try {
        SambaDomainController dc;
        QString failure = dc.start();
        if (failure.isEmpty())
            failure = dc.ldapAdd(usersLdif(count));
        if (failure.isEmpty())
            failure = dc.ldapModify(kNesting);
        if (!failure.isEmpty())
            throw Error(failure);

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QUORVEL_LDAP_USER"), SambaDomainController::Admin);
        environment.insert(QStringLiteral("QUORVEL_LDAP_PASSWORD"), dc.adminPassword());
        environment.insert(QStringLiteral("QUORVEL_LDAP_CA_FILE"), dc.caFile());
        const qint64 ours = bestOf(dc, timedRuns, QCoreApplication::applicationFilePath(),
                                   {QStringLiteral("--collect"), dc.uri()}, environment);

        QStringList search{QStringLiteral("-H"),
                           dc.uri(),
                           QStringLiteral("-x"),
                           QStringLiteral("-D"),
                           SambaDomainController::Admin,
                           QStringLiteral("-y"),
                           dc.passwordPath(),
                           QStringLiteral("-E"),
                           QStringLiteral("pr=%1/noprompt").arg(LdapConnection::PageSize),
                           QStringLiteral("-b"),
                           SambaDomainController::BaseDn,
                           QStringLiteral("-o"),
                           QStringLiteral("ldif-wrap=no"),
                           QStringLiteral("(&(objectCategory=person)(objectClass=user))")};
        search << userAttributes();
        const qint64 theirs = bestOf(dc, timedRuns, QStringLiteral("sh"),
                                     QStringList{QStringLiteral("-c"),
                                                 QStringLiteral("exec \"$0\" \"$@\" >/dev/null"),
                                                 QStringLiteral("ldapsearch")} +
                                         search,
                                     environment);
        out << "ldap users=" << count << " quorvel_ms=" << ours << " ldapsearch_ms=" << theirs
            << " ratio=" << ratio(ours, theirs) << " (target <= 1.50)" << Qt::endl;

        // The whole collection, groups expanded on our side, against the users search and the
        // in-chain searches that expanding them on the server would add.
        const QStringList allSets{QStringLiteral("--collect"), dc.uri(),
                                  QStringLiteral("--every-set")};
        const qint64 oursAll =
            bestOf(dc, timedRuns, QCoreApplication::applicationFilePath(), allSets, environment);
        environment.insert(QStringLiteral("QUORVEL_BENCH_PASSWORD_FILE"), dc.passwordPath());
        const qint64 inChain = bestOf(dc, timedRuns, QStringLiteral("sh"),
                                      {QStringLiteral("-c"), inChainSearches(dc)}, environment);
        out << "ldap collection users=" << count << " quorvel_all_sets_ms=" << oursAll
            << " ldapsearch_users_ms=" << theirs << " ratio=" << ratio(oursAll, theirs)
            << " (target <= 1.10) ldapsearch_in_chain_groups_ms=" << inChain << Qt::endl;
        if (controllers < 2)
            return 0;

        // More controllers, each with the users replicated to it and a CA of its own.
        std::vector<std::unique_ptr<SambaDomainController>> joined;
        QStringList cas{dc.caFile()};
        for (int number = 2; number <= controllers; ++number) {
            auto other = std::make_unique<SambaDomainController>();
            const QString failure = other->joinAs(dc, number);
            if (!failure.isEmpty())
                throw Error(failure);
            cas << other->caFile();
            joined.push_back(std::move(other));
        }
        QTemporaryDir work;
        const QString bundle = work.filePath(QStringLiteral("cas.pem"));
        QFile bundleFile(bundle);
        if (!bundleFile.open(QIODevice::WriteOnly))
            throw Error(QStringLiteral("cannot write ") + bundle);
        for (const QString &ca : std::as_const(cas)) {
            QFile part(ca);
            if (!part.open(QIODevice::ReadOnly))
                throw Error(QStringLiteral("cannot read ") + ca);
            bundleFile.write(part.readAll());
        }
        bundleFile.close();
        environment.insert(QStringLiteral("QUORVEL_LDAP_CA_FILE"), bundle);
        const qint64 oursEvery =
            bestOf(dc, timedRuns, QCoreApplication::applicationFilePath(), allSets, environment);
        out << "ldap last logon users=" << count << " controllers=1 ms=" << oursAll
            << " controllers=" << controllers << " ms=" << oursEvery
            << " ratio=" << ratio(oursEvery, oursAll) << " (target <= 1.30)" << Qt::endl;

        // The last controller accepts and never answers: one time-out in all.
        environment.insert(QStringLiteral("QUORVEL_LDAP_TIMEOUT"),
                           QString::number(kStoppedTimeoutSeconds));
        if (!joined.back()->signal(SIGSTOP))
            throw Error(QStringLiteral("the last domain controller could not be stopped"));
        const qint64 oursStopped =
            bestOf(dc, 1, QCoreApplication::applicationFilePath(), allSets, environment);
        joined.back()->signal(SIGCONT);
        out << "ldap last logon users=" << count << " controllers=" << controllers
            << " one_stopped_ms=" << oursStopped << " timeout_ms=" << kStoppedTimeoutSeconds * 1000
            << " (target < " << (oursAll + kStoppedTimeoutSeconds * 1000) * 13 / 10 << ")"
            << Qt::endl;
    } catch (const Error &error) {
        QTextStream(stderr) << "ldap bench failed: " << error.message() << Qt::endl;
        return 1;
    }
    return 0;
}
