// Elapsed time since the last claim is taken between instants (both readings
// carry their UTC offset). Its absolute value in whole days decides: 0 = wait,
// 1 = the next day of the cycle, 2 or more = back to day 1. Using the absolute
// value means a clock set back by a day or more also opens a day.

#include "frontend/DailyRewards.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "frontend/MainMenuController.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "store/store.h"

namespace game {

namespace {
constexpr const char* kLastReward = "LastReward";
constexpr const char* kLastRewardTime = "LastRewardTime";
constexpr const char* kDebugTime = "DebugTime";

// Keeps tick arithmetic far from overflow whatever the store holds (about
// ten thousand years).
constexpr std::int64_t kMaxDebugHours = 24LL * 366 * 10000;

DateTime deviceNow() { return DateTime::fromLocal(eng::engine().clock().now()); }

std::int32_t addCoins(std::int32_t coins, std::int32_t amount) {
    const std::int64_t sum = static_cast<std::int64_t>(coins) + amount;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}
}  // namespace

void DailyRewards::onCreate() {
    if (instance && instance.get() != this) {
        // The menu scene was loaded again: the first object keeps the clock.
        duplicate_ = true;
        node().destroy();
        return;
    }
    instance = this;
    if (isSingleton) node().keepAcrossLoads();
}

void DailyRewards::onFirstFrame() {
    if (duplicate_) return;
    now = deviceNow();
    isInitialized = true;
    if (isErrorConnect) {
        onInitialize.raise(true, errorMessage);
        return;
    }
    debugTime = TimeSpan::fromHours(std::clamp<std::int64_t>(eng::store().readInt(kDebugTime), -kMaxDebugHours, kMaxDebugHours));
    CheckRewards();
    onInitialize.raise(false, "");
}

void DailyRewards::onAppResume() {
    if (duplicate_) return;
    now = deviceNow();
    CheckRewards();
}

void DailyRewards::TickTime() {
    if (isInitialized) now += TimeSpan::fromSeconds(eng::engine().time().realDeltaTime);
}

void DailyRewards::CheckRewards() {
    auto& store = eng::store();
    const std::string stored = store.readString(kLastRewardTime);
    lastReward = store.readInt(kLastReward);
    if (stored.empty()) {
        availableReward = 1;
        return;
    }
    auto parsed = parseRoundTrip(stored);
    if (!parsed) {
        // A damaged store must not lock the player out: start the cycle
        // again. The value stays until the next claim writes a good one.
        eng::Log::warning("LastRewardTime \"" + stored + "\" cannot be read; the reward cycle starts again at day 1");
        availableReward = 1;
        lastReward = 0;
        return;
    }
    lastRewardTime = *parsed;
    const TimeSpan elapsed = shiftedNow() - lastRewardTime;
    eng::Log::info(" Last claim was " + std::to_string(elapsed.ticks / TimeSpan::TicksPerHour) + " hours ago.");
    const std::int64_t days = std::abs(elapsed.ticks) / TimeSpan::TicksPerDay;
    const int count = static_cast<int>(rewards.size());
    if (days == 0) {
        availableReward = 0;
    } else if (days == 1) {
        // A last day beyond the list (a shorter list, a damaged store) ends
        // the cycle like the last day itself.
        if (lastReward == count || lastReward < 0 || lastReward > count) {
            availableReward = 1;
            lastReward = 0;
        } else {
            availableReward = lastReward + 1;
            eng::Log::info(" Player can claim prize " + std::to_string(availableReward));
        }
    } else {
        availableReward = 1;
        lastReward = 0;
        eng::Log::info(" Prize reset ");
    }
}

Reward DailyRewards::GetReward(int day) const {
    if (day < 1 || day > static_cast<int>(rewards.size())) {
        eng::Log::error("DailyRewards: no reward for day " + std::to_string(day) + " (the cycle has " +
                        std::to_string(rewards.size()) + " days)");
        return {};
    }
    return rewards[static_cast<std::size_t>(day - 1)];
}

TimeSpan DailyRewards::GetTimeDifference() const {
    return (lastRewardTime - shiftedNow()) + TimeSpan::fromHours(24);
}

void DailyRewards::ClaimPrize() {
    auto& store = eng::store();
    if (availableReward < 1) {
        eng::Log::error("Error! The player is trying to claim the same reward twice.");
        CheckRewards();
        return;
    }
    if (availableReward > static_cast<int>(rewards.size())) {
        GetReward(availableReward);  // logs the missing day
        CheckRewards();
        return;
    }
    onClaimPrize.raise(availableReward);
    const Reward r = GetReward(availableReward);
    eng::Log::info(" Reward [" + rewardText(r) + "] Claimed!");
    store.writeInt(kLastReward, availableReward);
    eng::Log::info("Reward Coins" + rewardText(r));
    store.writeInt("TotalCoins", addCoins(store.readInt("TotalCoins"), r.reward));
    if (auto* menu = MainMenuController::instance.get())
        menu->UpdateCoinsText();
    else
        eng::Log::error("DailyRewards: no MainMenuController instance to refresh the coin texts");
    store.writeString(kLastRewardTime, formatRoundTrip(shiftedNow()));
    store.writeInt(kDebugTime, static_cast<std::int32_t>(debugTime.ticks / TimeSpan::TicksPerHour));
    CheckRewards();
}

void DailyRewards::Reset() {
    auto& store = eng::store();
    store.deleteKey(kLastReward);
    store.deleteKey(kLastRewardTime);
    store.deleteKey(kDebugTime);
}

REGISTER_COMPONENT(DailyRewards) {
    t.field("isSingleton", &DailyRewards::isSingleton);
    t.field("errorMessage", &DailyRewards::errorMessage);
    t.field("isErrorConnect", &DailyRewards::isErrorConnect);
    t.field("now", &DailyRewards::now);
    t.field("maxRetries", &DailyRewards::maxRetries);
    t.field("isInitialized", &DailyRewards::isInitialized);
    t.field("CoinsText", &DailyRewards::CoinsText);
    t.field("rewards", &DailyRewards::rewards);
    t.field("lastRewardTime", &DailyRewards::lastRewardTime);
    t.field("availableReward", &DailyRewards::availableReward);
    t.field("lastReward", &DailyRewards::lastReward);
    t.field("keepOpen", &DailyRewards::keepOpen);
    t.field("debugTime", &DailyRewards::debugTime);
    t.op("ClaimPrize", &DailyRewards::ClaimPrize);
    t.op("CheckRewards", &DailyRewards::CheckRewards);
    t.op("Reset", &DailyRewards::Reset);
}

}  // namespace game

namespace eng {

bool FieldCodec<game::DateTime>::read(const FieldValue& v, game::DateTime& out, LoadContext& ctx) {
    if (!v.isString()) {
        ctx.fail("expected a date-time such as \"2026-12-22T18:05:09.0000000+01:00\"");
        return false;
    }
    auto t = game::parseRoundTrip(v.asString());
    if (!t) {
        ctx.fail("not a round-trip date-time: \"" + v.asString() + "\"");
        return false;
    }
    out = *t;
    return true;
}

bool FieldCodec<game::TimeSpan>::read(const FieldValue& v, game::TimeSpan& out, LoadContext& ctx) {
    double hours;
    if (!detail::readNumber(v, hours, ctx)) return false;
    out = game::TimeSpan::fromSeconds(hours * 3600);
    return true;
}

}  // namespace eng
