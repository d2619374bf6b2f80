// The atomic file writer: the target replaced with the right permissions and no temporary file
// left; links, folders and pipes in its place refused untouched; files that belong together
// replaced all or none; a file that is not committed changes nothing.
#include "common/atomic_file.h"
#include "common/error.h"
#include "mock/odd_files.h"
#include "mock/test_files.h"
#include "mock/test_platform.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace quorvel;
using quorvel::test::fileMode;
using quorvel::test::platformHas;
using quorvel::test::readFile;
using quorvel::test::writeFile;
using namespace Qt::StringLiterals;

// Runs AtomicFile against real temporary folders and judges it from outside: by the bytes, modes
// and folder entries left on disk, and by the text of the Error it throws. Each _data slot feeds
// its rows to the slot it is named after, and rows that need links, pipes or mode bits are added
// only where platformHas reports them. Both the one-call functions and the stepwise use are
// covered; the stepwise order is open, write, optionally finish, then commit or commitNew. A full
// folder listing closes each case, since a temporary file left behind would show up nowhere else.
Q_DECLARE_METATYPE(quorvel::AtomicFile::Access)

namespace {

// %1 takes the path in native separators and %2 the reason, which is why the refusal cases can
// check the start and the reason of a message separately.
const QString Failure = u"Cannot write \"%1\": %2."_s;

// Hidden and System are needed to see everything: a temporary file may have a dot name, and QDir
// counts pipes and dangling links on Unix as system entries. Sorting by name lets two listings be
// compared directly.
QStringList entries(const QString &folder) {
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// The message of the Error that `write` throws, or "<no error>".
template <typename Write> QString failureOf(Write write) {
    // Only Error is caught. Any other exception passes through, so it cannot be mistaken for a
    // refusal with a message.
    try {
        write();
    } catch (const Error &error) {
        return error.message();
    }
    return u"<no error>"_s;
}

} // namespace

class TestAtomicFile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void replacesTheFile_data();
    void replacesTheFile();
    void refusesWhatIsInItsPlace_data();
    void refusesWhatIsInItsPlace();
    void placeTakenWhileWritingIsRefused();
    void uncommittedFileChangesNothing_data();
    void uncommittedFileChangesNothing();
    void filesWrittenTogetherReplaceAllOrNone_data();
    void filesWrittenTogetherReplaceAllOrNone();
    void commitNewNeverReplaces();
};

void TestAtomicFile::initTestCase() {
    // Makes the expected modes independent of the shell that starts the test: 0666 less 022 is the
    // 0644 that the "new file" row expects.
    umask(022);
}

void TestAtomicFile::replacesTheFile_data() {
    QTest::addColumn<AtomicFile::Access>("access");
    QTest::addColumn<int>("earlierMode"); // -1: no earlier file
    QTest::addColumn<int>("expectedMode");
    QTest::newRow("new file") << AtomicFile::Access::Kept << -1 << 0644;
    if (platformHas(u"modes"_s)) {
        // 0640 differs from the 0644 of a new file, so this row fails if the earlier mode is not
        // carried over.
        QTest::newRow("earlier permissions kept") << AtomicFile::Access::Kept << 0640 << 0640;
        // 0666 holds write bits that the umask 022 takes away at creation, so this mode comes out
        // right only if it is set regardless of the umask.
        QTest::newRow("earlier wider permissions kept") << AtomicFile::Access::Kept << 0666 << 0666;
    }
    QTest::newRow("owner only, new file") << AtomicFile::Access::OwnerOnly << -1 << 0600;
    // OwnerOnly wins over the earlier mode: 0644 must not survive the replacement.
    QTest::newRow("owner only tightens") << AtomicFile::Access::OwnerOnly << 0644 << 0600;
}

void TestAtomicFile::replacesTheFile() {
    QFETCH(AtomicFile::Access, access);
    QFETCH(int, earlierMode);
    QFETCH(int, expectedMode);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"report.pdf"_s);
    if (earlierMode >= 0) {
        writeFile(path, "earlier, longer content");
        QVERIFY(test::setFileMode(path, earlierMode));
    }
    // 3 << 20 is 3,145,728 bytes.
    const QByteArray bytes(3 << 20, 'x'); // several writes' worth
    AtomicFile::write(path, bytes, Failure, access);
    QCOMPARE(readFile(path), bytes);
    if (platformHas(u"modes"_s))
        QCOMPARE(fileMode(path), expectedMode);
    // The single entry shows that the temporary file was renamed or removed, not left beside the
    // target.
    QCOMPARE(entries(dir.path()), QStringList{u"report.pdf"_s});
}

void TestAtomicFile::refusesWhatIsInItsPlace_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    if (platformHas(u"link"_s)) {
        QTest::newRow("link to a file") << u"link"_s << u"symbolic link"_s;
        // QFile::exists follows links and reports false for this one, so a check resting on it
        // alone would take the place as free.
        QTest::newRow("dangling link") << u"dangling link"_s << u"symbolic link"_s;
    }
    QTest::newRow("folder") << u"folder"_s << u"folder"_s;
    if (platformHas(u"pipe"_s))
        QTest::newRow("pipe") << u"pipe"_s << u"not a regular file"_s;
    QTest::newRow("missing folder") << u"missing folder"_s << test::missingFolderReason();
}

void TestAtomicFile::refusesWhatIsInItsPlace() {
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    // The links point into a second folder, so that anything written through them shows up apart
    // from the changes in dir.
    QTemporaryDir elsewhere;
    const QString victim = elsewhere.filePath(u"victim"_s);
    writeFile(victim, "the link's target");
    QString path = dir.filePath(u"Quorvel.pdf"_s);
    if (kind == u"link")
        QVERIFY(QFile::link(victim, path));
    else if (kind == u"dangling link")
        QVERIFY(QFile::link(elsewhere.filePath(u"not yet"_s), path));
    else if (kind == u"folder")
        QVERIFY(QDir().mkpath(path));
    else if (kind == u"pipe")
        test::makeOddFile(kind, path);
    else
        path = dir.filePath(u"missing/Quorvel.pdf"_s);
    // Taken after the odd entry is in place, so it includes that entry; for the missing folder it
    // is an empty list.
    const QStringList before = entries(dir.path());

    for (const AtomicFile::Access access :
         {AtomicFile::Access::Kept, AtomicFile::Access::OwnerOnly}) {
        const QString message =
            failureOf([&] { AtomicFile::write(path, "new content", Failure, access); });
        QVERIFY2(message.startsWith(u"Cannot write \"%1\": "_s.arg(QDir::toNativeSeparators(path))),
                 qPrintable(message));
        QVERIFY2(message.contains(reason), qPrintable(message));
        QCOMPARE(entries(dir.path()), before);
        QCOMPARE(readFile(victim), QByteArray("the link's target"));
        // With the dangling link, writing through it would create "not yet" here, which the check
        // of the victim's content would miss.
        QCOMPARE(entries(elsewhere.path()), QStringList{u"victim"_s});
    }
}

// The place is looked at again before the rename, not only when the file was opened: a link
// planted there, or a folder where the platform gives ordinary users no links.
void TestAtomicFile::placeTakenWhileWritingIsRefused() {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"users.json"_s);
    const QString victim = dir.filePath(u"victim"_s);
    writeFile(victim, "victim");
    AtomicFile file(path, Failure);
    // The place is still free here, so open and write succeed; it is taken only afterwards, which
    // leaves commit as the one step that can refuse.
    file.open();
    file.write("[]");
    const bool link = platformHas(u"link"_s);
    if (link)
        QVERIFY(QFile::link(victim, path));
    else
        QVERIFY(QDir().mkpath(path));
    QVERIFY_THROWS_EXCEPTION(Error, file.commit());
    QVERIFY(link ? QFileInfo(path).isSymLink() : QFileInfo(path).isDir());
    QCOMPARE(readFile(victim), QByteArray("victim"));
    // The file object is still in scope, so the temporary file has to be gone through the failed
    // commit itself, not through the destructor.
    QCOMPARE(entries(dir.path()), (QStringList{u"users.json"_s, u"victim"_s}));
}

void TestAtomicFile::uncommittedFileChangesNothing_data() {
    QTest::addColumn<bool>("finished");
    QTest::newRow("given up while writing") << false;
    QTest::newRow("given up after finishing") << true;
}

void TestAtomicFile::uncommittedFileChangesNothing() {
    QFETCH(bool, finished);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"configurations.cnf"_s);
    writeFile(path, "earlier");
    {
        // The inner block ends the object's life without a commit, so the checks after it see what
        // the destructor leaves.
        AtomicFile file(path, Failure);
        file.open();
        file.write("new");
        if (finished)
            file.finish();
        // Two entries are the target and the temporary file: the new bytes sit beside the target,
        // finished or not, until a commit.
        QCOMPARE(entries(dir.path()).size(), 2);
    }
    QCOMPARE(readFile(path), QByteArray("earlier"));
    QCOMPARE(entries(dir.path()), QStringList{u"configurations.cnf"_s});
}

void TestAtomicFile::filesWrittenTogetherReplaceAllOrNone_data() {
    QTest::addColumn<int>("linkAt"); // which of the three names is a link; -1: none
    QTest::newRow("all three replaced") << -1;
    if (platformHas(u"link"_s)) {
        QTest::newRow("first is a link") << 0;
        // The telling case for all or none: if each file were checked only when its turn came, the
        // first two would already be replaced when the third is refused.
        QTest::newRow("last is a link") << 2;
    }
}

void TestAtomicFile::filesWrittenTogetherReplaceAllOrNone() {
    QFETCH(int, linkAt);
    QTemporaryDir dir;
    const QStringList names{u"users.json"_s, u"groups.json"_s, u"computers.json"_s};
    const QString victim = dir.filePath(u"victim"_s);
    writeFile(victim, "victim");
    for (int i = 0; i < names.size(); ++i) {
        if (i == linkAt)
            QVERIFY(QFile::link(victim, dir.filePath(names[i])));
        else
            writeFile(dir.filePath(names[i]), "earlier " + names[i].toUtf8());
    }
    // Serves both outcomes, because replacing a file changes its content but not the names in the
    // folder.
    const QStringList before = entries(dir.path());

    const QByteArray bytes[] = {"new users", "new groups", "new computers"};
    const AtomicFile::Content files[] = {{dir.filePath(names[0]), bytes[0]},
                                         {dir.filePath(names[1]), bytes[1]},
                                         {dir.filePath(names[2]), bytes[2]}};
    const QString message = failureOf([&] { AtomicFile::writeTogether(files, Failure); });
    if (linkAt < 0) {
        QCOMPARE(message, u"<no error>"_s);
        for (int i = 0; i < names.size(); ++i)
            QCOMPARE(readFile(dir.filePath(names[i])), bytes[i]);
    } else {
        QVERIFY2(message.contains(names[linkAt]) && message.contains(u"symbolic link"_s),
                 qPrintable(message));
        // The files that could have been replaced must still hold their earlier content, whether
        // they come before or after the link.
        for (int i = 0; i < names.size(); ++i)
            if (i != linkAt)
                QCOMPARE(readFile(dir.filePath(names[i])), "earlier " + names[i].toUtf8());
        QVERIFY(QFileInfo(dir.filePath(names[linkAt])).isSymLink());
    }
    QCOMPARE(readFile(victim), QByteArray("victim"));
    QCOMPARE(entries(dir.path()), before);
}

// When two programs create the same file at once, the first one's content stays.
void TestAtomicFile::commitNewNeverReplaces() {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"settings-passphrase"_s);
    AtomicFile first(path, Failure, AtomicFile::Access::OwnerOnly);
    first.open();
    first.write("first\n");
    // Opened before the first is committed, so both are being written at once and neither finds
    // the target there at its open.
    AtomicFile second(path, Failure, AtomicFile::Access::OwnerOnly);
    second.open();
    second.write("second\n");
    QVERIFY(first.commitNew());
    // Losing the race is reported by the return value, not by an Error; an exception here would
    // fail the test.
    QVERIFY(!second.commitNew());
    QCOMPARE(readFile(path), QByteArray("first\n"));
    if (platformHas(u"modes"_s))
        QCOMPARE(fileMode(path), 0600);
    // The second object is still alive, so its temporary file must be removed by the commitNew
    // that returned false.
    QCOMPARE(entries(dir.path()), QStringList{u"settings-passphrase"_s});
}

QTEST_GUILESS_MAIN(TestAtomicFile)
#include "tst_atomic_file.moc"
