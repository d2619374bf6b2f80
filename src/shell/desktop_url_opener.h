// The real URL opener: the desktop's default browser through QDesktopServices.
#pragma once

#include "shell/url_opener.h"

namespace quorvel {

class DesktopUrlOpener : public UrlOpener {
public:
    void openUrl(const QUrl &url) override;
};

} // namespace quorvel
