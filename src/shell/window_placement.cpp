// Centring of the fixed-size windows on the screen's full size.
#include "shell/window_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace quorvel {

QPoint centredTopLeft(QSize screen, QSize window) {
    // (SW - W) / 2 is the same fraction as SW/2 - W/2; integer division truncates toward zero.
    return {(screen.width() - window.width()) / 2, (screen.height() - window.height()) / 2};
}

void placeCentred(QWidget &window, QSize size) {
    window.setFixedSize(size);
    const QScreen *screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (screen)
        window.move(centredTopLeft(screen->size(), size));
}

} // namespace quorvel
