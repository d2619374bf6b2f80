// A synthetic Active Directory domain of a chosen size: the users, groups, computers and security
// sets as the compact JSON texts the collection scripts print, the same for the same size and seed.
#pragma once

#include <QDateTime>
#include <QString>

#include <cstdint>

namespace quorvel::bench {

struct SyntheticDomain {
    QString users;
    QString groups;
    QString computers;
    // What the security checks read, as the security collection prints it.
    QString security;
};

// The fixed seed of the benchmark, so every run measures the same domain.
inline constexpr std::uint64_t kDefaultSeed = 0x51756f7276656cULL;

// The moment the synthetic collection ran: the `TimeCreated` of every record, and the "today"
// from which the day counts are reckoned. Naive local time, kept in UTC so that the machine's
// time zone and its daylight-saving gaps cannot change the data.
[[nodiscard]] QDateTime syntheticCollectionTime();

// Which logon hours the enabled accounts have.
enum class HoursPatterns {
    Few,      // most every hour, the others one of five office patterns: few distinct grids
    Distinct, // each its own week of random hours, as when hours are set account by account
};

// `accounts` users (the built-in Administrator, Guest and krbtgt first, then persons and a few
// service accounts), as many computers, and the six groups: "Domain Users" with every account,
// the five others with their usual small sizes. Both kinds of hours give the same accounts,
// groups and computers; only the logon hours differ. Throws Error when `accounts` is below 1.
[[nodiscard]] SyntheticDomain generateSyntheticDomain(int accounts,
                                                      std::uint64_t seed = kDefaultSeed,
                                                      HoursPatterns hours = HoursPatterns::Few);

} // namespace quorvel::bench
