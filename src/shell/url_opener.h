// The seam for opening a web address in the user's default browser.
#pragma once

#include <QUrl>

namespace quorvel {

class UrlOpener {
public:
    virtual ~UrlOpener() = default;

    // Hands `url` to the platform and returns at once; a failure passes silently.
    virtual void openUrl(const QUrl &url) = 0;
};

} // namespace quorvel
