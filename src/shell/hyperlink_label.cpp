// The About window's link to the maker's web address.
#include "shell/hyperlink_label.h"

#include "shell/url_opener.h"

#include <QMouseEvent>
#include <QPalette>
#include <QUrl>

namespace quorvel {

HyperlinkLabel::HyperlinkLabel(QWidget *parent, const QString &text, QString url, UrlOpener &opener)
    : QLabel(text, parent)
    , m_url(std::move(url))
    , m_opener(opener) {
    // Plain text, so the label never turns the address into rich text or a link of its own.
    setTextFormat(Qt::PlainText);
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, QColor(0, 0, 255));
    setPalette(colours);
    setCursor(Qt::PointingHandCursor);
}

void HyperlinkLabel::on_click() {
    m_opener.openUrl(QUrl(m_url));
}

void HyperlinkLabel::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton) {
        on_click();
        event->accept();
        return;
    }
    QLabel::mousePressEvent(event);
}

} // namespace quorvel
