#pragma once
// One card of the daily-reward window: the day, what it pays, and a
// background tinted by whether the day is claimable, claimed or still ahead.
// Cards are copies of a template in the scene; the window sets day and reward
// and then initialises and refreshes them.

#include <string>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/ref.h"
#include "engine/registry.h"

namespace eng {
class Sprite;
class UiText;
class UiImage;
}  // namespace eng

namespace game {

// One day of the reward cycle.
struct Reward {
    std::string unit;
    int reward = 0;
    eng::Sprite* sprite = nullptr;
};

// How a reward reads in log lines: amount and unit, "100 coins".
std::string rewardText(const Reward& r);

enum class DailyRewardState { UNCLAIMED_AVAILABLE = 0, UNCLAIMED_UNAVAILABLE = 1, CLAIMED = 2 };

class DailyRewardUI : public eng::Component {
public:
    bool showRewardName = false;
    eng::Ref<eng::UiText> textDay;
    eng::Ref<eng::UiText> textReward;
    eng::Ref<eng::UiImage> imageRewardBackground;
    eng::Ref<eng::UiImage> imageReward;
    eng::Color colorClaim{};
    eng::Color colorUnclaimed{};
    int day = 0;
    Reward reward;
    DailyRewardState state = DailyRewardState::UNCLAIMED_UNAVAILABLE;

    void onCreate() override;

    void Initialize();
    void Refresh();

private:
    void takeUnclaimedColour();
    bool colourTaken_ = false;
};

}  // namespace game

namespace eng {
// {"unit": "coins", "reward": 100, "sprite": "coin"} in scene files.
template <>
struct FieldCodec<game::Reward> {
    static bool read(const FieldValue& v, game::Reward& out, LoadContext& ctx);
    static void remap(game::Reward&, const RefRemap&) {}
};
}  // namespace eng
