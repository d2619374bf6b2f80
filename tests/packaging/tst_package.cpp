// The .debs as a user gets them (quorvel-report, quorvel, quorvel-data): built with CPack,
// checked by lintian, unpacked with dpkg-deb into one scratch root, their control data and
// manual pages read back, the systemd units checked by systemd-analyze and the service's command
// run as the unit would run it, and quorvel-report run from folders that hold no images of their
// own (or wrong ones), so the report must come from the data package's folder.
#include "mock/smtp_test_server.h"
#include "mock/test_paths.h"

#include <QJsonArray>
#include <QJsonObject>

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

// The values of `key` in a systemd unit file, in order ("Key=value" lines; comments skipped).
QStringList unitValues(const QString &unit, const QString &key) {
    QStringList values;
    for (const QString &line : unit.split(QLatin1Char('\n'))) {
        if (line.startsWith(key + QLatin1Char('=')))
            values << line.mid(key.size() + 1).trimmed();
    }
    return values;
}

// An EnvironmentFile as systemd reads it: NAME=value lines, a value's surrounding double quotes
// taken off, comments and blank lines skipped.
QMap<QString, QString> environmentFile(const QString &text) {
    QMap<QString, QString> variables;
    for (const QString &raw : text.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        QString value = line.section(QLatin1Char('='), 1);
        if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) &&
            value.endsWith(QLatin1Char('"')))
            value = value.mid(1, value.size() - 2);
        variables.insert(line.section(QLatin1Char('='), 0, 0), value);
    }
    return variables;
}

QString readText(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

class TestPackage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void headlessPackage();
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
    void serviceUnitsAreSound();
    void serviceRunsAsTheUnitWould();
    void sampleReportFromAnyFolder_data();
    void sampleReportFromAnyFolder();

private:
    [[nodiscard]] QString installed(const QString &path) const {
        return m_root + QStringLiteral("/usr/") + path;
    }

    [[nodiscard]] QString depends(const QString &package) const { return m_depends.value(package); }

    QTemporaryDir m_scratch;
    QMap<QString, QString> m_debs;      // package name → its .deb
    QMap<QString, QString> m_depends;   // package name → its Depends field
    QMap<QString, QStringList> m_files; // package name → the paths it holds, "usr/bin/..."
    QString m_root;
};

void TestPackage::initTestCase() {
    QVERIFY(m_scratch.isValid());
    const QString packages = m_scratch.filePath(QStringLiteral("packages"));
    const Outcome built =
        run(QStringLiteral(QUORVEL_CPACK_COMMAND),
            {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("-B"), packages,
             QStringLiteral("--config"), QStringLiteral(QUORVEL_CPACK_CONFIG)});
    QVERIFY2(built.exitCode == 0, qPrintable(built.explained()));

    QStringList expected{QStringLiteral("quorvel-report"), QStringLiteral("quorvel-data")};
#ifdef QUORVEL_PACKAGE_HAS_DESKTOP_PROGRAM
    expected << QStringLiteral("quorvel");
#endif
    const QStringList debs = QDir(packages).entryList({QStringLiteral("*.deb")}, QDir::Files);
    QCOMPARE(debs.size(), expected.size());
    m_root = m_scratch.filePath(QStringLiteral("root"));
    for (const QString &name : debs) {
        const QString deb = QDir(packages).filePath(name);
        const Outcome package =
            run(tool("dpkg-deb"), {QStringLiteral("-f"), deb, QStringLiteral("Package")});
        QVERIFY2(package.exitCode == 0, qPrintable(package.explained()));
        const QString packageName = package.out.trimmed();
        QVERIFY2(expected.contains(packageName), qPrintable(packageName));
        m_debs.insert(packageName, deb);

        const Outcome unpacked = run(tool("dpkg-deb"), {QStringLiteral("-x"), deb, m_root});
        QVERIFY2(unpacked.exitCode == 0, qPrintable(unpacked.explained()));
        const Outcome field =
            run(tool("dpkg-deb"), {QStringLiteral("-f"), deb, QStringLiteral("Depends")});
        QVERIFY2(field.exitCode == 0, qPrintable(field.explained()));
        m_depends.insert(packageName, field.out.trimmed());
        const Outcome listing = run(tool("dpkg-deb"), {QStringLiteral("-c"), deb});
        QVERIFY2(listing.exitCode == 0, qPrintable(listing.explained()));
        QStringList files;
        for (const QString &line : listing.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            files << line.section(QLatin1Char(' '), -1).mid(2); // "./usr/bin/x" → "usr/bin/x"
        m_files.insert(packageName, files);
    }
}

// The command line installs on a server without a display: nothing of Qt's GUI, no platform
// plugin or theme, and the images from the architecture-independent data package.
void TestPackage::headlessPackage() {
    const QStringList names = packageNames(depends(QStringLiteral("quorvel-report")));
    for (const char *gui : {"libqt6gui6", "libqt6widgets6", "qt6-qpa-plugins",
                            "qt6-gtk-platformtheme", "libgl1", "libopengl0", "libglx0"})
        QVERIFY2(!names.contains(QLatin1String(gui)),
                 qPrintable(depends(QStringLiteral("quorvel-report"))));
    QVERIFY(names.contains(QStringLiteral("quorvel-data")));
    const Outcome architecture =
        run(tool("dpkg-deb"), {QStringLiteral("-f"), m_debs.value(QStringLiteral("quorvel-data")),
                               QStringLiteral("Architecture")});
    QCOMPARE(architecture.out.trimmed(), QStringLiteral("all"));
    const QStringList needed = neededLibraries(installed(QStringLiteral("bin/quorvel-report")));
    for (const QString &library : needed)
        QVERIFY2(!library.startsWith(QLatin1String("libQt6Gui")) &&
                     !library.startsWith(QLatin1String("libQt6Widgets")),
                 qPrintable(library));
}

void TestPackage::contents_data() {
    QTest::addColumn<QString>("package");
    QTest::addColumn<QString>("path"); // below /usr, or from the root when it begins with "/"
    QTest::addColumn<bool>("executable");

    const QString report = QStringLiteral("quorvel-report");
    const QString data = QStringLiteral("quorvel-data");
    QTest::newRow("quorvel-report") << report << "bin/quorvel-report" << true;
    QTest::newRow("quorvel-report(1)") << report << "share/man/man1/quorvel-report.1.gz" << false;
    QTest::newRow("service") << report << "lib/systemd/system/quorvel-report.service" << false;
    QTest::newRow("timer") << report << "lib/systemd/system/quorvel-report.timer" << false;
    QTest::newRow("service options") << report << "/etc/default/quorvel-report" << false;
    QStringList packages{report, data};
#ifdef QUORVEL_PACKAGE_HAS_DESKTOP_PROGRAM
    packages << QStringLiteral("quorvel");
#endif
    for (const QString &package : std::as_const(packages)) {
        for (const QString &file :
             {u"share/doc/%1/copyright"_qs, u"share/doc/%1/changelog.Debian.gz"_qs,
              u"share/lintian/overrides/%1"_qs})
            QTest::addRow("%s", qPrintable(file.arg(package)))
                << package << file.arg(package) << false;
    }
    QTest::newRow("README") << data << "share/doc/quorvel-data/README.md" << false;
    QTest::newRow("example environment")
        << data << "share/doc/quorvel-data/examples/report.env" << false;
    QTest::newRow("default cover") << data << "share/quorvel/Covers/Cover-01.png" << false;
    for (const char *image : {"logo", "check", "check-Final", "Moon", "Sun"})
        QTest::newRow(image)
            << data << QStringLiteral("share/quorvel/Images/%1.png").arg(QLatin1String(image))
            << false;
#ifdef QUORVEL_PACKAGE_HAS_DESKTOP_PROGRAM
    const QString gui = QStringLiteral("quorvel");
    QTest::newRow("quorvel") << gui << "bin/quorvel" << true;
    QTest::newRow("quorvel(1)") << gui << "share/man/man1/quorvel.1.gz" << false;
    QTest::newRow("desktop entry") << gui << "share/applications/quorvel.desktop" << false;
    QTest::newRow("scalable icon")
        << gui << "share/icons/hicolor/scalable/apps/quorvel.svg" << false;
    QTest::newRow("256 px icon") << gui << "share/icons/hicolor/256x256/apps/quorvel.png" << false;
#endif
}

void TestPackage::contents() {
    QFETCH(QString, package);
    QFETCH(QString, path);
    QFETCH(bool, executable);
    const QString inPackage =
        path.startsWith(QLatin1Char('/')) ? path.mid(1) : QStringLiteral("usr/") + path;
    QVERIFY2(m_files.value(package).contains(inPackage),
             qPrintable(QStringLiteral("%1 is not in %2").arg(inPackage, package)));
    const QFileInfo file(m_root + QLatin1Char('/') + inPackage);
    QVERIFY2(file.isFile(), qPrintable(path));
    QVERIFY(file.isReadable());
    QCOMPARE(file.isExecutable(), executable);
    QVERIFY(file.permissions().testFlag(QFileDevice::ReadOther));
    QVERIFY(!file.permissions().testFlag(QFileDevice::WriteOther));
}

void TestPackage::dependsOnTheLibraries_data() {
    QTest::addColumn<QString>("of");
    QTest::addColumn<QString>("library");
    QTest::addColumn<QString>("package");

    const QString report = QStringLiteral("quorvel-report");
    QTest::newRow("Qt Core") << report << "Qt"
                             << "libqt6core6";
    QTest::newRow("ICU") << report << "ICU"
                         << "libicu";
    QTest::newRow("OpenSSL") << report << "OpenSSL"
                             << "libssl";
    QTest::newRow("libcurl") << report << "libcurl"
                             << "libcurl4";
    QTest::newRow("giflib") << report << "giflib"
                            << "libgif";
    QTest::newRow("libpng") << report << "libpng"
                            << "libpng16-";
    QTest::newRow("the images") << report << "the data package"
                                << "quorvel-data";
#ifdef QUORVEL_PACKAGE_HAS_DESKTOP_PROGRAM
    const QString gui = QStringLiteral("quorvel");
    QTest::newRow("Qt Widgets") << gui << "Qt Widgets"
                                << "libqt6widgets6";
    QTest::newRow("Qt platform plugins") << gui << "Qt platform plugins"
                                         << "qt6-qpa-plugins";
    QTest::newRow("the window's images") << gui << "the data package"
                                         << "quorvel-data";
#endif
}

void TestPackage::dependsOnTheLibraries() {
    QFETCH(QString, of);
    QFETCH(QString, library);
    QFETCH(QString, package);
    const QStringList names = packageNames(depends(of));
    const bool found = std::any_of(names.cbegin(), names.cend(),
                                   [&](const QString &name) { return name.startsWith(package); });
    QVERIFY2(found, qPrintable(QStringLiteral("no package of %1 (%2*) in Depends of %3: %4")
                                   .arg(library, package, of, depends(of))));
}

void TestPackage::dependsOnEveryLinkedLibrary_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("package");
    QTest::newRow("quorvel-report") << "bin/quorvel-report"
                                    << "quorvel-report";
#ifdef QUORVEL_PACKAGE_HAS_DESKTOP_PROGRAM
    QTest::newRow("quorvel") << "bin/quorvel"
                             << "quorvel";
#endif
}

// Each shared library a packaged program names must come from a package in Depends, so apt
// installs it on a machine that lacks it.
void TestPackage::dependsOnEveryLinkedLibrary() {
    QFETCH(QString, program);
    QFETCH(QString, package);
    const QStringList libraries = neededLibraries(installed(program));
    QVERIFY(!libraries.isEmpty());
    const QStringList depends = packageNames(this->depends(package));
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
                                               this->depends(package))));
    }
}

void TestPackage::programsDoNotLinkLibharu_data() {
    dependsOnEveryLinkedLibrary_data();
}

// libharu serves only the comparison backend of the benchmark and the pixel test; an installed
// program that named it would pull it onto every machine for nothing.
void TestPackage::programsDoNotLinkLibharu() {
    QFETCH(QString, program);
    QFETCH(QString, package);
    const QStringList libraries = neededLibraries(installed(program));
    QVERIFY2(!libraries.isEmpty(), qPrintable(program));
    for (const QString &library : libraries)
        QVERIFY2(!library.startsWith(QLatin1String("libhpdf")),
                 qPrintable(QStringLiteral("%1 links %2").arg(program, library)));
    QVERIFY2(!depends(package).contains(QLatin1String("libhpdf")), qPrintable(depends(package)));
}

// Debian's own checks of the package: no error and no warning. Informational tags may stay,
// except that the hardening ones are faults too: a program built without the stack protector,
// PIE, read-only relocations or immediate binding shows only an "I:" line. The one hardening
// tag allowed is the fortified libc calls' on an unoptimised build, where they cannot be had
// (the test build is such a build; the release build is fortified).
void TestPackage::lintianFindsNoFault() {
    const Outcome checked = run(tool("lintian"), QStringList{QStringLiteral("--display-info"),
                                                             QStringLiteral("--fail-on"),
                                                             QStringLiteral("error,warning")} +
                                                     m_debs.values());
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

// What `apt-get install ./quorvel*.deb` would do here, without doing it: every dependency
// must be installed or installable, the data package's exact version among them.
void TestPackage::installResolves() {
    const Outcome simulated =
        run(tool("apt-get"),
            QStringList{QStringLiteral("--simulate"), QStringLiteral("--no-install-recommends"),
                        QStringLiteral("install")} +
                m_debs.values());
    QVERIFY2(simulated.exitCode == 0, qPrintable(simulated.explained()));
    for (const QString &package : m_debs.keys())
        QVERIFY2(simulated.out.contains(QStringLiteral("Inst %1 ").arg(package)),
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

// systemd's own checks of the shipped units: verify finds nothing (with the unpacked program and
// manual page standing in for the installed ones), and the service's exposure is below 3 ("OK").
// Nothing enables the timer on installation: the package has no maintainer scripts.
void TestPackage::serviceUnitsAreSound() {
    const QString units = installed(QStringLiteral("lib/systemd/system"));
    QTemporaryDir folder;
    QString service = readText(units + QStringLiteral("/quorvel-report.service"));
    QVERIFY(service.contains(QStringLiteral("\nExecStart=/usr/bin/quorvel-report ")));
    service.replace(QStringLiteral("ExecStart=/usr/bin/quorvel-report"),
                    QStringLiteral("ExecStart=") + installed(QStringLiteral("bin/quorvel-report")));
    QVERIFY(writeFile(folder.filePath(QStringLiteral("quorvel-report.service")), service.toUtf8()));
    QVERIFY(QFile::copy(units + QStringLiteral("/quorvel-report.timer"),
                        folder.filePath(QStringLiteral("quorvel-report.timer"))));

    QProcess verify;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("MANPATH"), installed(QStringLiteral("share/man")));
    verify.setProcessEnvironment(environment);
    verify.setProcessChannelMode(QProcess::MergedChannels);
    verify.start(tool("systemd-analyze"),
                 {QStringLiteral("verify"),
                  folder.filePath(QStringLiteral("quorvel-report.service")),
                  folder.filePath(QStringLiteral("quorvel-report.timer"))});
    QVERIFY(verify.waitForFinished(120000));
    const QString verified = QString::fromUtf8(verify.readAll());
    QVERIFY2(verify.exitCode() == 0 && verified.trimmed().isEmpty(), qPrintable(verified));

    const Outcome security =
        run(tool("systemd-analyze"), {QStringLiteral("security"), QStringLiteral("--offline=true"),
                                      folder.filePath(QStringLiteral("quorvel-report.service"))});
    static const QRegularExpression overall(
        QStringLiteral("Overall exposure level for quorvel-report\\.service: (\\d+\\.\\d+)"));
    const QRegularExpressionMatch exposure = overall.match(security.out);
    QVERIFY2(exposure.hasMatch(), qPrintable(security.explained()));
    QVERIFY2(exposure.captured(1).toDouble() < 3.0, qPrintable(security.out));

    const Outcome control = run(
        tool("dpkg-deb"), {QStringLiteral("-I"), m_debs.value(QStringLiteral("quorvel-report"))});
    for (const char *script : {"postinst", "preinst", "prerm", "postrm"})
        QVERIFY2(!control.out.contains(QLatin1String(script)), qPrintable(control.out));
    QVERIFY2(control.out.contains(QStringLiteral("conffiles")), qPrintable(control.out));
}

// The service's command line run as systemd would run it: the options from the environment file
// (its $QUORVEL_REPORT_OPTIONS split at blanks), the mail password as a credential in
// $CREDENTIALS_DIRECTORY, the unit's umask and working directory, with the state folder in place
// of /var/lib/quorvel. The report of a saved-set folder is written there for the service's user
// only, and mailed.
void TestPackage::serviceRunsAsTheUnitWould() {
    const QString unit =
        readText(installed(QStringLiteral("lib/systemd/system/quorvel-report.service")));
    const QStringList execStart = unitValues(unit, QStringLiteral("ExecStart"));
    QCOMPARE(execStart,
             QStringList{QStringLiteral("/usr/bin/quorvel-report $QUORVEL_REPORT_OPTIONS")});
    QCOMPARE(unitValues(unit, QStringLiteral("EnvironmentFile")),
             QStringList{QStringLiteral("-/etc/default/quorvel-report")});
    QCOMPARE(unitValues(unit, QStringLiteral("StateDirectory")),
             QStringList{QStringLiteral("quorvel")});
    QCOMPARE(unitValues(unit, QStringLiteral("WorkingDirectory")),
             QStringList{QStringLiteral("/var/lib/quorvel")});
    const QStringList umask = unitValues(unit, QStringLiteral("UMask"));
    QCOMPARE(umask, QStringList{QStringLiteral("0077")});
    const QStringList credentials = unitValues(unit, QStringLiteral("LoadCredential"));
    QVERIFY2(credentials.contains(QStringLiteral("smtp-password")), qPrintable(unit));

    // The shipped defaults are read as they are and keep everything in the state folder.
    const QMap<QString, QString> defaults =
        environmentFile(readText(m_root + QStringLiteral("/etc/default/quorvel-report")));
    QString options = defaults.value(QStringLiteral("QUORVEL_REPORT_OPTIONS"));
    QVERIFY2(options.contains(QStringLiteral("--output /var/lib/quorvel/")), qPrintable(options));
    for (const QString &name : defaults.keys())
        QVERIFY2(!name.contains(QStringLiteral("PASSWORD")), qPrintable(name));

    QTemporaryDir work;
    const QString state = work.filePath(QStringLiteral("state"));
    const QString sets = work.filePath(QStringLiteral("sets"));
    QVERIFY(QDir().mkpath(state) && QDir().mkpath(sets) &&
            QDir().mkpath(work.filePath(QStringLiteral("tls"))) &&
            QDir().mkpath(work.filePath(QStringLiteral("mail"))));
    for (const char *name : {"users", "groups", "computers"})
        QVERIFY(
            QFile::copy(quorvel::test::fixturePath(
                            QStringLiteral("job/domain-%1.json").arg(QLatin1String(name))),
                        QDir(sets).filePath(QStringLiteral("%1.json").arg(QLatin1String(name)))));
    const quorvel::test::TestCertificates certificates =
        quorvel::test::TestCertificates::make(work.filePath(QStringLiteral("tls")));
    const QString password = QStringLiteral("cr3dential pw");
    quorvel::test::SmtpTestServer server(work.filePath(QStringLiteral("mail")),
                                         QStringLiteral("reporter"), password, &certificates);
    QVERIFY2(server.isRunning(), qPrintable(server.startError()));

    // What an administrator would write: the shipped options with the saved sets and --mail,
    // the mail settings, and the password in the credential store (systemd hands it on 0400).
    options.replace(QStringLiteral("/var/lib/quorvel"), state);
    options += QStringLiteral(" --data ") + sets + QStringLiteral(" --mail");
    const QString environmentPath = work.filePath(QStringLiteral("quorvel-report"));
    QVERIFY(writeFile(environmentPath,
                      QStringLiteral("QUORVEL_REPORT_OPTIONS=\"%1\"\n"
                                     "QUORVEL_SMTP_SERVER=127.0.0.1\n"
                                     "QUORVEL_SMTP_PORT=%2\n"
                                     "QUORVEL_SMTP_USER=reporter\n"
                                     "QUORVEL_SMTP_FROM=Quorvel <reports@example.com>\n"
                                     "QUORVEL_SMTP_TO=admins@example.com\n"
                                     "QUORVEL_SMTP_CA_FILE=%3\n")
                          .arg(options)
                          .arg(server.port())
                          .arg(certificates.caFile)
                          .toUtf8()));
    const QString credentialsFolder = work.filePath(QStringLiteral("credentials"));
    QVERIFY(writeFile(credentialsFolder + QStringLiteral("/smtp-password"), password.toUtf8()));
    QVERIFY(QFile::setPermissions(credentialsFolder + QStringLiteral("/smtp-password"),
                                  QFileDevice::ReadOwner));

    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    environment.insert(QStringLiteral("CREDENTIALS_DIRECTORY"), credentialsFolder);
    const QMap<QString, QString> variables = environmentFile(readText(environmentPath));
    for (auto it = variables.cbegin(); it != variables.cend(); ++it)
        environment.insert(it.key(), it.value());
    for (const char *sanitizer : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
        environment.insert(QLatin1String(sanitizer), qEnvironmentVariable(sanitizer));
    // An unquoted $NAME in ExecStart= becomes one argument per blank-separated word.
    QStringList command{QStringLiteral("-c"),
                        QStringLiteral("umask %1 && exec \"$@\"").arg(umask[0]),
                        QStringLiteral("sh"), installed(QStringLiteral("bin/quorvel-report"))};
    command << variables.value(QStringLiteral("QUORVEL_REPORT_OPTIONS"))
                   .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QProcess service;
    service.setProcessEnvironment(environment);
    service.setWorkingDirectory(state);
    service.start(QStringLiteral("/bin/sh"), command);
    QVERIFY(service.waitForFinished(300000));
    const QString out = QString::fromUtf8(service.readAllStandardOutput());
    const QString err = QString::fromUtf8(service.readAllStandardError());
    QVERIFY2(service.exitCode() == 0, qPrintable(err + out));
    QVERIFY2(out.isEmpty(), qPrintable(out)); // --quiet: the journal gets errors only

    const QFileInfo report(state + QStringLiteral("/reports/Quorvel.pdf"));
    QVERIFY(report.isFile());
    QCOMPARE(report.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser |
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner),
             QFileDevice::Permissions());
    QVERIFY(QFileInfo(state + QStringLiteral("/history")).isDir());
    const QList<QJsonObject> received = server.received();
    QCOMPARE(received.size(), 1);
}

QTEST_GUILESS_MAIN(TestPackage)
#include "tst_package.moc"
