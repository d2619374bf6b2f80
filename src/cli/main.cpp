// quorvel-report: the report job without a window, for scripts, scheduled tasks and `make report`.
// The options are in report_options.cpp, the run in report_command.cpp.
#include "build_config.h"
#include "cli/report_command.h"
#include "cli/standard_streams.h"

#include <QCoreApplication>
#include <QStringList>

int main(int argc, char *argv[]) {
    // Taken before QCoreApplication may take some of them for itself.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quorvel-report"));
    QCoreApplication::setApplicationVersion(QLatin1String(QUORVEL_VERSION));
    return quorvel::finishStandardStreams(quorvel::runReportCommand(arguments));
}
