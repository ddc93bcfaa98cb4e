#pragma once
// The daily-reward timer and claim rules. One instance lives for the whole
// run (it is kept across scene loads; a later copy in a reloaded scene
// removes itself). The cycle's state is in the store: the day last claimed
// and the local time of that claim. A day opens 24 hours after the last
// claim; 48 hours or more start the cycle again at day 1.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "frontend/DailyRewardUI.h"
#include "frontend/RoundTripTime.h"
#include "engine/component.h"
#include "engine/ref.h"
#include "engine/registry.h"

namespace eng {
class UiText;
}

namespace game {

// Listeners called in the order they were added; a listener may remove
// itself (or others) while being called.
template <class... A>
class Event {
public:
    using Token = std::uint64_t;
    Token add(std::function<void(A...)> fn) {
        listeners_.emplace_back(++last_, std::move(fn));
        return last_;
    }
    void remove(Token t) {
        std::erase_if(listeners_, [t](const auto& l) { return l.first == t; });
    }
    void raise(A... args) const {
        auto copy = listeners_;
        for (auto& [token, fn] : copy)
            if (fn) fn(args...);
    }
    std::size_t size() const { return listeners_.size(); }

private:
    std::vector<std::pair<Token, std::function<void(A...)>>> listeners_;
    Token last_ = 0;
};

class DailyRewards : public eng::Component {
public:
    bool isSingleton = true;
    std::string errorMessage;
    bool isErrorConnect = false;
    DateTime now;
    int maxRetries = 3;
    Event<bool, std::string> onInitialize;
    bool isInitialized = false;
    static inline eng::Ref<DailyRewards> instance;
    eng::Ref<eng::UiText> CoinsText;
    std::vector<Reward> rewards;
    DateTime lastRewardTime;
    int availableReward = 0;
    int lastReward = 0;
    bool keepOpen = false;
    Event<int> onClaimPrize;
    TimeSpan debugTime;

    void onCreate() override;
    void onFirstFrame() override;
    void onAppResume() override;

    void ClaimPrize();
    void CheckRewards();
    // The reward of `day` (from 1); an empty reward, with an error logged,
    // for a day outside the list.
    Reward GetReward(int day) const;
    TimeSpan GetTimeDifference() const;
    void Reset();
    // Moves `now` on by this frame's real time; the window calls it first
    // thing every frame.
    void TickTime();

private:
    // The clock the cycle runs on: `now` moved by `debugTime`, within the
    // years a stored claim time can hold.
    DateTime shiftedNow() const { return shiftedWithinYears(now, debugTime); }
    bool duplicate_ = false;
};

}  // namespace game

namespace eng {
// A date-time in scene files: its round-trip text.
template <>
struct FieldCodec<game::DateTime> {
    static bool read(const FieldValue& v, game::DateTime& out, LoadContext& ctx);
    static void remap(game::DateTime&, const RefRemap&) {}
};
// A time span in scene files: a number of hours, as "DebugTime" keeps it.
template <>
struct FieldCodec<game::TimeSpan> {
    static bool read(const FieldValue& v, game::TimeSpan& out, LoadContext& ctx);
    static void remap(game::TimeSpan&, const RefRemap&) {}
};
}  // namespace eng
