#pragma once
// Local date-times and time spans in 100-nanosecond ticks, and the round-trip
// text form the daily rewards keep in the store:
//   2026-12-22T18:05:09.1234567+01:00
// A DateTime is the local wall-clock reading together with its UTC offset, so
// differences are taken between instants and survive offset changes (daylight
// saving, travel) between two readings.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/app.h"

namespace game {

struct TimeSpan {
    static constexpr std::int64_t TicksPerSecond = 10'000'000;
    static constexpr std::int64_t TicksPerMinute = 60 * TicksPerSecond;
    static constexpr std::int64_t TicksPerHour = 60 * TicksPerMinute;
    static constexpr std::int64_t TicksPerDay = 24 * TicksPerHour;

    std::int64_t ticks = 0;

    static TimeSpan fromHours(std::int64_t h) { return {h * TicksPerHour}; }
    static TimeSpan fromDays(std::int64_t d) { return {d * TicksPerDay}; }
    // Rounded to the nearest tick.
    static TimeSpan fromSeconds(double s);

    double totalHours() const { return static_cast<double>(ticks) / TicksPerHour; }
    double totalSeconds() const { return static_cast<double>(ticks) / TicksPerSecond; }
    // Whole-unit components; like the whole span they carry its sign. Hours
    // run 0..23: whole days are not part of them.
    std::int64_t days() const { return ticks / TicksPerDay; }
    int hours() const { return static_cast<int>((ticks / TicksPerHour) % 24); }
    int minutes() const { return static_cast<int>((ticks / TicksPerMinute) % 60); }
    int seconds() const { return static_cast<int>((ticks / TicksPerSecond) % 60); }

    friend TimeSpan operator+(TimeSpan a, TimeSpan b) { return {a.ticks + b.ticks}; }
    friend TimeSpan operator-(TimeSpan a, TimeSpan b) { return {a.ticks - b.ticks}; }
    TimeSpan& operator+=(TimeSpan o) { ticks += o.ticks; return *this; }
    friend auto operator<=>(TimeSpan a, TimeSpan b) = default;
};

struct DateTime {
    // Ticks of the local wall clock since 0001-01-01T00:00:00.
    std::int64_t ticks = 0;
    int offsetMinutes = 0;

    // 0001-01-01T00:00:00 at offset 0: the reading for "never".
    static DateTime minValue() { return {}; }
    // Local ticks of 9999-12-31T23:59:59.9999999, the last the text form can hold.
    static constexpr std::int64_t kMaxTicks = 3'155'378'975'999'999'999LL;
    static DateTime fromLocal(const eng::DeviceClock::LocalTime& t);
    static DateTime fromCivil(int year, int month, int day, int hour, int minute, int second,
                              std::int64_t fractionTicks, int offsetMinutes);

    std::int64_t utcTicks() const { return ticks - offsetMinutes * TimeSpan::TicksPerMinute; }

    friend DateTime operator+(DateTime d, TimeSpan s) { return {d.ticks + s.ticks, d.offsetMinutes}; }
    friend DateTime operator-(DateTime d, TimeSpan s) { return {d.ticks - s.ticks, d.offsetMinutes}; }
    DateTime& operator+=(TimeSpan s) { ticks += s.ticks; return *this; }
    // Time between two instants.
    friend TimeSpan operator-(DateTime a, DateTime b) { return {a.utcTicks() - b.utcTicks()}; }
    friend bool operator==(DateTime a, DateTime b) { return a.ticks == b.ticks && a.offsetMinutes == b.offsetMinutes; }
};

// `t` moved by `shift`, held within the years 1 to 9999 that the text form
// can hold (however large the shift, nothing overflows).
DateTime shiftedWithinYears(DateTime t, TimeSpan shift);

// "yyyy-MM-ddTHH:mm:ss.fffffff+hh:mm" (or -hh:mm).
std::string formatRoundTrip(const DateTime& t);
// Accepts exactly what formatRoundTrip writes, and "Z" in place of the
// offset; anything else (a missing offset, fewer fraction digits, a day that
// does not exist) is refused.
std::optional<DateTime> parseRoundTrip(std::string_view text);

}  // namespace game
