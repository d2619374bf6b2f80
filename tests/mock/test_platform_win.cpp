// The tests' platform on Windows: process handles, copied programs and the local AppData folder.
#include "mock/test_platform.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <optional>
#include <tuple>
#include <vector>

#include <windows.h>

#include <aclapi.h>

namespace quorvel::test {

// Gives tests Windows versions of process, file-copy, environment and file-access helpers, most of
// them thin wrappers over Qt or Win32 calls. The densest path is writeFileWithAccess: it takes the
// user's SID from processUser, turns the "others" bits of a Unix-style mode into an access list,
// creates the file with it, then has othersHave read the list back from disk. sameFile compares
// what fileIdentity finds for two paths. The helpers share no variables, but setEnvironment
// changes the whole process's environment.
bool processIsRunning(qint64 pid) {
    if (pid <= 0)
        return false;
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE,
                                 static_cast<DWORD>(pid));
    if (process == nullptr)
        return false;
    // An exited process can still be opened while someone holds a handle to it, so opening proves
    // nothing. The handle is signalled at exit, and a zero timeout polls without blocking.
    const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return running;
}

// QFile::copy never overwrites, so an existing file at the target gives false.
bool placeProgram(const QString &program, const QString &path) {
    return QFile::copy(program, path);
}

bool placeFolder(const QString &folder, const QString &path) {
    const QDir from(folder);
    if (!from.exists() || !QDir().mkpath(path))
        return false;
    // Only files are listed, so empty subfolders are not recreated.
    QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        const QString copy = QDir(path).filePath(from.relativeFilePath(file));
        // QFile::copy does not create folders, so the parent comes first. A failure stops here and
        // leaves the earlier copies in place.
        if (!QDir().mkpath(QFileInfo(copy).path()) || !QFile::copy(file, copy))
            return false;
    }
    return true;
}

void startWithoutTerminal(QProcess &process) {
    // The modifier runs when the process is started, so this must be called before start().
    process.setCreateProcessArgumentsModifier(
        [](QProcess::CreateProcessArguments *arguments) { arguments->flags |= CREATE_NO_WINDOW; });
}

void setEnvironment(const char *name, const QString &value) {
    // An empty value removes the variable instead of setting it to empty.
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

// Whether the file's access list lets Everyone have `rights` (none: no entry for Everyone).
bool othersHave(const QString &path, DWORD rights) {
    PACL list = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // The list points into the descriptor's memory, so only the descriptor is freed, and only
    // after the loop.
    if (GetNamedSecurityInfoW(QDir::toNativeSeparators(path).toStdWString().c_str(), SE_FILE_OBJECT,
                              DACL_SECURITY_INFORMATION, nullptr, nullptr, &list, nullptr,
                              &descriptor) != ERROR_SUCCESS)
        return false;
    DWORD granted = 0;
    for (DWORD i = 0; list != nullptr && i < list->AceCount; ++i) {
        void *entry = nullptr;
        if (GetAce(list, i, &entry) &&
            static_cast<ACE_HEADER *>(entry)->AceType == ACCESS_ALLOWED_ACE_TYPE) {
            auto *allowed = static_cast<ACCESS_ALLOWED_ACE *>(entry);
            if (IsWellKnownSid(&allowed->SidStart, WinWorldSid))
                granted |= allowed->Mask;
        }
    }
    LocalFree(descriptor);
    // Read and write rights share bits such as SYNCHRONIZE, so only the two data bits are
    // compared. The match is exact: asking for read fails if Everyone can also write, and asking
    // for 0 requires that Everyone has neither.
    const DWORD data = FILE_READ_DATA | FILE_WRITE_DATA;
    return (granted & data) == (rights & data);
}

// The user of this process, as the bytes of its TOKEN_USER.
std::vector<unsigned char> processUser() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return {};
    DWORD size = 0;
    // This first call has no buffer and serves only to learn the size needed.
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> user(size);
    if (size == 0 || !GetTokenInformation(token, TokenUser, user.data(), size, &size))
        user.clear();
    CloseHandle(token);
    return user;
}

} // namespace

bool writeFileWithAccess(const QString &path, const QByteArray &bytes, int mode) {
    std::vector<unsigned char> user = processUser();
    if (user.empty()) {
        // qFail records the failure but does not leave the function, hence the return.
        QTest::qFail("the process's user is not known", __FILE__, __LINE__);
        return false;
    }
    std::vector<EXPLICIT_ACCESS_W> entries;
    const auto allow = [&entries](DWORD rights, TRUSTEE_FORM form, void *who) {
        EXPLICIT_ACCESS_W &entry = entries.emplace_back();
        entry.grfAccessPermissions = rights;
        entry.grfAccessMode = SET_ACCESS;
        entry.Trustee.TrusteeForm = form;
        entry.Trustee.ptstrName = static_cast<LPWSTR>(who);
    };
    // The SID lies inside the user buffer, which must stay alive and unchanged until the list is
    // built.
    allow(FILE_ALL_ACCESS, TRUSTEE_IS_SID, reinterpret_cast<TOKEN_USER *>(user.data())->User.Sid);
    wchar_t everyone[] = L"EVERYONE";
    // Owner and group bits are ignored: 0644 gives Everyone read, 0666 read and write, and 0600
    // gives 0, so no entry is added.
    const DWORD others = (mode & 04 ? FILE_GENERIC_READ : 0) | (mode & 02 ? FILE_GENERIC_WRITE : 0);
    if (others != 0)
        allow(others, TRUSTEE_IS_NAME, everyone);
    PACL list = nullptr;
    if (SetEntriesInAclW(static_cast<ULONG>(entries.size()), entries.data(), nullptr, &list) !=
        ERROR_SUCCESS) {
        QTest::qFail("no access list can be made", __FILE__, __LINE__);
        return false;
    }
    SECURITY_DESCRIPTOR descriptor{};
    InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
    // The descriptor keeps a pointer to the list, not a copy, so the list may be freed only after
    // CreateFileW.
    SetSecurityDescriptorDacl(&descriptor, TRUE, list, FALSE);
    // Protection keeps the parent folder's inheritable entries out of the file's list.
    SetSecurityDescriptorControl(&descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
    SECURITY_ATTRIBUTES attributes{sizeof(attributes), &descriptor, FALSE};
    // CREATE_NEW fails on an existing file, whose old access list would otherwise stay in force.
    const HANDLE file =
        CreateFileW(QDir::toNativeSeparators(path).toStdWString().c_str(), GENERIC_WRITE, 0,
                    &attributes, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    LocalFree(list);
    DWORD written = 0;
    const bool wrote =
        file != INVALID_HANDLE_VALUE &&
        WriteFile(file, bytes.constData(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
        written == static_cast<DWORD>(bytes.size());
    const QString reason = qt_error_string(static_cast<int>(GetLastError()));
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    if (!wrote) {
        QTest::qFail(qPrintable(path + QStringLiteral(" cannot be written: ") + reason), __FILE__,
                     __LINE__);
        return false;
    }
    return othersHave(path, others);
}

// Expects mode to have at least one of the two bits; without the read bit the wording is "change".
QString othersAccessText(int mode) {
    const bool reads = mode & 04;
    const bool changes = mode & 02;
    return QStringLiteral("its access list lets Everyone %1 it")
        .arg(reads && changes ? QStringLiteral("read and change")
             : reads          ? QStringLiteral("read")
                              : QStringLiteral("change"));
}

namespace {

// The volume and file index of the file at `path`, or nothing when it cannot be opened.
std::optional<std::tuple<DWORD, DWORD, DWORD>> fileIdentity(const QString &path) {
    // Asking only for attributes and sharing everything lets this open files already in use.
    // Backup semantics are needed to open a folder.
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
    // Two paths that cannot be opened are not the same file, hence the check on first. Hard links
    // to one file do compare equal.
    return first && first == fileIdentity(b);
}

QString missingFolderReason() {
    // The text comes from the system and can follow its language, so tests should compare with
    // this and not a fixed English string.
    return qt_error_string(ERROR_PATH_NOT_FOUND);
}

} // namespace quorvel::test
