// The About window: the product line, the version and the maker's web address as a link.
#pragma once

#include <QWidget>

class QLabel;

namespace quorvel {

class HyperlinkLabel;
class UrlOpener;

class Show_About_Window : public QWidget {
    Q_OBJECT

public:
    // A top-level window owned by `parent`, 400 x 80, centred, not resizable. It is not shown
    // yet, so that the caller can set the modal grab first.
    Show_About_Window(QWidget *parent, UrlOpener &opener);

    static inline const QSize Size{400, 80};

    QLabel *lbk_About1 = nullptr;
    QLabel *lbk_Version = nullptr;
    HyperlinkLabel *lbk_About2 = nullptr;

protected:
    // Escape closes the window, as its close button does.
    void keyPressEvent(QKeyEvent *event) override;

private:
    void create_about_widgets(UrlOpener &opener);
};

} // namespace quorvel
