// A label that opens its web address when the left mouse button is pressed over it.
#pragma once

#include <QLabel>
#include <QString>

namespace quorvel {

class UrlOpener;

class HyperlinkLabel : public QLabel {
    Q_OBJECT

public:
    // Blue (0, 0, 255) text with the pointing-hand cursor; no underline, no hover effect.
    HyperlinkLabel(QWidget *parent, const QString &text, QString url, UrlOpener &opener);

    [[nodiscard]] const QString &url() const { return m_url; }

    // Opens `url` through the opener.
    void on_click();

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    QString m_url;
    UrlOpener &m_opener;
};

} // namespace quorvel
