// Walking the DACL of a self-relative security descriptor (the layout of MS-DTYP 2.4.6) for
// the allow entries that grant the replication rights.
#include "directory/ldap/security_descriptor.h"

#include "common/error.h"
#include "directory/ldap/ldap_records.h"

#include <QByteArray>

#include <array>
#include <cstdint>
#include <optional>

namespace quorvel {

namespace {

constexpr std::uint8_t kAccessAllowed = 0x00;
constexpr std::uint8_t kAccessAllowedObject = 0x05;
constexpr std::uint8_t kInheritOnly = 0x08;
constexpr std::uint32_t kControlAccess = 0x100;
constexpr std::uint32_t kGenericAll = 0x10000000;
constexpr std::uint32_t kObjectTypePresent = 0x1;
constexpr std::uint32_t kInheritedObjectTypePresent = 0x2;

struct ExtendedRight {
    const char *name;
    // The GUID as it is stored: the first three fields little-endian.
    std::array<std::uint8_t, 16> guid;
};

// 1131f6aa-9c07-11d1-f79f-00c04fc2dcd2, 1131f6ad-…, 89e95b76-444d-4c62-991a-0facbeda640c.
constexpr std::array kRights{
    ExtendedRight{"DS-Replication-Get-Changes",
                  {0xaa, 0xf6, 0x31, 0x11, 0x07, 0x9c, 0xd1, 0x11, 0xf7, 0x9f, 0x00, 0xc0, 0x4f,
                   0xc2, 0xdc, 0xd2}},
    ExtendedRight{"DS-Replication-Get-Changes-All",
                  {0xad, 0xf6, 0x31, 0x11, 0x07, 0x9c, 0xd1, 0x11, 0xf7, 0x9f, 0x00, 0xc0, 0x4f,
                   0xc2, 0xdc, 0xd2}},
    ExtendedRight{"DS-Replication-Get-Changes-In-Filtered-Set",
                  {0x76, 0x5b, 0xe9, 0x89, 0x4d, 0x44, 0x62, 0x4c, 0x99, 0x1a, 0x0f, 0xac, 0xbe,
                   0xda, 0x64, 0x0c}},
};

class Reader {
public:
    explicit Reader(QByteArrayView bytes)
        : m_bytes(bytes) {}

    void need(qsizetype offset, qsizetype size) const {
        if (offset < 0 || size < 0 || offset > m_bytes.size() - size)
            throw Error(QStringLiteral("the security descriptor is damaged: it ends before the "
                                       "data it announces"));
    }
    [[nodiscard]] std::uint32_t u8(qsizetype offset) const {
        need(offset, 1);
        return static_cast<std::uint8_t>(m_bytes[offset]);
    }
    [[nodiscard]] std::uint32_t u16(qsizetype offset) const {
        return u8(offset) | u8(offset + 1) << 8;
    }
    [[nodiscard]] std::uint32_t u32(qsizetype offset) const {
        return u16(offset) | u16(offset + 2) << 16;
    }
    [[nodiscard]] QByteArrayView slice(qsizetype offset, qsizetype size) const {
        need(offset, size);
        return m_bytes.sliced(offset, size);
    }
    // The SID at `offset`, within `end`.
    [[nodiscard]] QString sid(qsizetype offset, qsizetype end) const {
        const qsizetype size = 8 + 4 * static_cast<qsizetype>(u8(offset + 1));
        if (offset + size > end)
            throw Error(QStringLiteral("the security descriptor is damaged: a SID runs past "
                                       "its entry"));
        return sidText(slice(offset, size).toByteArray());
    }

private:
    QByteArrayView m_bytes;
};

} // namespace

std::vector<RightHolder> replicationRightHolders(QByteArrayView descriptor) {
    const Reader read(descriptor);
    const qsizetype daclOffset = read.u32(16);
    std::vector<RightHolder> holders;
    if (daclOffset == 0)
        return holders;
    const qsizetype aclSize = read.u16(daclOffset + 2);
    const qsizetype count = read.u16(daclOffset + 4);
    read.need(daclOffset, aclSize);
    const qsizetype aclEnd = daclOffset + aclSize;
    qsizetype ace = daclOffset + 8;
    for (qsizetype i = 0; i < count; ++i) {
        const std::uint32_t type = read.u8(ace);
        const std::uint32_t flags = read.u8(ace + 1);
        const qsizetype size = read.u16(ace + 2);
        if (size < 8 || ace + size > aclEnd)
            throw Error(QStringLiteral("the security descriptor is damaged: an entry runs past "
                                       "its list"));
        const qsizetype end = ace + size;
        if ((flags & kInheritOnly) == 0 &&
            (type == kAccessAllowed || type == kAccessAllowedObject)) {
            const std::uint32_t mask = read.u32(ace + 4);
            qsizetype at = ace + 8;
            std::optional<QByteArrayView> objectType;
            if (type == kAccessAllowedObject) {
                const std::uint32_t present = read.u32(at);
                at += 4;
                if ((present & kObjectTypePresent) != 0) {
                    objectType = read.slice(at, 16);
                    at += 16;
                }
                if ((present & kInheritedObjectTypePresent) != 0)
                    at += 16;
            }
            const bool everyRight =
                (mask & kGenericAll) != 0 || ((mask & kControlAccess) != 0 && !objectType);
            if (everyRight || (mask & kControlAccess) != 0) {
                const QString trustee = read.sid(at, end);
                for (const ExtendedRight &right : kRights) {
                    const QByteArrayView guid(reinterpret_cast<const char *>(right.guid.data()),
                                              16);
                    if (everyRight || *objectType == guid)
                        holders.push_back({trustee, QLatin1String(right.name)});
                }
            }
        }
        ace = end;
    }
    return holders;
}

} // namespace quorvel
