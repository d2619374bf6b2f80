// A secret file's access list on Windows: an entry that lets anyone but the file's owner, SYSTEM
// and the Administrators read or change the file is refused, since the secret may already have
// been seen by others. Entries that only folders below would inherit do not count.
#include "common/secret_file_access.h"

#include <QDir>

#include <memory>
#include <string>

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

namespace quorvel::secret_file_access {

namespace {

// GENERIC_ALL stands in both masks, so an entry holding only that bit counts as reading and as
// changing.
constexpr ACCESS_MASK ReadRights = FILE_READ_DATA | GENERIC_READ | GENERIC_ALL | MAXIMUM_ALLOWED;
// Rights over the file itself count as change too: WRITE_DAC or WRITE_OWNER lets an account give
// itself the rest, and DELETE lets it remove the file.
constexpr ACCESS_MASK ChangeRights = FILE_WRITE_DATA | FILE_APPEND_DATA | GENERIC_WRITE |
                                     GENERIC_ALL | WRITE_DAC | WRITE_OWNER | DELETE;

struct LocalFreeing {
    void operator()(void *memory) const { LocalFree(memory); }
};

bool isWellKnown(PSID sid, WELL_KNOWN_SID_TYPE type) {
    return IsWellKnownSid(sid, type) != 0;
}

// The account's name as Windows shows it ("Everyone", "BUILTIN\Users"), else its SID.
QString accountName(PSID sid) {
    // A name or domain that does not fit in 256 characters makes the lookup fail, and the SID is
    // shown instead.
    wchar_t name[256];
    wchar_t domain[256];
    DWORD nameSize = 256;
    DWORD domainSize = 256;
    SID_NAME_USE use{};
    if (LookupAccountSidW(nullptr, sid, name, &nameSize, domain, &domainSize, &use)) {
        // After a successful lookup the sizes hold the lengths without the closing null, so they
        // serve as string lengths.
        const QString account = QString::fromWCharArray(name, static_cast<qsizetype>(nameSize));
        return domainSize == 0
                   ? account
                   : QString::fromWCharArray(domain, static_cast<qsizetype>(domainSize)) + u'\\' +
                         account;
    }
    LPWSTR text = nullptr;
    if (!ConvertSidToStringSidW(sid, &text))
        return QStringLiteral("another account");
    // Windows allocates the SID's text with LocalAlloc; the returned QString copies it before this
    // frees it.
    const std::unique_ptr<wchar_t, LocalFreeing> owned(text);
    return QString::fromWCharArray(text);
}

} // namespace

std::optional<QString> openToOthers(const QString &path) {
    PSID owner = nullptr;
    PACL list = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const std::wstring native = QDir::toNativeSeparators(path).toStdWString();
    if (GetNamedSecurityInfoW(native.c_str(), SE_FILE_OBJECT,
                              OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                              nullptr, &list, nullptr, &descriptor) != ERROR_SUCCESS)
        return std::nullopt;
    // `owner` and `list` point into this one block, so it has to live until the loop is over and
    // accountName has read its SID.
    const std::unique_ptr<void, LocalFreeing> owned(descriptor);
    // A null list grants everyone full access, while a list with no entries grants nobody any and
    // passes through the loop to nullopt.
    if (list == nullptr)
        return QStringLiteral("it has no access list, so everyone may read and change it");
    for (DWORD i = 0; i < list->AceCount; ++i) {
        void *entry = nullptr;
        if (!GetAce(list, i, &entry))
            continue;
        const auto *header = static_cast<const ACE_HEADER *>(entry);
        // The type is checked before the cast below, since other kinds of entry may be laid out
        // differently.
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE || (header->AceFlags & INHERIT_ONLY_ACE))
            continue;
        auto *allowed = static_cast<ACCESS_ALLOWED_ACE *>(entry);
        // The SID is stored inside the entry, beginning at SidStart, so that member's address is
        // the SID.
        PSID sid = &allowed->SidStart;
        if ((owner != nullptr && EqualSid(sid, owner)) || isWellKnown(sid, WinLocalSystemSid) ||
            isWellKnown(sid, WinBuiltinAdministratorsSid))
            continue;
        const bool reads = (allowed->Mask & ReadRights) != 0;
        const bool changes = (allowed->Mask & ChangeRights) != 0;
        if (!reads && !changes)
            continue;
        // The first such entry ends the search. Both texts go into one arg call, so a "%2" within
        // an account name stays as it is.
        return QStringLiteral("its access list lets %1 %2 it")
            .arg(accountName(sid), reads && changes ? QStringLiteral("read and change")
                                   : reads          ? QStringLiteral("read")
                                                    : QStringLiteral("change"));
    }
    return std::nullopt;
}

QString ownerOnlyExample(const QString &path) {
    // The command drops inherited entries and replaces the user's own grants. arg fills only %1;
    // %USERNAME% is left for the command prompt to expand.
    return QStringLiteral("icacls \"%1\" /inheritance:r /grant:r \"%USERNAME%:F\"")
        .arg(QDir::toNativeSeparators(path));
}

} // namespace quorvel::secret_file_access
