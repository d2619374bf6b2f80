// quorvel: the desktop window. Settings are read from, and saved to, the current working
// directory, or the folder the command line names (see start_options.h).
#include "common/error.h"
#include "shell/application_identity.h"
#include "shell/main_window.h"
#include "shell/start_options.h"

#include <QApplication>
#include <QTextStream>

#include <cstdio>
#include <optional>

namespace {

// --help, --version and a mistake on the command line are answered without a display: a core
// application reads the arguments before the window's application would need one.
std::optional<int> answerWithoutDisplay(int &argc, char *argv[], quorvel::StartOptions &options) {
    const QCoreApplication probe(argc, argv);
    quorvel::setApplicationNames();
    try {
        options = quorvel::startOptionsFromArguments(QCoreApplication::arguments());
    } catch (const quorvel::Error &error) {
        QTextStream(stderr) << "quorvel: " << error.message() << Qt::endl;
        return 2;
    }
    if (!options.helpText.isEmpty()) {
        QTextStream(stdout) << options.helpText;
        return 0;
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char *argv[]) {
    quorvel::StartOptions options;
    if (const std::optional<int> status = answerWithoutDisplay(argc, argv, options))
        return *status;

    QApplication app(argc, argv);
    quorvel::setApplicationNames();
    quorvel::setDesktopIdentity(app);
    quorvel::prepareSettingsFolder(options.settingsFolder);

    quorvel::MainWindow window(quorvel::MainWindow::Seams{}, options.settingsFolder);
    window.show();
    return QApplication::exec();
}
