// Civil-date conversion uses the proleptic Gregorian day count of Howard
// Hinnant's public-domain algorithms (days since 1970-01-01), shifted to the
// tick epoch 0001-01-01.

#include "frontend/RoundTripTime.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace game {

namespace {

// Counts years from March, so that the leap day is the last day of a year and the 153 / 5 formula
// gives the days before each month. For 1970-01-01, y becomes 1969, era 4, yoe 369, doy 306 and
// doe 135080; 4 * 146097 + 135080 - 719468 is 0.
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

struct Civil {
    std::int64_t y;
    unsigned m, d;
};

// Undoes daysFromCivil with the same March-based years; the corrections to doe take out the leap
// days before the division by 365. Day 0 gives era 4, doe 135080, yoe 369, doy 306 and mp 10,
// hence day 1 of month 1, and January adds the year back: 1970.
Civil civilFromDays(std::int64_t z) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return {static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2), m, d};
}

// Works out at -719162. It has to be defined before kUnixEpochTicks, which is computed from it.
const std::int64_t kEpochDays = daysFromCivil(1, 1, 1);             // 0001-01-01 from 1970
const std::int64_t kUnixEpochTicks = -kEpochDays * TimeSpan::TicksPerDay;  // 1970-01-01 in ticks

bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
// The month must be 1 to 12, since it indexes the table unchecked.
int daysInMonth(int y, int m) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && leap(y) ? 29 : kDays[m - 1];
}

// Reads exactly `n` decimal digits at `pos`.
bool digits(std::string_view s, std::size_t& pos, int n, std::int64_t& out) {
    // On failure neither pos nor out is changed; both are set only after all the digits have been
    // read.
    if (pos + static_cast<std::size_t>(n) > s.size()) return false;
    std::int64_t v = 0;
    for (int i = 0; i < n; ++i) {
        char c = s[pos + static_cast<std::size_t>(i)];
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    pos += static_cast<std::size_t>(n);
    out = v;
    return true;
}

bool literal(std::string_view s, std::size_t& pos, char c) {
    if (pos >= s.size() || s[pos] != c) return false;
    ++pos;
    return true;
}

}  // namespace

TimeSpan TimeSpan::fromSeconds(double s) { return {static_cast<std::int64_t>(std::llround(s * TicksPerSecond))}; }

DateTime DateTime::fromLocal(const eng::DeviceClock::LocalTime& t) {
    // A microsecond is 10 ticks. The offset added on the next line turns the instant into the
    // local reading, and utcTicks() takes it off again.
    const std::int64_t utc = kUnixEpochTicks + t.utcMicros * 10;
    return {utc + t.offsetMinutes * TimeSpan::TicksPerMinute, t.offsetMinutes};
}

DateTime DateTime::fromCivil(int year, int month, int day, int hour, int minute, int second,
                             std::int64_t fractionTicks, int offsetMinutes) {
    // The fields are not checked here; parseRoundTrip refuses impossible dates and times before it
    // calls this.
    const std::int64_t days = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) - kEpochDays;
    return {days * TimeSpan::TicksPerDay + hour * TimeSpan::TicksPerHour + minute * TimeSpan::TicksPerMinute +
                second * TimeSpan::TicksPerSecond + fractionTicks,
            offsetMinutes};
}

DateTime shiftedWithinYears(DateTime t, TimeSpan shift) {
    std::int64_t ticks = 0;
    // A sum can overflow only when both parts have the same sign, so the sign of the shift tells
    // which end was passed.
    if (__builtin_add_overflow(t.ticks, shift.ticks, &ticks)) ticks = shift.ticks < 0 ? 0 : DateTime::kMaxTicks;
    t.ticks = std::clamp<std::int64_t>(ticks, 0, DateTime::kMaxTicks);
    return t;
}

std::string formatRoundTrip(const DateTime& t) {
    std::int64_t days = t.ticks / TimeSpan::TicksPerDay;
    std::int64_t rest = t.ticks % TimeSpan::TicksPerDay;
    // Division rounds towards zero, so a negative reading has to borrow a day: -1 tick becomes day
    // -1 with the last tick of that day as the rest.
    if (rest < 0) {
        rest += TimeSpan::TicksPerDay;
        --days;
    }
    const Civil c = civilFromDays(days + kEpochDays);
    const int hh = static_cast<int>(rest / TimeSpan::TicksPerHour);
    const int mm = static_cast<int>(rest / TimeSpan::TicksPerMinute % 60);
    const int ss = static_cast<int>(rest / TimeSpan::TicksPerSecond % 60);
    const long long frac = static_cast<long long>(rest % TimeSpan::TicksPerSecond);
    // The sign is printed separately from the size, so -90 minutes gives -01:30 and not two
    // negative parts.
    const int off = t.offsetMinutes < 0 ? -t.offsetMinutes : t.offsetMinutes;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04lld-%02u-%02uT%02d:%02d:%02d.%07lld%c%02d:%02d", static_cast<long long>(c.y), c.m,
                  c.d, hh, mm, ss, frac, t.offsetMinutes < 0 ? '-' : '+', off / 60, off % 60);
    return buf;
}

std::optional<DateTime> parseRoundTrip(std::string_view s) {
    std::size_t p = 0;
    std::int64_t y = 0, mo = 0, d = 0, h = 0, mi = 0, se = 0, frac = 0;
    if (!digits(s, p, 4, y) || !literal(s, p, '-') || !digits(s, p, 2, mo) || !literal(s, p, '-') ||
        !digits(s, p, 2, d) || !literal(s, p, 'T') || !digits(s, p, 2, h) || !literal(s, p, ':') ||
        !digits(s, p, 2, mi) || !literal(s, p, ':') || !digits(s, p, 2, se) || !literal(s, p, '.') ||
        !digits(s, p, 7, frac))
        return std::nullopt;
    // The month is tested before daysInMonth uses it as an index, so the order of these conditions
    // matters.
    if (y < 1 || mo < 1 || mo > 12 || d < 1 || d > daysInMonth(static_cast<int>(y), static_cast<int>(mo)) || h > 23 ||
        mi > 59 || se > 59)
        return std::nullopt;
    int offset = 0;
    if (p < s.size() && s[p] == 'Z') {
        ++p;
    } else if (p < s.size() && (s[p] == '+' || s[p] == '-')) {
        const int sign = s[p] == '-' ? -1 : 1;
        ++p;
        std::int64_t oh = 0, om = 0;
        // Offsets reach 14:00 either way: +14:30 passes the hour test, but its 870 minutes exceed
        // 840.
        if (!digits(s, p, 2, oh) || !literal(s, p, ':') || !digits(s, p, 2, om) || oh > 14 || om > 59 ||
            oh * 60 + om > 14 * 60)
            return std::nullopt;
        offset = sign * static_cast<int>(oh * 60 + om);
    } else {
        return std::nullopt;
    }
    // Anything left after the offset makes the whole text invalid.
    if (p != s.size()) return std::nullopt;
    return DateTime::fromCivil(static_cast<int>(y), static_cast<int>(mo), static_cast<int>(d), static_cast<int>(h),
                               static_cast<int>(mi), static_cast<int>(se), frac, offset);
}

}  // namespace game
