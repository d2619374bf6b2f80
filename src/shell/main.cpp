// quorvel: the desktop window. Settings are read from, and saved to, the current working
// directory, or the folder the command line names (see start_options.h).
#include "common/error.h"
#include "shell/main_window.h"
#include "shell/start_options.h"

#include <QApplication>
#include <QTextStream>

#include <cstdio>

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvel"));

    quorvel::StartOptions options;
    try {
        options = quorvel::startOptionsFromArguments(QApplication::arguments());
    } catch (const quorvel::Error &error) {
        QTextStream(stderr) << "quorvel: " << error.message() << Qt::endl;
        return 2;
    }
    if (!options.helpText.isEmpty()) {
        QTextStream(stdout) << options.helpText;
        return 0;
    }
    quorvel::prepareSettingsFolder(options.settingsFolder);

    quorvel::MainWindow window(quorvel::MainWindow::Seams{}, options.settingsFolder);
    window.show();
    return QApplication::exec();
}
