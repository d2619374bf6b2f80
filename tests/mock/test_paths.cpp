// Where the tests find the source tree, the resource images and the fixtures (set by CTest).
#include "mock/test_paths.h"

#include <QDir>

namespace quorvel::test {

namespace {
QString fromEnvironment(const char *name) {
    const QString value = qEnvironmentVariable(name);
    if (value.isEmpty())
        qFatal("%s is not set; run the tests through ctest", name);
    return value;
}
} // namespace

QString sourceDir() {
    return fromEnvironment("QUORVEL_SOURCE_DIR");
}
QString resourcesDir() {
    return fromEnvironment("QUORVEL_RESOURCES_DIR");
}
QString fixturePath(const QString &name) {
    return QDir(fromEnvironment("QUORVEL_FIXTURES_DIR")).filePath(name);
}

} // namespace quorvel::test
