// quorvel: the desktop window. Settings are read from, and saved to, the current working
// directory.
#include "shell/main_window.h"

#include <QApplication>

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvel"));

    quorvel::MainWindow window;
    window.show();
    return QApplication::exec();
}
