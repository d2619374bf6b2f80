// Finding domain controllers in DNS when the directory cannot list them: the SRV targets of a
// DNS answer, compressed names included, and the DNS name of a naming context.
#include "directory/ldap/ldap_domain_controllers.h"

#include <QTest>

using namespace quorvel;

namespace {

// Gives the DNS wire form: a length byte before each label and a zero byte at the end. Empty parts
// are skipped, so "." becomes the lone zero byte of the root name.
QByteArray name(const QString &dotted) {
    QByteArray bytes;
    for (const QString &label : dotted.split(u'.', Qt::SkipEmptyParts)) {
        bytes.append(static_cast<char>(label.size()));
        bytes.append(label.toLatin1());
    }
    return bytes.append('\0');
}

// DNS numbers go high byte first: 0x1234 becomes 0x12, 0x34.
QByteArray be16(int value) {
    QByteArray bytes;
    bytes.append(static_cast<char>(value >> 8));
    bytes.append(static_cast<char>(value & 0xff));
    return bytes;
}

// A DNS answer to the SRV query of quorvel.test with one record per target. A target of the
// form "host+" is written as "host" and a pointer to "quorvel.test" in the question.
QByteArray srvAnswer(const QStringList &targets) {
    const QByteArray question = name(u"_ldap._tcp.dc._msdcs.quorvel.test"_qs);
    // The 12-byte header holds the id, the flags of a response, one question, one answer per
    // target and two empty sections.
    QByteArray message = be16(0x1234) + be16(0x8180) + be16(1) + be16(int(targets.size())) +
                         be16(0) + be16(0) + question + be16(33) + be16(1);
    // Name pointers count from the start of the message, hence the 12 header bytes. "quorvel"
    // begins 21 bytes into the question, so the offset is 33 and the pointer 0xc021.
    const int domainOffset = 12 + int(question.indexOf("\x07quorvel"));
    for (const QString &target : targets) {
        QByteArray encoded;
        if (target.endsWith(u'+')) {
            // The inner chop drops the "+", the outer one the zero byte, because a pointer already
            // ends the name.
            encoded = name(target.chopped(1)).chopped(1) + be16(0xc000 | domainOffset);
        } else {
            encoded = name(target);
        }
        const QByteArray data = be16(0) + be16(100) + be16(389) + encoded;
        // The owner name points to offset 12, the question name. The TTL takes 32 bits, written
        // here as 0 and 600.
        message +=
            be16(0xc00c) + be16(33) + be16(1) + be16(0) + be16(600) + be16(int(data.size())) + data;
    }
    return message;
}

} // namespace

class TestLdapDomainControllers : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void srvTargets_data();
    void srvTargets();
    void dnsDomain_data();
    void dnsDomain();
};

void TestLdapDomainControllers::srvTargets_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QStringList>("targets");
    QTest::newRow("two controllers, one name compressed")
        << srvAnswer({u"DC1.quorvel.test"_qs, u"dc2+"_qs})
        << QStringList{u"dc1.quorvel.test"_qs, u"dc2.quorvel.test"_qs};
    QTest::newRow("a target named twice counts once")
        << srvAnswer({u"dc1.quorvel.test"_qs, u"DC1.Quorvel.Test"_qs})
        << QStringList{u"dc1.quorvel.test"_qs};
    QTest::newRow("root target: no such service") << srvAnswer({u"."_qs}) << QStringList();
    QTest::newRow("no answer records") << srvAnswer({}) << QStringList();
    // Without its last five bytes the message ends on the length byte of "test", and the
    // unfinished record must give no target at all.
    QTest::newRow("cut short") << srvAnswer({u"dc1.quorvel.test"_qs}).chopped(5) << QStringList();
    QTest::newRow("not a DNS message") << QByteArray("garbage") << QStringList();
}

void TestLdapDomainControllers::srvTargets() {
    QFETCH(QByteArray, answer);
    QFETCH(QStringList, targets);
    // The slot of the same name hides the free function, so the namespace has to be spelled out.
    QCOMPARE(quorvel::srvTargets(answer), targets);
}

void TestLdapDomainControllers::dnsDomain_data() {
    QTest::addColumn<QString>("namingContext");
    QTest::addColumn<QString>("domain");
    QTest::newRow("two labels") << u"DC=quorvel,DC=test"_qs << u"quorvel.test"_qs;
    QTest::newRow("letter case and spaces")
        << u"DC=Corp, dc=Example,DC=COM"_qs << u"corp.example.com"_qs;
}

void TestLdapDomainControllers::dnsDomain() {
    QFETCH(QString, namingContext);
    QFETCH(QString, domain);
    QCOMPARE(dnsDomainOf(namingContext), domain);
}

QTEST_GUILESS_MAIN(TestLdapDomainControllers)
#include "tst_ldap_domain_controllers.moc"
