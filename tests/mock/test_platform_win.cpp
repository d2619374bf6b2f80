// The tests' platform on Windows: process handles, copied programs and the local AppData folder.
#include "mock/test_platform.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <optional>
#include <tuple>

#include <windows.h>

namespace quorvel::test {

bool processIsRunning(qint64 pid) {
    if (pid <= 0)
        return false;
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE,
                                 static_cast<DWORD>(pid));
    if (process == nullptr)
        return false;
    const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return running;
}

bool placeProgram(const QString &program, const QString &path) {
    return QFile::copy(program, path);
}

bool placeFolder(const QString &folder, const QString &path) {
    const QDir from(folder);
    if (!from.exists() || !QDir().mkpath(path))
        return false;
    QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        const QString copy = QDir(path).filePath(from.relativeFilePath(file));
        if (!QDir().mkpath(QFileInfo(copy).path()) || !QFile::copy(file, copy))
            return false;
    }
    return true;
}

void startWithoutTerminal(QProcess &process) {
    process.setCreateProcessArgumentsModifier(
        [](QProcess::CreateProcessArguments *arguments) { arguments->flags |= CREATE_NO_WINDOW; });
}

void setEnvironment(const char *name, const QString &value) {
    _wputenv_s(QString::fromLatin1(name).toStdWString().c_str(), value.toStdWString().c_str());
}

QString searchPathOnly(const QString &folder) {
    return QDir::toNativeSeparators(folder) + QDir::listSeparator() + qEnvironmentVariable("PATH");
}

QString textOfStream(const QByteArray &bytes) {
    return QString::fromUtf8(bytes).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

const char *userConfigVariable() {
    return "LOCALAPPDATA";
}

int fileMode(const QString &) {
    return -1;
}

bool setFileMode(const QString &, int) {
    return true;
}

namespace {

// The volume and file index of the file at `path`, or nothing when it cannot be opened.
std::optional<std::tuple<DWORD, DWORD, DWORD>> fileIdentity(const QString &path) {
    const HANDLE file =
        CreateFileW(QDir::toNativeSeparators(path).toStdWString().c_str(), FILE_READ_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::nullopt;
    BY_HANDLE_FILE_INFORMATION information{};
    const bool known = GetFileInformationByHandle(file, &information) != 0;
    CloseHandle(file);
    if (!known)
        return std::nullopt;
    return std::make_tuple(information.dwVolumeSerialNumber, information.nFileIndexHigh,
                           information.nFileIndexLow);
}

} // namespace

bool sameFile(const QString &a, const QString &b) {
    const auto first = fileIdentity(a);
    return first && first == fileIdentity(b);
}

QString missingFolderReason() {
    return qt_error_string(ERROR_PATH_NOT_FOUND);
}

} // namespace quorvel::test
