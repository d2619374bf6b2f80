// The desktop program started where there is no display, as on a server or over ssh: what
// needs none is still answered, rather than aborting in the window toolkit.
#include "build_config.h"
#include "mock/test_platform.h"

#include <QProcess>
#include <QTest>

using namespace Qt::StringLiterals;

class TestQuorvelProgram : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void answeredWithoutADisplay_data();
    void answeredWithoutADisplay();
};

void TestQuorvelProgram::answeredWithoutADisplay_data() {
    QTest::addColumn<QString>("argument");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("output"); // the start of standard output, else of standard error
    QTest::newRow("help") << u"--help"_s << 0 << u"Usage: "_s;
    QTest::newRow("version") << u"--version"_s << 0 << u"quorvel " QUORVEL_VERSION "\n"_s;
    QTest::newRow("unknown option") << u"--bogus"_s << 2 << u"quorvel: Unknown option 'bogus'."_s;
}

void TestQuorvelProgram::answeredWithoutADisplay() {
    QFETCH(QString, argument);
    QFETCH(int, exitCode);
    QFETCH(QString, output);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QLatin1String(name));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(QUORVEL_PROGRAM), {argument});
    QVERIFY(program.waitForFinished(60000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    // As text with line feeds: Windows' C library ends each line with CR LF.
    const QString shown = quorvel::test::textOfStream(
        exitCode == 0 ? program.readAllStandardOutput() : program.readAllStandardError());
    QCOMPARE(program.exitCode(), exitCode);
    QVERIFY2(shown.startsWith(output), qPrintable(shown));
}

QTEST_GUILESS_MAIN(TestQuorvelProgram)
#include "tst_quorvel_program.moc"
