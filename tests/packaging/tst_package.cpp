// The .deb as a user gets it: built with CPack, checked by lintian, unpacked with dpkg-deb into
// a scratch root, its control data and manual pages read back, and its quorvel-report run from
// folders that hold no images of their own (or wrong ones), so the report must come from the
// package's data folder.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Outcome {
    int exitCode = -1;
    QString out;
    QString err;

    [[nodiscard]] QString explained() const {
        return QStringLiteral("exit %1\n--- stdout\n%2\n--- stderr\n%3")
            .arg(exitCode)
            .arg(out, err);
    }
};

// Runs a program to its end; a program that cannot start or crashes gives exit code -1.
Outcome run(const QString &program, const QStringList &arguments, const QString &folder = {}) {
    QProcess process;
    if (!folder.isEmpty())
        process.setWorkingDirectory(folder);
    process.start(program, arguments);
    if (!process.waitForStarted(-1))
        return {-1, {}, process.errorString()};
    process.waitForFinished(-1);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

QString tool(const char *name) {
    const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
    if (path.isEmpty())
        qFatal("%s is not installed; run scripts/install-deps", name);
    return path;
}

bool writeFile(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The package names of a Depends field, without versions or alternatives' separators.
QStringList packageNames(const QString &depends) {
    static const QRegularExpression separators(QStringLiteral("\\s*[,|]\\s*"));
    static const QRegularExpression version(QStringLiteral("\\s*\\(.*\\)"));
    QStringList names;
    for (QString entry : depends.split(separators, Qt::SkipEmptyParts))
        names << entry.remove(version).trimmed();
    return names;
}

// The shared libraries an ELF program names (its NEEDED entries).
QStringList neededLibraries(const QString &program) {
    const Outcome headers = run(tool("objdump"), {QStringLiteral("-p"), program});
    if (headers.exitCode != 0)
        qFatal("objdump -p %s failed: %s", qPrintable(program), qPrintable(headers.explained()));
    static const QRegularExpression needed(QStringLiteral("^\\s*NEEDED\\s+(\\S+)$"),
                                           QRegularExpression::MultilineOption);
    QStringList libraries;
    for (auto it = needed.globalMatch(headers.out); it.hasNext();)
        libraries << it.next().captured(1);
    return libraries;
}

// The options a manual page describes: the tags of the .TP paragraphs of its OPTIONS section,
// with roff's \- read as a hyphen ("-h", "--help", "--output", ...).
QSet<QString> manualPageOptions(const QString &page) {
    const qsizetype start = page.indexOf(QStringLiteral("\n.SH OPTIONS\n"));
    if (start < 0)
        return {};
    const qsizetype end = page.indexOf(QStringLiteral("\n.SH "), start + 1);
    const QStringList lines = page.mid(start, end - start).split(QLatin1Char('\n'));
    static const QRegularExpression option(QStringLiteral("(?<![\\w-])(--?[a-z][a-z-]*)"));
    QSet<QString> options;
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i] != QLatin1String(".TP"))
            continue;
        const QString tag =
            QString(lines[i + 1]).replace(QStringLiteral("\\-"), QStringLiteral("-"));
        for (auto it = option.globalMatch(tag); it.hasNext();)
            options << it.next().captured(1);
    }
    return options;
}

// The options --help lists: the first column of the indented option lines.
QSet<QString> helpOptions(const QString &help) {
    static const QRegularExpression line(QStringLiteral("^  (-\\S.*?)(?:\\s{2,}|$)"),
                                         QRegularExpression::MultilineOption);
    static const QRegularExpression option(QStringLiteral("(?<![\\w-])(--?[a-z][a-z-]*)"));
    QSet<QString> options;
    for (auto lines = line.globalMatch(help); lines.hasNext();) {
        const QString column = lines.next().captured(1);
        for (auto it = option.globalMatch(column); it.hasNext();)
            options << it.next().captured(1);
    }
    return options;
}

} // namespace

class TestPackage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void contents_data();
    void contents();
    void dependsOnTheLibraries_data();
    void dependsOnTheLibraries();
    void dependsOnEveryLinkedLibrary_data();
    void dependsOnEveryLinkedLibrary();
    void programsDoNotLinkLibharu_data();
    void programsDoNotLinkLibharu();
    void lintianFindsNoFault();
    void manualPageNamesEveryOption_data();
    void manualPageNamesEveryOption();
    void installResolves();
    void desktopEntryIsValid();
    void sampleReportFromAnyFolder_data();
    void sampleReportFromAnyFolder();

private:
    [[nodiscard]] QString installed(const QString &path) const {
        return m_root + QStringLiteral("/usr/") + path;
    }

    QTemporaryDir m_scratch;
    QString m_deb;
    QString m_root;
    QString m_depends;
};

void TestPackage::initTestCase() {
    QVERIFY(m_scratch.isValid());
    const QString packages = m_scratch.filePath(QStringLiteral("packages"));
    const Outcome built =
        run(QStringLiteral(QUORVEL_CPACK_COMMAND),
            {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("-B"), packages,
             QStringLiteral("--config"), QStringLiteral(QUORVEL_CPACK_CONFIG)});
    QVERIFY2(built.exitCode == 0, qPrintable(built.explained()));

    const QStringList debs =
        QDir(packages).entryList({QStringLiteral("quorvel_*.deb")}, QDir::Files);
    QCOMPARE(debs.size(), 1);
    m_deb = QDir(packages).filePath(debs.constFirst());

    m_root = m_scratch.filePath(QStringLiteral("root"));
    const Outcome unpacked = run(tool("dpkg-deb"), {QStringLiteral("-x"), m_deb, m_root});
    QVERIFY2(unpacked.exitCode == 0, qPrintable(unpacked.explained()));

    const Outcome field =
        run(tool("dpkg-deb"), {QStringLiteral("-f"), m_deb, QStringLiteral("Depends")});
    QVERIFY2(field.exitCode == 0, qPrintable(field.explained()));
    m_depends = field.out.trimmed();
}

void TestPackage::contents_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("executable");

    QTest::newRow("quorvel-report") << "bin/quorvel-report" << true;
    QTest::newRow("quorvel-report(1)") << "share/man/man1/quorvel-report.1.gz" << false;
    QTest::newRow("copyright") << "share/doc/quorvel/copyright" << false;
    QTest::newRow("changelog") << "share/doc/quorvel/changelog.Debian.gz" << false;
    QTest::newRow("lintian overrides") << "share/lintian/overrides/quorvel" << false;
    QTest::newRow("default cover") << "share/quorvel/Covers/Cover-01.png" << false;
    for (const char *image : {"logo", "check", "check-Final", "Moon", "Sun"})
        QTest::newRow(image)
            << QStringLiteral("share/quorvel/Images/%1.png").arg(QLatin1String(image)) << false;
#ifdef QUORVEL_PACKAGE_HAS_DESKTOP_PROGRAM
    QTest::newRow("quorvel") << "bin/quorvel" << true;
    QTest::newRow("quorvel(1)") << "share/man/man1/quorvel.1.gz" << false;
    QTest::newRow("desktop entry") << "share/applications/quorvel.desktop" << false;
    QTest::newRow("scalable icon") << "share/icons/hicolor/scalable/apps/quorvel.svg" << false;
    QTest::newRow("256 px icon") << "share/icons/hicolor/256x256/apps/quorvel.png" << false;
#endif
}

void TestPackage::contents() {
    QFETCH(QString, path);
    QFETCH(bool, executable);
    const QFileInfo file(installed(path));
    QVERIFY2(file.isFile(), qPrintable(path));
    QVERIFY(file.isReadable());
    QCOMPARE(file.isExecutable(), executable);
    QVERIFY(file.permissions().testFlag(QFileDevice::ReadOther));
    QVERIFY(!file.permissions().testFlag(QFileDevice::WriteOther));
}

void TestPackage::dependsOnTheLibraries_data() {
    QTest::addColumn<QString>("library");
    QTest::addColumn<QString>("package");

    QTest::newRow("Qt Core") << "Qt"
                             << "libqt6core6";
    QTest::newRow("ICU") << "ICU"
                         << "libicu";
    QTest::newRow("OpenSSL") << "OpenSSL"
                             << "libssl";
    QTest::newRow("libcurl") << "libcurl"
                             << "libcurl4";
    QTest::newRow("giflib") << "giflib"
                            << "libgif";
    QTest::newRow("libpng") << "libpng"
                            << "libpng16-";
#ifdef QUORVEL_PACKAGE_HAS_DESKTOP_PROGRAM
    QTest::newRow("Qt Widgets") << "Qt Widgets"
                                << "libqt6widgets6";
    QTest::newRow("Qt platform plugins") << "Qt platform plugins"
                                         << "qt6-qpa-plugins";
#endif
}

void TestPackage::dependsOnTheLibraries() {
    QFETCH(QString, library);
    QFETCH(QString, package);
    const QStringList names = packageNames(m_depends);
    const bool found = std::any_of(names.cbegin(), names.cend(),
                                   [&](const QString &name) { return name.startsWith(package); });
    QVERIFY2(found, qPrintable(QStringLiteral("no package of %1 (%2*) in Depends: %3")
                                   .arg(library, package, m_depends)));
}

void TestPackage::dependsOnEveryLinkedLibrary_data() {
    QTest::addColumn<QString>("program");
    QTest::newRow("quorvel-report") << "bin/quorvel-report";
#ifdef QUORVEL_PACKAGE_HAS_DESKTOP_PROGRAM
    QTest::newRow("quorvel") << "bin/quorvel";
#endif
}

// Each shared library a packaged program names must come from a package in Depends, so apt
// installs it on a machine that lacks it.
void TestPackage::dependsOnEveryLinkedLibrary() {
    QFETCH(QString, program);
    const QStringList libraries = neededLibraries(installed(program));
    QVERIFY(!libraries.isEmpty());
    const QStringList depends = packageNames(m_depends);
    for (const QString &library : libraries) {
        // "libc6:amd64, libc6:i386: /lib/x86_64-linux-gnu/libc.so.6" and the like.
        const Outcome owner =
            run(tool("dpkg-query"), {QStringLiteral("-S"), QStringLiteral("*/") + library});
        QVERIFY2(owner.exitCode == 0, qPrintable(owner.explained()));
        QStringList owners;
        for (const QString &line : owner.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QString packages = line.left(line.indexOf(QStringLiteral(": ")));
            for (const QString &name : packages.split(QStringLiteral(", ")))
                owners << name.section(QLatin1Char(':'), 0, 0).trimmed();
        }
        const bool declared = std::any_of(owners.cbegin(), owners.cend(), [&](const QString &name) {
            return depends.contains(name);
        });
        QVERIFY2(declared, qPrintable(QStringLiteral("%1 links %2 (from %3), which Depends does "
                                                     "not name: %4")
                                          .arg(program, library, owners.join(QStringLiteral(", ")),
                                               m_depends)));
    }
}

void TestPackage::programsDoNotLinkLibharu_data() {
    dependsOnEveryLinkedLibrary_data();
}

// libharu serves only the comparison backend of the benchmark and the pixel test; an installed
// program that named it would pull it onto every machine for nothing.
void TestPackage::programsDoNotLinkLibharu() {
    QFETCH(QString, program);
    const QStringList libraries = neededLibraries(installed(program));
    QVERIFY2(!libraries.isEmpty(), qPrintable(program));
    for (const QString &library : libraries)
        QVERIFY2(!library.startsWith(QLatin1String("libhpdf")),
                 qPrintable(QStringLiteral("%1 links %2").arg(program, library)));
    QVERIFY2(!m_depends.contains(QLatin1String("libhpdf")), qPrintable(m_depends));
}

// Debian's own checks of the package: no error and no warning. Informational tags may stay,
// except that the hardening ones are faults too: a program built without the stack protector,
// PIE, read-only relocations or immediate binding shows only an "I:" line. The one hardening
// tag allowed is the fortified libc calls' on an unoptimised build, where they cannot be had
// (the test build is such a build; the release build is fortified).
void TestPackage::lintianFindsNoFault() {
    const Outcome checked =
        run(tool("lintian"), {QStringLiteral("--display-info"), QStringLiteral("--fail-on"),
                              QStringLiteral("error,warning"), m_deb});
    QVERIFY2(checked.exitCode == 0, qPrintable(checked.explained()));
    static const QRegularExpression tagLine(QStringLiteral("^([EWIXPO]): \\S+: (\\S+)"),
                                            QRegularExpression::MultilineOption);
    QStringList faults;
    for (auto it = tagLine.globalMatch(checked.out); it.hasNext();) {
        const QRegularExpressionMatch tag = it.next();
        const QString kind = tag.captured(1);
        const QString name = tag.captured(2);
        const bool hardening = name.startsWith(QLatin1String("hardening-"));
#ifndef QUORVEL_FORTIFIED_BUILD
        if (name == QLatin1String("hardening-no-fortify-functions"))
            continue;
#endif
        if (kind == QLatin1String("E") || kind == QLatin1String("W") || hardening)
            faults << tag.captured(0);
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n')) + QStringLiteral("\n") +
                                          checked.explained()));
}

void TestPackage::manualPageNamesEveryOption_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("anOption");
    // Qt's own options, which the page describes too and --help leaves out.
    QTest::addColumn<QStringList>("toolkitOptions");
    QTest::newRow("quorvel-report") << "quorvel-report"
                                    << "--output" << QStringList();
#ifdef QUORVEL_PACKAGE_HAS_DESKTOP_PROGRAM
    QTest::newRow("quorvel") << "quorvel"
                             << "--user-settings"
                             << QStringList{QStringLiteral("-platform"), QStringLiteral("-display"),
                                            QStringLiteral("-style"), QStringLiteral("-reverse")};
#endif
}

// The installed manual page describes exactly the options the installed program's --help lists
// (and the toolkit's): a new option needs its paragraph, a removed one must lose it.
void TestPackage::manualPageNamesEveryOption() {
    QFETCH(QString, program);
    QFETCH(QString, anOption);
    QFETCH(QStringList, toolkitOptions);
    const Outcome page =
        run(tool("gzip"), {QStringLiteral("-d"), QStringLiteral("-c"),
                           installed(QStringLiteral("share/man/man1/%1.1.gz").arg(program))});
    QVERIFY2(page.exitCode == 0, qPrintable(page.explained()));
    static const QRegularExpression placeholder(QStringLiteral("@[A-Z_]+@"));
    QVERIFY2(!page.out.contains(placeholder), qPrintable(placeholder.match(page.out).captured()));

    const Outcome help =
        run(installed(QStringLiteral("bin/") + program), {QStringLiteral("--help")});
    QVERIFY2(help.exitCode == 0, qPrintable(help.explained()));
    QSet<QString> listed = helpOptions(help.out);
    QVERIFY2(listed.contains(anOption), qPrintable(help.out));
    listed.unite(QSet<QString>(toolkitOptions.cbegin(), toolkitOptions.cend()));

    const QSet<QString> described = manualPageOptions(page.out);
    QStringList undocumented = QSet<QString>(listed).subtract(described).values();
    QStringList stale = QSet<QString>(described).subtract(listed).values();
    undocumented.sort();
    stale.sort();
    QVERIFY2(undocumented.isEmpty() && stale.isEmpty(),
             qPrintable(QStringLiteral("not in the manual page: %1; not in --help: %2")
                            .arg(undocumented.join(QStringLiteral(", ")),
                                 stale.join(QStringLiteral(", ")))));
}

// What `apt-get install ./quorvel_*.deb` would do here, without doing it: every dependency
// must be installed or installable.
void TestPackage::installResolves() {
    const Outcome simulated = run(tool("apt-get"), {QStringLiteral("--simulate"),
                                                    QStringLiteral("--no-install-recommends"),
                                                    QStringLiteral("install"), m_deb});
    QVERIFY2(simulated.exitCode == 0, qPrintable(simulated.explained()));
    QVERIFY2(simulated.out.contains(QStringLiteral("Inst quorvel ")),
             qPrintable(simulated.explained()));
}

void TestPackage::desktopEntryIsValid() {
#ifndef QUORVEL_PACKAGE_HAS_DESKTOP_PROGRAM
    QSKIP("This build has no desktop program, so the package carries no desktop entry.");
#else
    const Outcome validated =
        run(tool("desktop-file-validate"),
            {installed(QStringLiteral("share/applications/quorvel.desktop"))});
    QVERIFY2(validated.exitCode == 0 && validated.out.trimmed().isEmpty(),
             qPrintable(validated.explained()));
#endif
}

void TestPackage::sampleReportFromAnyFolder_data() {
    QTest::addColumn<bool>("decoyImages");
    QTest::addColumn<bool>("throughLink");

    QTest::newRow("empty working directory") << false << false;
    // Broken files under the resource names: a program that looked in the working directory
    // would fail on them.
    QTest::newRow("working directory with broken images") << true << false;
    // As from /usr/local/bin: the data folder is the program's, not the link's.
    QTest::newRow("started through a link") << false << true;
}

void TestPackage::sampleReportFromAnyFolder() {
    QFETCH(bool, decoyImages);
    QFETCH(bool, throughLink);

    QTemporaryDir workingDirectory;
    QTemporaryDir output;
    if (decoyImages) {
        for (const char *name : {"Covers/Cover-01.png", "Images/logo.png", "Images/check.png",
                                 "Images/check-Final.png", "Images/Moon.png", "Images/Sun.png"})
            QVERIFY(
                writeFile(workingDirectory.filePath(QString::fromLatin1(name)), "not an image"));
    }
    QString program = installed(QStringLiteral("bin/quorvel-report"));
    QTemporaryDir linkFolder;
    if (throughLink) {
        const QString link = linkFolder.filePath(QStringLiteral("bin/quorvel-report"));
        QVERIFY(QDir().mkpath(QFileInfo(link).absolutePath()));
        QVERIFY(QFile::link(program, link));
        program = link;
    }

    const Outcome report =
        run(program, {QStringLiteral("--sample"), QStringLiteral("--output"), output.path()},
            workingDirectory.path());
    QVERIFY2(report.exitCode == 0, qPrintable(report.explained()));
    const QString pdf = output.filePath(QStringLiteral("Quorvel.pdf"));
    QVERIFY(QFileInfo(pdf).isFile());
    // Nothing written where the program was started.
    const QDir started(workingDirectory.path());
    QCOMPARE(started.entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(),
             decoyImages ? 2 : 0);

    const Outcome check = run(tool("qpdf"), {QStringLiteral("--check"), pdf});
    QVERIFY2(check.exitCode == 0, qPrintable(check.explained()));

    const Outcome info = run(tool("pdfinfo"), {pdf});
    QVERIFY2(info.exitCode == 0, qPrintable(info.explained()));
    static const QRegularExpression pages(QStringLiteral("^Pages:\\s+(\\d+)$"),
                                          QRegularExpression::MultilineOption);
    QCOMPARE(pages.match(info.out).captured(1), QStringLiteral("9"));

    // Each image is embedded once, however often it is drawn: six objects, one per resource
    // image, recognised by their pixel sizes.
    const Outcome images = run(tool("pdfimages"), {QStringLiteral("-list"), pdf});
    QVERIFY2(images.exitCode == 0, qPrintable(images.explained()));
    QMap<QString, QString> sizeOfObject;
    for (const QString &line : images.out.split(QLatin1Char('\n')).mid(2)) {
        const QStringList columns = line.simplified().split(QLatin1Char(' '));
        if (columns.size() > 10 && columns[2] == QLatin1String("image"))
            sizeOfObject.insert(columns[10], columns[3] + QLatin1Char('x') + columns[4]);
    }
    QStringList sizes = sizeOfObject.values();
    sizes.sort();
    QCOMPARE(sizes,
             QStringList({"1275x1650", "128x128", "128x128", "128x128", "128x128", "900x300"}));
}

QTEST_GUILESS_MAIN(TestPackage)
#include "tst_package.moc"
