// The About window and its two labels.
#include "shell/show_about_window.h"

#include "shell/hyperlink_label.h"
#include "shell/window_placement.h"

#include "build_config.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>

namespace quorvel {

Show_About_Window::Show_About_Window(QWidget *parent, UrlOpener &opener)
    // A title bar with only the close button: the window has a fixed size.
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("Show_About_Window"));
    setWindowTitle(QStringLiteral("About Quorvel Tool"));
    placeCentred(*this, Size);
    create_about_widgets(opener);
}

void Show_About_Window::create_about_widgets(UrlOpener &opener) {
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(5, 5, 5, 5);
    grid->setVerticalSpacing(4);
    grid->setColumnStretch(0, 1);
    grid->setRowStretch(0, 0);
    grid->setRowStretch(1, 0);
    grid->setRowStretch(2, 1);

    lbk_About1 = new QLabel(QStringLiteral("Velmont's Active Directory Reports"), this);
    lbk_About1->setObjectName(QStringLiteral("lbk_About1"));
    lbk_About1->setAlignment(Qt::AlignCenter);
    grid->addWidget(lbk_About1, 0, 0);

    lbk_Version =
        new QLabel(QStringLiteral("Version %1").arg(QLatin1String(QUORVEL_VERSION)), this);
    lbk_Version->setObjectName(QStringLiteral("lbk_Version"));
    lbk_Version->setAlignment(Qt::AlignCenter);
    grid->addWidget(lbk_Version, 1, 0);

    const QString makerUrl = QStringLiteral(QUORVEL_MAKER_URL);
    lbk_About2 = new HyperlinkLabel(this, makerUrl, makerUrl, opener);
    lbk_About2->setObjectName(QStringLiteral("lbk_About2"));
    lbk_About2->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // Only as tall as its text, at the top of the row that takes the rest of the height.
    grid->addWidget(lbk_About2, 2, 0, Qt::AlignTop);
}

void Show_About_Window::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace quorvel
