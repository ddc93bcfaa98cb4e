/*
 * Pins down one text form for date-times: local clock, seven fraction digits and an offset.
 * Formatting and parsing are checked against each other and against fixed strings, and subtraction
 * is checked to work on instants rather than on clock readings.
 */
#include <gtest/gtest.h>

#include "frontend/RoundTripTime.h"

using game::DateTime;
using game::TimeSpan;

TEST(RoundTripTime, WritesSevenFractionDigitsAndTheLocalOffset) {
    // The last two arguments are the fraction in units of 100 ns and the offset in minutes, so 60
    // prints as +01:00.
    const DateTime t = DateTime::fromCivil(2026, 12, 22, 18, 5, 9, 1234567, 60);
    EXPECT_EQ(game::formatRoundTrip(t), "2026-12-22T18:05:09.1234567+01:00");
    // An offset of -210 minutes prints as -03:30, with one sign for hours and minutes together.
    EXPECT_EQ(game::formatRoundTrip(DateTime::fromCivil(2024, 2, 29, 0, 0, 0, 0, -(3 * 60 + 30))),
              "2024-02-29T00:00:00.0000000-03:30");
    EXPECT_EQ(game::formatRoundTrip(DateTime::minValue()), "0001-01-01T00:00:00.0000000+00:00");
}

TEST(RoundTripTime, ReadsBackWhatItWrites) {
    for (const char* s : {"2026-12-22T18:05:09.1234567+01:00", "1999-12-31T23:59:59.9999999-11:45",
                          "2000-01-01T00:00:00.0000000+14:00"}) {
        auto t = game::parseRoundTrip(s);
        ASSERT_TRUE(t) << s;
        EXPECT_EQ(game::formatRoundTrip(*t), s);
    }
}

TEST(RoundTripTime, DeviceReadingKeepsTheOffsetAndTheInstant) {
    // 2026-12-22T17:05:09Z, one hour ahead locally.
    const std::int64_t micros = 1797959109LL * 1000000 + 123456;
    // 123456 microseconds are 1234560 units of 100 ns, hence the final zero in the text. The
    // offset moves the printed clock to 18:05 but not the instant, so the difference from the Z
    // form is 0.
    const DateTime t = DateTime::fromLocal({micros, 60});
    EXPECT_EQ(game::formatRoundTrip(t), "2026-12-22T18:05:09.1234560+01:00");
    auto z = game::parseRoundTrip("2026-12-22T17:05:09.1234560Z");
    ASSERT_TRUE(z);
    EXPECT_EQ((t - *z).ticks, 0);
}

TEST(RoundTripTime, DifferencesAreBetweenInstants) {
    // Two wall-clock hours across a daylight-saving switch are one hour of time.
    auto a = game::parseRoundTrip("2026-03-29T03:30:00.0000000+02:00");
    // In UTC the two readings are 01:30 and 00:30.
    auto b = game::parseRoundTrip("2026-03-29T01:30:00.0000000+01:00");
    ASSERT_TRUE(a && b);
    EXPECT_EQ((*a - *b).ticks, TimeSpan::fromHours(1).ticks);
}

TEST(RoundTripTime, RefusesAnythingElse) {
    // Near misses as well as plain nonsense: February 30, February 29 outside a leap year, hour
    // 24, minute 60, year 0, an offset without its colon or as large as 15 hours, and a trailing
    // space.
    for (const char* s : {
             "",
             "2026-12-22T18:05:09.1234567",         // no offset
             "2026-12-22T18:05:09+01:00",           // no fraction
             "2026-12-22T18:05:09.123456+01:00",    // six digits
             "2026-12-22T18:05:09.12345678+01:00",  // eight digits
             "2026-12-22 18:05:09.1234567+01:00",
             "2026-02-30T18:05:09.1234567+01:00",
             "2025-02-29T00:00:00.0000000Z",
             "2026-12-22T24:00:00.0000000Z",
             "2026-12-22T18:60:00.0000000Z",
             "2026-12-22T18:05:09.1234567+0100",
             "2026-12-22T18:05:09.1234567+15:00",
             "2026-12-22T18:05:09.1234567Z ",
             "0000-01-01T00:00:00.0000000Z",
             "12/22/2026 18:05:09",
         })
        EXPECT_FALSE(game::parseRoundTrip(s)) << '"' << s << '"';
}

TEST(RoundTripTime, SpanComponentsLeaveWholeDaysOut) {
    // 29 h and 61.5 s make 1 day, 5 h, 1 min and 1.5 s; seconds() drops the half.
    const TimeSpan s = TimeSpan::fromHours(29) + TimeSpan::fromSeconds(61.5);
    EXPECT_EQ(s.days(), 1);
    EXPECT_EQ(s.hours(), 5);
    EXPECT_EQ(s.minutes(), 1);
    EXPECT_EQ(s.seconds(), 1);
    EXPECT_EQ(TimeSpan::fromHours(24).hours(), 0);
}
