// The replication rights read from a binary security descriptor: which allow entries grant
// them, the entries that do not count, and descriptors that lie about their sizes.
#include "common/error.h"
#include "directory/ldap/security_descriptor.h"

#include <QTest>

using namespace quorvel;

namespace {

// 1131f6ad-9c07-11d1-f79f-00c04fc2dcd2 as stored: the first three fields little-endian.
const QByteArray kGetChangesAll = QByteArray::fromHex("adf63111079cd111f79f00c04fc2dcd2");
const QByteArray kOtherRight = QByteArray::fromHex("00112233445566778899aabbccddeeff");

QByteArray bytes(int first, int second) {
    QByteArray pair;
    pair.append(static_cast<char>(first));
    pair.append(static_cast<char>(second));
    return pair;
}

QByteArray le16(qsizetype value) {
    return bytes(static_cast<int>(value & 0xff), static_cast<int>((value >> 8) & 0xff));
}
QByteArray le32(quint32 value) {
    return le16(value & 0xffff) + le16(value >> 16);
}

// S-1-5-21-1-2-3-<rid>
QByteArray sid(quint32 rid) {
    QByteArray bytes = QByteArray::fromHex("010500000000000515000000");
    for (const quint32 part : {1U, 2U, 3U, rid})
        bytes += le32(part);
    return bytes;
}

QByteArray ace(int type, int flags, quint32 mask, const QByteArray &objectType, quint32 rid) {
    QByteArray body = le32(mask);
    if (type == 5)
        body += le32(objectType.isEmpty() ? 0 : 1) + objectType;
    body += sid(rid);
    return bytes(type, flags) + le16(4 + body.size()) + body;
}

QByteArray descriptor(const QList<QByteArray> &aces) {
    QByteArray acl;
    for (const QByteArray &entry : aces)
        acl += entry;
    acl = QByteArray::fromHex("0400") + le16(8 + acl.size()) + le16(aces.size()) +
          QByteArray(2, '\0') + acl;
    // Revision, control, no owner, group or SACL; the DACL right after the header.
    return QByteArray::fromHex("01000480") + le32(0) + le32(0) + le32(0) + le32(20) + acl;
}

} // namespace

class TestSecurityDescriptor : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void holders_data();
    void holders();
    void damagedDescriptors_data();
    void damagedDescriptors();
};

void TestSecurityDescriptor::holders_data() {
    QTest::addColumn<QByteArray>("descriptor");
    QTest::addColumn<QStringList>("holders"); // "rid right"
    const QString all = "DS-Replication-Get-Changes-All";
    QTest::newRow("the right by its GUID")
        << descriptor({ace(5, 0, 0x100, kGetChangesAll, 1300)}) << QStringList{"1300 " + all};
    QTest::newRow("another extended right")
        << descriptor({ace(5, 0, 0x100, kOtherRight, 1300)}) << QStringList{};
    QTest::newRow("the GUID without control access")
        << descriptor({ace(5, 0, 0x10, kGetChangesAll, 1300)}) << QStringList{};
    QTest::newRow("every extended right")
        << descriptor({ace(5, 0, 0x100, {}, 1301)})
        << QStringList{"1301 DS-Replication-Get-Changes", "1301 " + all,
                       "1301 DS-Replication-Get-Changes-In-Filtered-Set"};
    QTest::newRow("full control") << descriptor({ace(0, 0, 0x10000000, {}, 1302)})
                                  << QStringList{"1302 DS-Replication-Get-Changes", "1302 " + all,
                                                 "1302 DS-Replication-Get-Changes-In-Filtered-Set"};
    QTest::newRow("inherit-only entries are for the children")
        << descriptor({ace(5, 0x08 | 0x02, 0x100, kGetChangesAll, 1303)}) << QStringList{};
    QTest::newRow("deny entries grant nothing")
        << descriptor({ace(6, 0, 0x100, kGetChangesAll, 1304)}) << QStringList{};
    QTest::newRow("no DACL") << QByteArray::fromHex("0100048000000000000000000000000000000000")
                             << QStringList{};
}

void TestSecurityDescriptor::holders() {
    QFETCH(QByteArray, descriptor);
    QFETCH(QStringList, holders);
    QStringList found;
    for (const RightHolder &holder : replicationRightHolders(descriptor))
        found << holder.sid.section(u'-', -1) + u' ' + holder.right;
    QCOMPARE(found, holders);
}

void TestSecurityDescriptor::damagedDescriptors_data() {
    QTest::addColumn<QByteArray>("descriptor");
    const QByteArray good = descriptor({ace(5, 0, 0x100, kGetChangesAll, 1300)});
    QTest::newRow("cut short") << good.left(good.size() - 3);
    QTest::newRow("header only") << good.left(12);
    QByteArray bigEntry = good;
    bigEntry[20 + 8 + 2] = static_cast<char>(0xf0); // the entry's size runs past the list
    QTest::newRow("entry too large") << bigEntry;
    QByteArray farDacl = good;
    farDacl[16] = static_cast<char>(0xff); // the DACL's offset runs past the end
    QTest::newRow("DACL past the end") << farDacl;
}

void TestSecurityDescriptor::damagedDescriptors() {
    QFETCH(QByteArray, descriptor);
    QVERIFY_THROWS_EXCEPTION(Error, static_cast<void>(replicationRightHolders(descriptor)));
}

QTEST_GUILESS_MAIN(TestSecurityDescriptor)
#include "tst_security_descriptor.moc"
