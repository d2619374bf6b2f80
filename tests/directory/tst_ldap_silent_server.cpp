// A server that accepts the connection and then says nothing: quorvel-report waits out its
// time-out asleep, in the LDAPS handshake as in the StartTLS request, and names the step.
#include "mock/silent_listener.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int WaitSeconds = 3;

// The processor time of the children reaped so far, user and system together.
double childrenCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto seconds = [](const timeval &time) {
        return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct Run {
    int exitCode = -1;
    QString err;
    double cpuSeconds = 0;
};

Run report(const QString &uri) {
    QTemporaryDir out;
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"QUORVEL_LDAP_PASSWORD"_s, u"pw"_s);
    environment.insert(u"QUORVEL_LDAP_TIMEOUT"_s, QString::number(WaitSeconds));
    process.setProcessEnvironment(environment);
    const double before = childrenCpuSeconds();
    process.start(
        QStringLiteral(QUORVEL_REPORT_PROGRAM),
        {u"--ldap"_s, uri, u"--bind-user"_s, u"EXAMPLE\\reporter"_s, u"--output"_s, out.path()});
    if (!process.waitForFinished(60000))
        return {};
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardError()),
            childrenCpuSeconds() - before};
}

} // namespace

class TestLdapSilentServer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void waitsAsleep_data();
    void waitsAsleep();
};

void TestLdapSilentServer::waitsAsleep_data() {
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("step");
    QTest::newRow("ldaps: the TLS handshake") << u"ldaps"_s << u"TLS handshake"_s;
    QTest::newRow("ldap: the StartTLS request") << u"ldap"_s << u"StartTLS"_s;
}

void TestLdapSilentServer::waitsAsleep() {
    QFETCH(QString, scheme);
    QFETCH(QString, step);
    // What a run costs without any wait: the same run against a port that refuses at once.
    int closedPort = 0;
    {
        const quorvel::test::SilentListener gone;
        closedPort = gone.port();
    }
    const Run refused = report(u"%1://127.0.0.1:%2"_s.arg(scheme).arg(closedPort));
    QCOMPARE(refused.exitCode, 1);

    quorvel::test::SilentListener silent;
    QVERIFY(silent.port() != 0);
    const QString uri = u"%1://127.0.0.1:%2"_s.arg(scheme).arg(silent.port());
    const Run waited = report(uri);
    QCOMPARE(waited.exitCode, 1);
    QVERIFY2(waited.err.contains(u"Report failed: LDAP server %1: %2 timed out after %3 s"_s.arg(
                 uri, step, QString::number(WaitSeconds))),
             qPrintable(waited.err));
    const double waitCpu = waited.cpuSeconds - refused.cpuSeconds;
    qInfo("%s: %.3f s of processor time for a %d s wait (%.3f s in all, %.3f s without the wait)",
          qPrintable(scheme), waitCpu, WaitSeconds, waited.cpuSeconds, refused.cpuSeconds);
    QVERIFY2(waitCpu < 0.1 * WaitSeconds, qPrintable(QString::number(waitCpu)));
}

QTEST_GUILESS_MAIN(TestLdapSilentServer)
#include "tst_ldap_silent_server.moc"
