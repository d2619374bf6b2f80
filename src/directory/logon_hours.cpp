// Logon-hours conversion, shared by every collector so that all of them shift hours alike.
#include "directory/logon_hours.h"

#include <QDateTime>
#include <QTimeZone>

#include <cmath>

namespace quorvel {

namespace {
constexpr int kHoursPerWeek = 168;
constexpr int kLogonHoursBytes = 21;
} // namespace

int biasHours(int biasMinutes) {
    // std::round rounds halves away from zero, as the Windows collection does.
    return static_cast<int>(std::round(static_cast<double>(biasMinutes) / 60.0));
}

int hostStandardBiasMinutes() {
    const QTimeZone zone = QTimeZone::systemTimeZone();
    if (!zone.isValid())
        return 0;
    return -zone.standardTimeOffset(QDateTime::currentDateTimeUtc()) / 60;
}

QString OctetToHours(const QByteArray &octets, int bias) {
    QString hours(kHoursPerWeek, u'0');
    for (int j = 0; j < kLogonHoursBytes; ++j) {
        const auto byte = j < octets.size() ? static_cast<unsigned char>(octets.at(j)) : 0U;
        for (int k = 7; k >= 0; --k) {
            // A bias of a day or more (not a real zone) must still land inside the week.
            const int slot = (((8 * j + k - bias) % kHoursPerWeek) + kHoursPerWeek) % kHoursPerWeek;
            hours[slot] = (byte & (1U << k)) != 0 ? u'1' : u'0';
        }
    }
    return hours;
}

QByteArray defaultLogonHours() {
    return QByteArray(kLogonHoursBytes, static_cast<char>(0xFF));
}

} // namespace quorvel
