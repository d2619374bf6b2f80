// A URL opener for tests: records the addresses instead of starting a browser.
#pragma once

#include "shell/url_opener.h"

#include <QList>

namespace quorvel::test {

class RecordingUrlOpener : public UrlOpener {
public:
    QList<QUrl> opened;

    void openUrl(const QUrl &url) override { opened.append(url); }
};

} // namespace quorvel::test
