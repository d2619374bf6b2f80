// The directory's logon hours (21 bytes, one bit per UTC hour of the week) as the 168-character
// logon-hours text of a user record, in the host's local standard time.
#pragma once

#include <QByteArray>
#include <QString>

namespace quorvel {

// Whole hours of a time-zone bias given in minutes (minutes to add to local standard time to
// get UTC, negative east of UTC), halves rounded away from zero: 210 gives 4, -330 gives -6.
[[nodiscard]] int biasHours(int biasMinutes);

// The host's standard-time bias in minutes, daylight saving time left out whatever the date.
[[nodiscard]] int hostStandardBiasMinutes();

// Slot (8j + k - bias) mod 168 of the result is "1" when bit k of byte j is set, else "0".
// Bytes missing from a short value count as 0, so every slot is always written.
[[nodiscard]] QString OctetToHours(const QByteArray &octets, int bias);

// The logon hours of an account that sets none: every hour allowed.
[[nodiscard]] QByteArray defaultLogonHours();

} // namespace quorvel
