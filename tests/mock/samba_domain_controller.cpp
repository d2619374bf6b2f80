// The Samba AD DC test fixture. The samba process dies with the test process even when the test
// aborts (parent-death signal), and namespaces left by a killed earlier run are removed first.
#include "mock/samba_domain_controller.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace quorvel::test {

namespace {

// Runs real Samba domain controllers in network namespaces, so tests can talk LDAP and Kerberos to
// them without touching the host's network. start() provisions the first DC, builds its namespace
// with a bridge, and launches samba; joinAs() links a further DC to that bridge and joins it to
// the same domain. Both end in startSamba(), which returns only once an LDAPS search succeeds or a
// reason for failure is known. Setup steps report failure as text, and an empty string means
// success. stop() undoes whatever was made, also after a setup that failed halfway.
const QString kNamespacePrefix = QStringLiteral("quorvel-dc-");

// Runs a program to its end and returns its exit code and both streams. The code is -1 when the
// program did not start, crashed or ran out of time, so a caller need only compare it with 0.
NamespaceRun runProgram(const QString &program, const QStringList &arguments,
                        const QProcessEnvironment &environment, int timeoutMs,
                        const QByteArray &input = {}) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForStarted(30000))
        return {-1, QString(), program + QStringLiteral(": ") + process.errorString()};
    if (!input.isEmpty())
        process.write(input);
    // Closing the channel sends end of file after the pending input, so a child that reads its
    // standard input does not wait until the timeout.
    process.closeWriteChannel();
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        // The killed child is waited for briefly, and what it had printed by then still goes into
        // the result.
        process.waitForFinished(5000);
        return {-1, QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError()) +
                    QStringLiteral("\n(timed out)")};
    }
    const int code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return {code, QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

NamespaceRun ip(const QStringList &arguments) {
    return runProgram(QStringLiteral("ip"), arguments, QProcessEnvironment::systemEnvironment(),
                      30000);
}

QString netnsConfigFolder(const QString &name) {
    return QStringLiteral("/etc/netns/") + name;
}

// Namespaces of earlier test processes that were killed before they could clean up.
void removeStaleNamespaces() {
    // The captured digits are the process id of the test that made the namespace. Both
    // "quorvel-dc-4242" and the joined "quorvel-dc-4242-2" give 4242, because the word boundary
    // also matches before the hyphen.
    static const QRegularExpression own(u"^"_qs + kNamespacePrefix + u"(\\d+)\\b"_qs);
    const NamespaceRun list = ip({QStringLiteral("netns"), QStringLiteral("list")});
    for (const QString &line : list.out.split(u'\n', Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch match = own.match(line);
        // A folder in /proc means a process with that id is running, so namespaces of parallel
        // tests and of this process are left alone.
        if (!match.hasMatch() || QFile::exists(QStringLiteral("/proc/") + match.captured(1)))
            continue;
        // `ip netns list` may add an id after the name, as in "quorvel-dc-4242 (id: 0)"; the part
        // before the first space is the name.
        const QString name = line.section(u' ', 0, 0);
        (void)ip({QStringLiteral("netns"), QStringLiteral("delete"), name});
        QDir(netnsConfigFolder(name)).removeRecursively();
    }
}

// The random 64-bit number is written as 16 hexadecimal digits, padded with zeros, so each
// password is 23 characters long whatever the number is.
QString randomPassword() {
    // Mixed classes so that the domain's default complexity rule accepts it.
    return QStringLiteral("Qv-%1-aZ9")
        .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
}

} // namespace

// Only names and a password are chosen here; nothing is created until start() or joinAs(). The
// process id in the namespace name lets a later run tell whether its owner is still alive.
// joinAs() replaces both the namespace name and the password.
SambaDomainController::SambaDomainController(QStringList hostsLines)
    : m_hostsLines(std::move(hostsLines))
    , m_namespace(kNamespacePrefix + QString::number(QCoreApplication::applicationPid()))
    , m_password(randomPassword()) {}

SambaDomainController::~SambaDomainController() {
    stop();
}

// Tries the real operations instead of guessing from the system: it adds a probe namespace, enters
// it and deletes it again. The deletion comes before the result of entering is looked at, so a
// failed entry leaves no probe behind. An empty string means that namespaces work here.
QString SambaDomainController::namespaceUnavailableReason() {
    if (geteuid() != 0)
        return QStringLiteral("network namespaces need root (ip netns add)");
    // The extra "probe-" keeps this name apart from the namespace of a fixture already running in
    // the same process.
    const QString probe = kNamespacePrefix + QStringLiteral("probe-") +
                          QString::number(QCoreApplication::applicationPid());
    const NamespaceRun made = ip({QStringLiteral("netns"), QStringLiteral("add"), probe});
    if (made.exitCode != 0)
        return QStringLiteral("cannot make a network namespace: ") + made.err.trimmed();
    // Entering one needs a private mount namespace, which fails where "/" is not a mount point
    // (a plain chroot): then no domain controller can run here.
    const NamespaceRun entered =
        ip({QStringLiteral("netns"), QStringLiteral("exec"), probe, QStringLiteral("true")});
    (void)ip({QStringLiteral("netns"), QStringLiteral("delete"), probe});
    if (entered.exitCode != 0)
        return QStringLiteral("cannot enter a network namespace: ") + entered.err.trimmed();
    return {};
}

QString SambaDomainController::passwordPath() const {
    return m_passwordPath;
}

QString SambaDomainController::caFile() const {
    // Empty before setup and after stop(). A path does not mean that the file exists yet:
    // startSamba() polls for it.
    return m_folder ? m_folder->filePath(QStringLiteral("private/tls/ca.pem")) : QString();
}

namespace {

// What both kinds of DC are started with. The tests bind with Kerberos over TLS as Windows
// clients do; Samba refuses that by default only because it cannot check channel bindings.
QStringList serverOptions(const QString &dir, const QString &interfaces) {
    // These go to `samba-tool` when provisioning and joining. startSamba() passes only the path of
    // smb.conf, so the server gets the settings through the file those commands write, and
    // changing them here has no effect on a DC already set up.
    return {u"--option=interfaces="_qs + interfaces,
            QStringLiteral("--option=bind interfaces only=yes"),
            QStringLiteral("--option=server services=ldap kdc rpc"),
            QStringLiteral("--option=ldap server require strong auth=allow_sasl_over_tls"),
            // Each authentication is logged, so a test can act on a client's bind.
            QStringLiteral("--option=log level=1 auth_audit:3"),
            u"--option=log file="_qs + dir + u"/log.%m"_qs,
            // Several domain controllers (parallel tests, the benchmark) must not share a pid
            // file or a socket folder.
            u"--option=pid directory="_qs + dir, u"--option=ncalrpc dir="_qs + dir + u"/ncalrpc"_qs,
            u"--option=winbindd socket directory="_qs + dir + u"/winbindd"_qs,
            u"--option=ntp signd socket directory="_qs + dir + u"/ntp_signd"_qs,
            QStringLiteral("--option=panic action=")};
}

// The hosts lines every DC's namespace has: the first DC at `firstAddress` (its own address in
// its own namespace, the bridge's from the others) and each DC that may join.
QStringList joinedHostsLines(const QString &firstAddress) {
    // The lines for DCs 2 to MaxJoined are written even if none of them ever joins, since a
    // namespace gets its hosts file once, when it is made. Number 3, for example, gets the names
    // dc3.quorvel.test and dc3.
    QStringList lines{firstAddress + u' ' + SambaDomainController::Host + QStringLiteral(" dc1")};
    for (int number = 2; number <= SambaDomainController::MaxJoined; ++number)
        lines << SambaDomainController::addressOf(number) + u' ' +
                     SambaDomainController::hostOf(number) + QStringLiteral(" dc%1").arg(number);
    return lines;
}

} // namespace

// Makes the namespace, brings up its loopback and writes its hosts file. The file must be in place
// before the first `ip netns exec`, which is what puts it over /etc/hosts.
QString SambaDomainController::makeNamespace(const QStringList &hostsLines) {
    NamespaceRun step = ip({QStringLiteral("netns"), QStringLiteral("add"), m_namespace});
    if (step.exitCode != 0)
        return QStringLiteral("ip netns add failed: ") + step.err;
    // Set before the remaining steps, so that stop() removes the namespace even when one of them
    // fails. If the add itself failed, the flag stays false and stop() deletes nothing.
    m_namespaceMade = true;
    // A new network namespace starts with its loopback down, and nothing could connect to a local
    // address in it.
    step = ip({QStringLiteral("-n"), m_namespace, QStringLiteral("link"), QStringLiteral("set"),
               QStringLiteral("lo"), QStringLiteral("up")});
    if (step.exitCode != 0)
        return QStringLiteral("bringing up the namespace's lo failed: ") + step.err;

    // ip netns exec lays this folder's files over /etc inside the namespace only.
    const QString config = netnsConfigFolder(m_namespace);
    QDir().mkpath(config);
    QFile hosts(config + u"/hosts"_qs);
    if (!hosts.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QStringLiteral("cannot write %1").arg(hosts.fileName());
    QStringList lines{QStringLiteral("127.0.0.1 localhost")};
    // The DC names come first and the test's own lines from the constructor last.
    lines << hostsLines << m_hostsLines;
    hosts.write((lines.join(u'\n') + u'\n').toUtf8());
    hosts.close();
    return {};
}

// Sets up the first DC in a fixed order: domain files, password file, namespace and addresses,
// then samba, and last a change over LDAP that needs the running server. On failure the folder and
// namespace made so far stay until stop() or the destructor.
QString SambaDomainController::start() {
    removeStaleNamespaces();
    m_folder = std::make_unique<QTemporaryDir>();
    if (!m_folder->isValid())
        return QStringLiteral("no temporary folder");
    const QString dir = m_folder->path();

    // Provisioning only writes files, so it runs outside the namespace, which does not exist yet.
    // The host name and address are therefore given explicitly. It may take up to four minutes.
    const NamespaceRun provision = runProgram(
        QStringLiteral("samba-tool"),
        QStringList{QStringLiteral("domain"), QStringLiteral("provision"), u"--targetdir="_qs + dir,
                    u"--realm="_qs + Realm, QStringLiteral("--domain=QUORVEL"),
                    u"--adminpass="_qs + m_password, QStringLiteral("--server-role=dc"),
                    QStringLiteral("--dns-backend=NONE"), QStringLiteral("--use-rfc2307"),
                    QStringLiteral("--host-name=dc1"), u"--host-ip="_qs + Address} +
            serverOptions(dir, Address + u' ' + LinkAddress),
        QProcessEnvironment::systemEnvironment(), 240000);
    if (provision.exitCode != 0)
        return QStringLiteral("samba-tool domain provision failed:\n") + provision.err.right(3000);

    // The LDAP tools read the password from this file, never from their command line.
    m_passwordPath = m_folder->filePath(QStringLiteral("admin.pass"));
    QFile passwordFile(m_passwordPath);
    if (!passwordFile.open(QIODevice::WriteOnly))
        return QStringLiteral("cannot write %1").arg(m_passwordPath);
    // The permissions are narrowed while the file is still empty, so the password is never in a
    // file that others can read.
    passwordFile.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // No newline is added: the LDAP tools take the whole file given with -y as the password, so a
    // newline would become part of it and the bind would fail.
    passwordFile.write(m_password.toUtf8());
    passwordFile.close();

    QString failure = makeNamespace(joinedHostsLines(Address));
    if (!failure.isEmpty())
        return failure;
    // Samba binds only the interfaces named in serverOptions(), so this address and LinkAddress
    // must both exist in the namespace before it starts.
    NamespaceRun step =
        ip({QStringLiteral("-n"), m_namespace, QStringLiteral("addr"), QStringLiteral("add"),
            Address + u"/8"_qs, QStringLiteral("dev"), QStringLiteral("lo")});
    if (step.exitCode != 0)
        return QStringLiteral("adding %1 to the namespace's lo failed: ").arg(Address) + step.err;
    // The bridge the DCs that join later are linked to, each by a link of its own.
    for (const QStringList &arguments :
         {QStringList{QStringLiteral("link"), QStringLiteral("add"), QStringLiteral("lan"),
                      QStringLiteral("type"), QStringLiteral("bridge")},
          QStringList{QStringLiteral("addr"), QStringLiteral("add"), LinkAddress + u"/24"_qs,
                      QStringLiteral("dev"), QStringLiteral("lan")},
          QStringList{QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lan"),
                      QStringLiteral("up")}}) {
        // The order matters: the bridge has to exist before it can take an address or be brought
        // up. The first failing command ends the setup, and its arguments are named in the reason.
        step = ip(QStringList{QStringLiteral("-n"), m_namespace} + arguments);
        if (step.exitCode != 0)
            return QStringLiteral("ip %1 failed: ").arg(arguments.join(u' ')) + step.err;
    }

    // This returns with success only after an authenticated LDAPS search, so the ldapModify() that
    // follows can rely on the server answering.
    failure = startSamba();
    if (!failure.isEmpty())
        return failure;
    // Kerberos clients ask for the ldap service of the host; the DC's own SPN updater, which
    // would register it, is not among the services started here.
    return ldapModify(
        u"dn: CN=DC1,OU=Domain Controllers,%1\nchangetype: modify\n"
        u"add: servicePrincipalName\nservicePrincipalName: ldap/%2\n"_qs.arg(BaseDn, Host));
}

// Number 1 is the first DC, with its fixed name; 3 gives "dc3.quorvel.test". The number is not
// checked here, joinAs() limits it.
QString SambaDomainController::hostOf(int number) {
    return number == 1 ? Host : QStringLiteral("dc%1.quorvel.test").arg(number);
}

// For number 1 this is the address inside the first DC's own namespace. The other DCs reach it at
// LinkAddress instead, which is why joinAs() passes that to joinedHostsLines().
QString SambaDomainController::addressOf(int number) {
    return number == 1 ? Address : QStringLiteral("192.168.211.%1").arg(number);
}

// Makes this object a further DC of the domain of `first`, which must have been started and must
// keep running: its bridge, host and password are used here. The password file stays in the folder
// of `first` too, so stopping `first` takes it away from this object as well.
QString SambaDomainController::joinAs(const SambaDomainController &first, int number) {
    // Checked before any member changes. Number 1 is refused because its name and address belong
    // to the first DC.
    if (number < 2 || number > MaxJoined)
        return QStringLiteral("a DC joins as number 2 to %1, not %2").arg(MaxJoined).arg(number);
    m_host = hostOf(number);
    m_address = addressOf(number);
    // For process 4242 and number 2 this is "quorvel-dc-4242-2", a name that
    // removeStaleNamespaces() still recognises after a killed run.
    m_namespace = first.m_namespace + u'-' + QString::number(number);
    m_password = first.m_password;
    m_passwordPath = first.m_passwordPath;
    m_folder = std::make_unique<QTemporaryDir>();
    if (!m_folder->isValid())
        return QStringLiteral("no temporary folder");
    const QString dir = m_folder->path();

    // Seen from here the first DC is on the other side of the bridge, hence LinkAddress where
    // start() passes Address.
    QString failure = makeNamespace(joinedHostsLines(LinkAddress));
    if (!failure.isEmpty())
        return failure;
    // One end of the link on the first DC's bridge, the other end here.
    const QString near = QStringLiteral("lan%1a").arg(number);
    // The number keeps the link names apart, because the near ends of all joined DCs, such as
    // lan2a and lan3a, live together in the first DC's namespace.
    const QString far = QStringLiteral("lan%1b").arg(number);
    // Both ends are created in the first DC's namespace, then the far end is moved into this one.
    // Its address is set only after the move, since an interface loses its addresses and goes down
    // when it changes namespace.
    for (const QStringList &arguments :
         {QStringList{QStringLiteral("-n"), first.m_namespace, QStringLiteral("link"),
                      QStringLiteral("add"), near, QStringLiteral("type"), QStringLiteral("veth"),
                      QStringLiteral("peer"), QStringLiteral("name"), far},
          QStringList{QStringLiteral("-n"), first.m_namespace, QStringLiteral("link"),
                      QStringLiteral("set"), near, QStringLiteral("master"), QStringLiteral("lan"),
                      QStringLiteral("up")},
          QStringList{QStringLiteral("-n"), first.m_namespace, QStringLiteral("link"),
                      QStringLiteral("set"), far, QStringLiteral("netns"), m_namespace},
          QStringList{QStringLiteral("-n"), m_namespace, QStringLiteral("addr"),
                      QStringLiteral("add"), m_address + u"/24"_qs, QStringLiteral("dev"), far},
          QStringList{QStringLiteral("-n"), m_namespace, QStringLiteral("link"),
                      QStringLiteral("set"), far, QStringLiteral("up")}}) {
        const NamespaceRun step = ip(arguments);
        if (step.exitCode != 0)
            return QStringLiteral("ip %1 failed: ").arg(arguments.join(u' ')) + step.err;
    }

    // samba-tool takes the password from PASSWD_FILE, not from its command line.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The variable is set for `ip`, and `samba-tool` inherits it through `ip netns exec`.
    environment.insert(QStringLiteral("PASSWD_FILE"), m_passwordPath);
    // Unlike provisioning, joining runs inside the namespace: it has to reach the first DC over
    // the new link and find it by name in the hosts file laid over /etc.
    const NamespaceRun join = runProgram(
        QStringLiteral("ip"),
        QStringList{QStringLiteral("netns"), QStringLiteral("exec"), m_namespace,
                    QStringLiteral("samba-tool"), QStringLiteral("domain"), QStringLiteral("join"),
                    Realm.toLower(), QStringLiteral("DC"), QStringLiteral("-U"),
                    QStringLiteral("QUORVEL\\Administrator"), u"--server="_qs + Host,
                    QStringLiteral("--site=Default-First-Site-Name"), u"--targetdir="_qs + dir,
                    QStringLiteral("--dns-backend=NONE"),
                    QStringLiteral("--option=netbios name=DC%1").arg(number)} +
            serverOptions(dir, m_address),
        environment, 240000);
    if (join.exitCode != 0)
        return QStringLiteral("samba-tool domain join failed:\n") + join.err.right(3000);
    return startSamba();
}

// Launches samba in the namespace and waits until it serves LDAPS. It needs the folder with
// etc/smb.conf from provisioning or joining, the namespace with its addresses, and the password
// file.
QString SambaDomainController::startSamba() {
    const QString dir = m_folder->path();
    m_samba = std::make_unique<QProcess>();
    m_samba->setProcessChannelMode(QProcess::MergedChannels);
    // The output goes to a file, not a pipe, so samba never blocks on output nobody reads.
    // logSize() and waitForLog() read the same file.
    m_samba->setStandardOutputFile(dir + u"/samba.out"_qs);
    // samba must not outlive a test that aborts before its destructors run.
    m_samba->setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
    // `ip netns exec` replaces itself with samba, -i keeps samba in the foreground and "single"
    // keeps it in one process. So the process id held by m_samba is that of the whole server,
    // which signal() and stop() rely on.
    m_samba->start(QStringLiteral("ip"),
                   {QStringLiteral("netns"), QStringLiteral("exec"), m_namespace,
                    QStringLiteral("samba"), QStringLiteral("-i"), QStringLiteral("-M"),
                    QStringLiteral("single"), QStringLiteral("-s"), dir + u"/etc/smb.conf"_qs});
    if (!m_samba->waitForStarted(30000))
        return QStringLiteral("samba did not start: ") + m_samba->errorString();

    QElapsedTimer waited;
    waited.start();
    NamespaceRun probe;
    // The limit is checked between probes, and a probe may itself take 30 seconds, so the wait can
    // run somewhat past two minutes.
    while (waited.elapsed() < 120000) {
        if (m_samba->state() != QProcess::Running) {
            QFile out(dir + u"/samba.out"_qs);
            (void)out.open(QIODevice::ReadOnly);
            return QStringLiteral("samba ended early:\n") + QString::fromUtf8(out.readAll());
        }
        // Samba creates its TLS files after it starts; without the CA file the tools could not
        // verify the server, so probing earlier is pointless.
        if (QFile::exists(caFile())) {
            // Reading the root entry with a simple bind as the administrator tests the TLS
            // connection, the password and the directory in one go.
            probe = run(QStringLiteral("ldapsearch"),
                        {QStringLiteral("-H"), uri(), QStringLiteral("-x"), QStringLiteral("-D"),
                         Admin, QStringLiteral("-y"), passwordPath(), QStringLiteral("-b"),
                         QString(), QStringLiteral("-s"), QStringLiteral("base"),
                         QStringLiteral("defaultNamingContext")},
                        {}, 30000);
            if (probe.exitCode == 0)
                return {};
        }
        QThread::msleep(300);
    }
    QFile log(dir + u"/samba.out"_qs);
    (void)log.open(QIODevice::ReadOnly);
    // The probe's error text is empty when the CA file never appeared, because then no search was
    // run; samba's own output is what explains that case.
    return QStringLiteral("LDAPS did not answer within two minutes: ") + probe.err +
           QStringLiteral("\nsamba said:\n") + QString::fromUtf8(log.readAll().right(3000));
}

// True means the signal was delivered, not that samba has ended. Even after a deadly signal the
// object keeps its namespace, folder and log until stop().
bool SambaDomainController::signal(int signalNumber) {
    if (!m_samba || m_samba->state() != QProcess::Running)
        return false;
    if (::kill(static_cast<pid_t>(m_samba->processId()), signalNumber) != 0)
        return false;
    // Only these two signals are expected to end samba, so only they are waited for, up to ten
    // seconds. Others, such as SIGSTOP, return at once.
    if (signalNumber == SIGTERM || signalNumber == SIGKILL)
        m_samba->waitForFinished(10000);
    return true;
}

// Ends samba first, then removes the namespace it runs in and last the folder it writes to. It can
// be called again, also by the destructor: each part is skipped once it is gone.
void SambaDomainController::stop() {
    if (m_samba) {
        if (m_samba->state() != QProcess::NotRunning) {
            // A stopped process ends only once it runs again.
            ::kill(static_cast<pid_t>(m_samba->processId()), SIGCONT);
            m_samba->terminate();
            // Samba gets ten seconds to end by itself before it is killed.
            if (!m_samba->waitForFinished(10000)) {
                m_samba->kill();
                m_samba->waitForFinished(10000);
            }
        }
        m_samba.reset();
    }
    if (m_namespaceMade) {
        (void)ip({QStringLiteral("netns"), QStringLiteral("delete"), m_namespace});
        // Deleting a namespace leaves its folder in /etc/netns behind, so that is removed
        // separately.
        QDir(netnsConfigFolder(m_namespace)).removeRecursively();
        m_namespaceMade = false;
    }
    // From here on caFile() is empty and logSize() is 0, while waitForLog() and the LDAP tools
    // must not be called, as they use the folder without checking it.
    m_folder.reset();
}

// Starts a server that accepts connections on the LDAP and LDAPS ports but never answers, so a
// client connects and then waits. The address must exist in this namespace with both ports free.
// The caller owns the process, and stop() does not end it. Accepted sockets are kept in `held`,
// since Python would otherwise close them and the client would see the connection end.
std::unique_ptr<QProcess> SambaDomainController::silentListener(const QString &address) const {
    const QString script =
        QStringLiteral("import select, socket, sys\n"
                       "listeners = []\n"
                       "for port in (389, 636):\n"
                       "    s = socket.socket()\n"
                       "    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)\n"
                       "    s.bind((sys.argv[1], port))\n"
                       "    s.listen(16)\n"
                       "    listeners.append(s)\n"
                       "print('listening', flush=True)\n"
                       "held = []\n"
                       "while True:\n"
                       "    ready, _, _ = select.select(listeners, [], [])\n"
                       "    for s in ready:\n"
                       "        held.append(s.accept()[0])\n");
    auto process = std::make_unique<QProcess>();
    process->setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
    process->start(QStringLiteral("ip"),
                   {QStringLiteral("netns"), QStringLiteral("exec"), m_namespace,
                    QStringLiteral("/usr/bin/python3"), QStringLiteral("-c"), script, address});
    // The line is printed only after both ports are listening, so the caller can connect straight
    // away. If a bind fails, the script ends without printing it and the result is null.
    if (!process->waitForReadyRead(30000) || !process->readLine().startsWith("listening"))
        return nullptr;
    return process;
}

// Meant as the `from` of waitForLog(): taken before an action, it makes the search skip everything
// logged earlier.
qint64 SambaDomainController::logSize() const {
    return m_folder ? QFileInfo(m_folder->filePath(QStringLiteral("samba.out"))).size() : 0;
}

// Waits for one line that contains all the needles, in any order and with matching case; needles
// spread over two lines do not count. Setup must have made the folder. With a timeout of 0 the log
// is not read at all and the result is false.
bool SambaDomainController::waitForLog(const QStringList &needles, qint64 from,
                                       int timeoutMs) const {
    QFile log(m_folder->filePath(QStringLiteral("samba.out")));
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < timeoutMs) {
        if (log.open(QIODevice::ReadOnly)) {
            // Each pass reads again from the same offset, so a line that was only half written
            // last time is seen whole the next time.
            log.seek(from);
            for (const QByteArray &line : log.readAll().split('\n')) {
                const QString text = QString::fromUtf8(line);
                if (std::all_of(needles.cbegin(), needles.cend(),
                                [&text](const QString &needle) { return text.contains(needle); }))
                    return true;
            }
            log.close();
        }
        // The pause is short so that a test can react while the client that caused the line is
        // still at work.
        QThread::msleep(5);
    }
    return false;
}

// Writes a Kerberos configuration and returns an environment holding just two variables: that file
// and a ticket cache in the same folder. Each folder is thus a separate client with its own
// tickets. DNS lookups are off, so the KDC is the host named here, found through the namespace's
// hosts file.
QProcessEnvironment SambaDomainController::kerberosClient(const QString &folder) const {
    const QString config = QDir(folder).filePath(QStringLiteral("krb5.conf"));
    QFile file(config);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(QStringLiteral("[libdefaults]\n default_realm = %1\n dns_lookup_kdc = false\n"
                                  " dns_lookup_realm = false\n rdns = false\n"
                                  "[realms]\n %1 = {\n  kdc = %2\n }\n"
                                  "[domain_realm]\n .%3 = %1\n")
                       .arg(Realm, m_host, Realm.toLower())
                       .toUtf8());
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("KRB5_CONFIG"), config);
    environment.insert(QStringLiteral("KRB5CCNAME"),
                       QStringLiteral("FILE:") + QDir(folder).filePath(QStringLiteral("ccache")));
    return environment;
}

// Gets a ticket inside the namespace. The domain password is sent whatever the principal, so
// another principal must have the same one. An empty principal means the administrator, and an
// empty lifetime leaves the choice to kinit.
NamespaceRun SambaDomainController::kinit(const QProcessEnvironment &environment,
                                          const QString &lifetime, const QString &principal) const {
    QStringList arguments{QStringLiteral("netns"), QStringLiteral("exec"), m_namespace,
                          QStringLiteral("kinit")};
    if (!lifetime.isEmpty())
        arguments << QStringLiteral("-l") << lifetime;
    arguments << (principal.isEmpty() ? QStringLiteral("Administrator@") + Realm : principal);
    // The newline ends the line that kinit reads as the password.
    return runProgram(QStringLiteral("ip"), arguments, environment, 60000,
                      m_password.toUtf8() + '\n');
}

NamespaceRun SambaDomainController::run(const QString &program, const QStringList &arguments,
                                        QProcessEnvironment environment, int timeoutMs) const {
    // An empty environment stands for the system's. One from kerberosClient() is not empty, so it
    // is used as it is, with only the CA file added.
    if (environment.isEmpty())
        environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LDAPTLS_CACERT"), caFile());
    return runProgram(
        QStringLiteral("ip"),
        QStringList{QStringLiteral("netns"), QStringLiteral("exec"), m_namespace, program} +
            arguments,
        environment, timeoutMs);
}

// Feeds the LDIF text to an LDAP tool bound as the administrator. Every call overwrites the same
// input.ldif, so calls on one object must not overlap. The tool may take ten minutes, which leaves
// room for large imports.
QString SambaDomainController::ldapTool(const QString &tool, const QString &ldif) const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LDAPTLS_CACERT"), caFile());
    const QString ldifFile = m_folder->filePath(QStringLiteral("input.ldif"));
    QFile input(ldifFile);
    if (!input.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QStringLiteral("cannot write the LDIF file");
    input.write(ldif.toUtf8());
    input.close();
    const NamespaceRun result =
        runProgram(QStringLiteral("ip"),
                   {QStringLiteral("netns"), QStringLiteral("exec"), m_namespace, tool,
                    QStringLiteral("-H"), uri(), QStringLiteral("-x"), QStringLiteral("-D"), Admin,
                    QStringLiteral("-y"), passwordPath(), QStringLiteral("-f"), ldifFile},
                   environment, 600000);
    if (result.exitCode == 0)
        return {};
    return tool + QStringLiteral(" failed (%1): ").arg(result.exitCode) + result.err.right(3000);
}

// For plain entries: ldapadd treats a record without a changetype as one to add.
QString SambaDomainController::ldapAdd(const QString &ldif) const {
    return ldapTool(QStringLiteral("ldapadd"), ldif);
}

QString SambaDomainController::ldapModify(const QString &ldif) const {
    return ldapTool(QStringLiteral("ldapmodify"), ldif);
}

// Builds the LDIF line that sets a password in Active Directory, which expects it in double quotes
// and as UTF-16 with the low byte first. The double colon marks a base64 value. The password a
// becomes the bytes 22 00 61 00 22 00, and so "unicodePwd:: IgBhACIA". The line has no newline at
// its end.
QString SambaDomainController::passwordLine(const QString &password) {
    const QString quoted = u'"' + password + u'"';
    QByteArray bytes;
    for (const QChar c : quoted) {
        bytes.append(static_cast<char>(c.unicode() & 0xff));
        bytes.append(static_cast<char>(c.unicode() >> 8));
    }
    return QStringLiteral("unicodePwd:: ") + QString::fromLatin1(bytes.toBase64());
}

} // namespace quorvel::test
