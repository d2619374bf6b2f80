// The About window and its two labels.
#include "shell/show_about_window.h"

#include "shell/hyperlink_label.h"
#include "shell/window_placement.h"

#include "build_config.h"

#include <QGridLayout>
#include <QLabel>

namespace quorvel {

Show_About_Window::Show_About_Window(QWidget *parent, UrlOpener &opener)
    : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("Show_About_Window"));
    setWindowTitle(QStringLiteral("About Quorvel Tool"));
    placeCentred(*this, Size);
    create_about_widgets(opener);
}

void Show_About_Window::create_about_widgets(UrlOpener &opener) {
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(5, 5, 5, 5);
    grid->setVerticalSpacing(10);
    grid->setColumnStretch(0, 1);
    grid->setRowStretch(0, 0);
    grid->setRowStretch(1, 1);

    lbk_About1 = new QLabel(QStringLiteral("Velmont's Active Directory Reports"), this);
    lbk_About1->setObjectName(QStringLiteral("lbk_About1"));
    lbk_About1->setAlignment(Qt::AlignCenter);
    grid->addWidget(lbk_About1, 0, 0);

    const QString makerUrl = QStringLiteral(QUORVEL_MAKER_URL);
    lbk_About2 = new HyperlinkLabel(this, makerUrl, makerUrl, opener);
    lbk_About2->setObjectName(QStringLiteral("lbk_About2"));
    lbk_About2->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // Only as tall as its text, at the top of the row that takes the rest of the height.
    grid->addWidget(lbk_About2, 1, 0, Qt::AlignTop);
}

} // namespace quorvel
