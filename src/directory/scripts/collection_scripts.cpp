// The collection scripts as embedded from their .ps1 files when the program was built.
#include "directory/scripts/collection_scripts.h"

#include "directory/collection_script_texts.h"

namespace quorvel {

const QString &GetUsers() {
    static const QString text = QString::fromUtf8(GetUsersBytes, sizeof GetUsersBytes);
    return text;
}

const QString &GetGroups() {
    static const QString text = QString::fromUtf8(GetGroupsBytes, sizeof GetGroupsBytes);
    return text;
}

const QString &GetComputers() {
    static const QString text = QString::fromUtf8(GetComputersBytes, sizeof GetComputersBytes);
    return text;
}

const QString &GetSecurity() {
    static const QString text = QString::fromUtf8(GetSecurityBytes, sizeof GetSecurityBytes);
    return text;
}

} // namespace quorvel
