/*
 * Checks a three-day reward cycle whose state lives in the store under "LastReward",
 * "LastRewardTime" and "DebugTime". A typical test seeds those keys, calls `open` so that the
 * component evaluates them, and compares `availableReward`; after `ClaimPrize` it compares the
 * coins and keys written back. Seeding has to come before `open`, because the offer is worked out
 * during start-up. Two parameterised suites cover the day boundaries and the clock offsets that
 * push dates out of range.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "DailyRewardsFixture.h"

using namespace dailytest;
using game::DailyRewards;
using game::TimeSpan;

namespace {

// One stored claim and the offer it must lead to. `wantAvailable` is the day that can be claimed
// now, 0 meaning none; `wantLastReward` is the progress held in memory, which drops to 0 when the
// cycle restarts.
struct CycleCase {
    const char* what;
    int lastReward;       // stored "LastReward"
    double hoursAgo;      // since the stored claim; negative: the clock was set back
    int wantAvailable;
    int wantLastReward;
};

class DailyRewardsCycle : public DailyRewardsFixture, public ::testing::WithParamInterface<CycleCase> {};

// Whole days are counted with fractions dropped, and the direction does not matter: 47 hours is
// one day and offers the next reward, 48 hours is two and restarts at day 1, while a clock set
// back 30 hours also counts as one day.
TEST_P(DailyRewardsCycle, DayOpensByWholeDaysSinceTheLastClaim) {
    const CycleCase& c = GetParam();
    store().writeInt("LastReward", c.lastReward);
    store().writeString("LastRewardTime", claimedHoursAgo(c.hoursAgo));
    open({.window = false});
    EXPECT_EQ(rewards->availableReward, c.wantAvailable);
    EXPECT_EQ(rewards->lastReward, c.wantLastReward);
}

// The boundaries sit at exactly 24 and 48 hours; 23.9999 hours is 0.36 seconds short of a day and
// is still refused. The list has three days, so a stored 3 leads back to day 1 after 30 hours, and
// so does a stored 7 after 24.
INSTANTIATE_TEST_SUITE_P(
    Cases, DailyRewardsCycle,
    ::testing::Values(CycleCase{"23h refused", 1, 23, 0, 1}, CycleCase{"just under 24h", 1, 23.9999, 0, 1},
                      CycleCase{"24h next day", 1, 24, 2, 1}, CycleCase{"47h next day", 2, 47, 3, 2},
                      CycleCase{"48h restart", 2, 48, 1, 0}, CycleCase{"a week restart", 1, 24 * 7, 1, 0},
                      CycleCase{"after the last day", 3, 30, 1, 0},
                      CycleCase{"clock back 30h", 1, -30, 2, 1}, CycleCase{"clock back 5h", 1, -5, 0, 1},
                      CycleCase{"clock back 3 days", 2, -72, 1, 0},
                      CycleCase{"last day beyond the list", 7, 24, 1, 0}),
    [](const ::testing::TestParamInfo<CycleCase>& i) {
        // GoogleTest wants letters, digits and underscores in a parameterised test name, so "23h
        // refused" becomes "23h_refused". Two cases must not end up equal after this, since names
        // have to be unique within the suite.
        std::string n = i.param.what;
        // The cast is needed because `std::isalnum` is undefined for negative values, which a
        // plain `char` can hold.
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

}  // namespace

using DailyRewardsTest = DailyRewardsFixture;

TEST_F(DailyRewardsTest, FreshInstallOffersDayOneAndClaimPaysOnce) {
    store().writeInt("TotalCoins", 40);
    open({.window = false});
    ASSERT_EQ(DailyRewards::instance.get(), rewards);
    EXPECT_TRUE(rewards->isInitialized);
    EXPECT_EQ(rewards->availableReward, 1);

    // The count is kept beside the day, so a second event shows up even if it carries the same
    // day.
    int raised = 0, raisedDay = 0;
    rewards->onClaimPrize.add([&](int day) { ++raised, raisedDay = day; });
    rewards->ClaimPrize();
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(raisedDay, 1);
    EXPECT_EQ(store().readInt("TotalCoins"), 140);
    EXPECT_EQ(menuCoins->text(), "140");
    EXPECT_EQ(store().readInt("LastReward"), 1);
    // The claim is stamped with local time and its UTC offset, which lets a later start compare
    // instants after the device has moved to another zone.
    EXPECT_EQ(store().readString("LastRewardTime"), "2026-12-22T18:05:09.0000000+01:00");
    EXPECT_EQ(store().readInt("DebugTime"), 0);
    EXPECT_TRUE(eng::Log::has(" Reward [100 coins] Claimed!"));
    EXPECT_TRUE(eng::Log::has("Reward Coins100 coins"));
    EXPECT_EQ(rewards->availableReward, 0);

    // Pressed again at once: refused, paid only once.
    rewards->ClaimPrize();
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(store().readInt("TotalCoins"), 140);
    EXPECT_TRUE(eng::Log::has(eng::LogLevel::Error, "Error! The player is trying to claim the same reward twice."));
}

// 25 hours is one whole day, so a stored day 1 leads to day 2. No coins were stored, so the
// balance of 200 is that day's reward alone.
TEST_F(DailyRewardsTest, NextDayClaimContinuesTheCycle) {
    store().writeInt("LastReward", 1);
    store().writeString("LastRewardTime", claimedHoursAgo(25));
    open({.window = false});
    EXPECT_TRUE(eng::Log::has(" Last claim was 25 hours ago."));
    EXPECT_TRUE(eng::Log::has(" Player can claim prize 2"));
    rewards->ClaimPrize();
    EXPECT_EQ(store().readInt("LastReward"), 2);
    EXPECT_EQ(store().readInt("TotalCoins"), 200);
}

TEST_F(DailyRewardsTest, DebugOffsetMovesTheClockAndIsStoredInWholeHours) {
    store().writeInt("DebugTime", 30);
    open({.window = false});
    EXPECT_EQ(rewards->debugTime, TimeSpan::fromHours(30));
    // 18:05:09 on the 22nd plus 30.5 hours is 00:35:09 on the 24th. The claim time keeps the half
    // hour, while "DebugTime" is cut to 30.
    rewards->debugTime += TimeSpan::fromSeconds(1800);  // 30.5 hours
    rewards->ClaimPrize();
    EXPECT_EQ(store().readString("LastRewardTime"), "2026-12-24T00:35:09.0000000+01:00");
    EXPECT_EQ(store().readInt("DebugTime"), 30);
}

class DailyRewardsHugeOffset : public DailyRewardsFixture, public ::testing::WithParamInterface<std::int32_t> {};

// After a claim the stored time must parse and must not look a day or more away from the shifted
// clock, or the second `ClaimPrize` would pay again. Having no warnings also shows that the time
// was read back, since an unreadable one logs a warning.
TEST_P(DailyRewardsHugeOffset, ClaimTimesStayReadableAndADayPaysOnce) {
    store().writeInt("DebugTime", GetParam());
    open({.window = false});
    rewards->ClaimPrize();
    const std::string written = store().readString("LastRewardTime");
    EXPECT_TRUE(game::parseRoundTrip(written).has_value()) << written;
    EXPECT_EQ(rewards->availableReward, 0) << "a claim opened the next one at once";
    rewards->ClaimPrize();
    EXPECT_EQ(store().readInt("TotalCoins"), 100) << "paid twice";
    rewards->CheckRewards();  // as the next run does
    EXPECT_EQ(rewards->availableReward, 0);
    EXPECT_EQ(logCount(eng::LogLevel::Warning), 0);
}

// 80'000'000 hours is about 9,126 years, which from 2026 passes year 9999; 20'000'000 hours back
// is about 2,282 years, before year 1. The integer limits reach much further, so none of the four
// gives a date that fits a four-digit year.
INSTANTIATE_TEST_SUITE_P(Hours, DailyRewardsHugeOffset,
                         ::testing::Values(std::numeric_limits<std::int32_t>::max(),
                                           std::numeric_limits<std::int32_t>::min(), 80'000'000, -20'000'000));

TEST_F(DailyRewardsTest, ElapsedTimeSurvivesAnOffsetChange) {
    // Claimed at 17:05 UTC yesterday while an hour ahead of UTC; now three hours ahead.
    store().writeInt("LastReward", 1);
    store().writeString("LastRewardTime", "2026-12-21T18:05:09.0000000+01:00");
    // The instant stays 17:05:09 UTC and only the offset changes, to 180 minutes. Comparing
    // wall-clock times, 18:05 with 20:05 a day later, would give 26 hours.
    e.clock().set({kBaseMicros, 180});
    open({.window = false});
    EXPECT_TRUE(eng::Log::has(" Last claim was 24 hours ago."));
    EXPECT_EQ(rewards->availableReward, 2);
}

TEST_F(DailyRewardsTest, UtcClaimTimeIsRead) {
    store().writeInt("LastReward", 1);
    // Against the clock's 17:05:09 UTC this is 10 hours; taking it for local time would give 11.
    store().writeString("LastRewardTime", "2026-12-22T07:05:09.0000000Z");
    open({.window = false});
    EXPECT_TRUE(eng::Log::has(" Last claim was 10 hours ago."));
    EXPECT_EQ(rewards->availableReward, 0);
}

// An unreadable time counts as no claim: day 1 is offered and the progress in memory goes to 0.
// The bad text stays in the store until a claim overwrites it.
TEST_F(DailyRewardsTest, CorruptClaimTimeRestartsTheCycleUntilTheNextClaim) {
    store().writeInt("LastReward", 2);
    store().writeString("LastRewardTime", "22/12/2026 18:05");
    open({.window = false});
    EXPECT_EQ(rewards->availableReward, 1);
    EXPECT_EQ(rewards->lastReward, 0);
    EXPECT_EQ(logCount(eng::LogLevel::Warning), 1);
    EXPECT_EQ(store().readString("LastRewardTime"), "22/12/2026 18:05");

    rewards->ClaimPrize();
    EXPECT_EQ(store().readInt("TotalCoins"), 100);
    EXPECT_EQ(store().readInt("LastReward"), 1);
    EXPECT_EQ(store().readString("LastRewardTime"), "2026-12-22T18:05:09.0000000+01:00");
    EXPECT_EQ(rewards->availableReward, 0);
}

// Three hours since the claim plus the five-hour debug offset is eight hours, so nothing is due
// before the reset.
TEST_F(DailyRewardsTest, ResetForgetsTheCycle) {
    store().writeInt("LastReward", 2);
    store().writeString("LastRewardTime", claimedHoursAgo(3));
    store().writeInt("DebugTime", 5);
    open({.window = false});
    EXPECT_EQ(rewards->availableReward, 0);
    rewards->Reset();
    for (const char* k : {"LastReward", "LastRewardTime", "DebugTime"}) EXPECT_FALSE(store().hasKey(k)) << k;
    rewards->CheckRewards();
    EXPECT_EQ(rewards->availableReward, 1);
    EXPECT_EQ(rewards->lastReward, 0);
}

TEST_F(DailyRewardsTest, ResumeReadsTheDeviceClockAgain) {
    store().writeInt("LastReward", 1);
    store().writeString("LastRewardTime", claimedHoursAgo(20));
    open({.window = false});
    EXPECT_EQ(rewards->availableReward, 0);
    // 20 hours at start plus these 5, given in seconds, makes 25, so the offer moves from none to
    // day 2 once the resume is handled.
    e.clock().advance(5 * 3600);
    e.app().signalResume();
    e.step(1.0 / 60);
    EXPECT_EQ(rewards->availableReward, 2);
}

TEST_F(DailyRewardsTest, FailedInitialisationLeavesTheCycleUnread) {
    // With a working start this claim, 30 hours old, would offer day 1, so an offer of 0 shows
    // that the stored cycle was not evaluated.
    store().writeString("LastRewardTime", claimedHoursAgo(30));
    bool gotError = false;
    std::string message;
    e.openScene("MainMenu", [&](eng::Engine& en) {
        build(en, {.window = false, .isErrorConnect = true});
        rewards->errorMessage = "offline";
        // Added inside the scene builder so that the listener is in place before initialisation
        // reports its result.
        rewards->onInitialize.add([&](bool err, std::string m) { gotError = err, message = std::move(m); });
    });
    e.step(1.0 / 60);
    // The flag says that start-up has finished, not that it succeeded; the event's `err` argument
    // carries the failure.
    EXPECT_TRUE(rewards->isInitialized);
    EXPECT_TRUE(gotError);
    EXPECT_EQ(message, "offline");
    EXPECT_EQ(rewards->availableReward, 0);
}

TEST_F(DailyRewardsTest, DaysOutsideTheListHaveNoReward) {
    open({.window = false});
    // Days count from 1 in a list of three, so 0 and 4 lie just outside it. Clearing the log on
    // each pass lets one error be counted per call.
    for (int day : {0, 4, -1}) {
        eng::Log::clear();
        const game::Reward r = rewards->GetReward(day);
        EXPECT_EQ(r.reward, 0);
        EXPECT_EQ(r.unit, "");
        EXPECT_EQ(logCount(eng::LogLevel::Error), 1);
    }
    EXPECT_EQ(rewards->GetReward(3).unit, "Bus");

    // An empty cycle pays nothing and writes nothing.
    rewards->rewards.clear();
    rewards->CheckRewards();
    rewards->ClaimPrize();
    EXPECT_FALSE(store().hasKey("LastReward"));
    EXPECT_FALSE(store().hasKey("TotalCoins"));
}

TEST_F(DailyRewardsTest, ClaimWithoutMainMenuStillPaysAndLogsTheMissingMenu) {
    // `instance` is static, so it is cleared in case it still refers to a menu.
    game::MainMenuController::instance.reset();
    open({.window = false, .withMenu = false});
    rewards->ClaimPrize();
    EXPECT_EQ(store().readInt("TotalCoins"), 100);
    EXPECT_EQ(store().readInt("LastReward"), 1);
    EXPECT_EQ(logCount(eng::LogLevel::Error), 1);
}

TEST_F(DailyRewardsTest, OneTimerSurvivesSceneLoads) {
    e.addScene("MainMenu", [&](eng::Engine& en) { build(en, {.window = false, .withMenu = false}); });
    e.addScene("Level", [](eng::Engine& en) { en.createNode("Road"); });
    e.openScene("MainMenu");
    e.step(1.0 / 60);
    // Returning to "MainMenu" runs `build` again, which makes another component and points
    // `rewards` at it. This copy keeps the original, the one that has to survive.
    DailyRewards* first = rewards;
    ASSERT_EQ(DailyRewards::instance.get(), first);
    first->ClaimPrize();

    e.loadScene("Level");
    e.step(1.0 / 60);
    ASSERT_EQ(DailyRewards::instance.get(), first);
    e.loadScene("MainMenu");
    e.stepFrames(2);
    EXPECT_EQ(DailyRewards::instance.get(), first);
    EXPECT_EQ(e.findComponents<DailyRewards>().size(), 1u);
    EXPECT_EQ(first->availableReward, 0);
}
