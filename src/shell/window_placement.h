// Where a fixed-size window goes: centred on the screen, the same rule for every window.
#pragma once

#include <QPoint>
#include <QSize>

class QWidget;

namespace quorvel {

// x = SW/2 - W/2 and y = SH/2 - H/2, taken as fractions and truncated toward zero.
[[nodiscard]] QPoint centredTopLeft(QSize screen, QSize window);

// Gives `window` the fixed size `size` (it cannot be resized) and moves it to the centre of the
// screen it is on, or of the primary screen.
void placeCentred(QWidget &window, QSize size);

} // namespace quorvel
