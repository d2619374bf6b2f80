// Opens web addresses with the desktop's default browser.
#include "shell/desktop_url_opener.h"

#include <QDesktopServices>

namespace quorvel {

void DesktopUrlOpener::openUrl(const QUrl &url) {
    // Whether a browser came up is not ours to judge: the About window stays as it is.
    static_cast<void>(QDesktopServices::openUrl(url));
}

} // namespace quorvel
