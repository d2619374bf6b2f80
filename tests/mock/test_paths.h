// Where the tests find the source tree, the resource images and the fixtures (set by CTest).
#pragma once

#include <QString>

namespace quorvel::test {

[[nodiscard]] QString sourceDir();
[[nodiscard]] QString resourcesDir();
[[nodiscard]] QString fixturePath(const QString &name);

} // namespace quorvel::test
