// Who holds the directory replication rights, read from a binary (self-relative) security
// descriptor as the domain head's nTSecurityDescriptor carries it.
#pragma once

#include <QByteArrayView>
#include <QString>

#include <vector>

namespace quorvel {

struct RightHolder {
    QString sid;   // "S-1-5-..."
    QString right; // "DS-Replication-Get-Changes", "-All" or "-In-Filtered-Set"

    friend bool operator==(const RightHolder &, const RightHolder &) = default;
};

// Each trustee granted one of the three replication rights on the object itself by an allow
// entry of the DACL: the extended right by its GUID, every extended right (control access
// without an object type) or full control. Deny entries are not subtracted: a holder denied
// again is still named, for a person to look at. Nothing for a descriptor without a DACL;
// throws Error for one whose offsets or sizes run past its end.
[[nodiscard]] std::vector<RightHolder> replicationRightHolders(QByteArrayView descriptor);

} // namespace quorvel
