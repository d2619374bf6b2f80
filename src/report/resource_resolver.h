// The seam through which the report finds the images it draws of its own (the check boxes, the
// logon-hours icons): the job answers from its resource folder, tests from wherever they like.
#pragma once

#include <QString>

namespace quorvel {

class ResourceResolver {
public:
    virtual ~ResourceResolver() = default;
    // The file of a relative resource path written with backslashes ("Images\check.png"). The
    // file need not exist: drawing it then fails with the path in the message.
    [[nodiscard]] virtual QString path(const QString &relativePath) const = 0;
};

} // namespace quorvel
