/*
 * Fills in one reward card and reads rewards from scene data. Initialize writes the texts, so day
 * and reward must be set before it runs; Refresh only tints the background, so state must be set
 * before that. The unclaimed tint is captured from the background itself, once, before Refresh can
 * paint over it.
 */
#include "frontend/DailyRewardUI.h"

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/ui.h"

namespace game {

std::string rewardText(const Reward& r) { return std::to_string(r.reward) + " " + r.unit; }

void DailyRewardUI::onCreate() { takeUnclaimedColour(); }

// The unclaimed tint is whatever the template's background was made with.
void DailyRewardUI::takeUnclaimedColour() {
    // Once Refresh has run the background may hold colorClaim, so a second capture could take the
    // wrong tint. With no background the flag stays false and the next Initialize tries again.
    if (colourTaken_) return;
    if (auto* bg = eng::need(imageRewardBackground, "DailyRewardUI.imageRewardBackground")) {
        colorUnclaimed = bg->color;
        colourTaken_ = true;
    }
}

void DailyRewardUI::Initialize() {
    takeUnclaimedColour();
    if (auto* t = eng::need(textDay, "DailyRewardUI.textDay")) t->setText("Day " + std::to_string(day));
    if (auto* t = eng::need(textReward, "DailyRewardUI.textReward")) {
        // 100 "coins" shows as "100 coins" or just "100"; an amount of 0 shows the unit alone.
        if (reward.reward >= 1)
            t->setText(showRewardName ? std::to_string(reward.reward) + " " + reward.unit : std::to_string(reward.reward));
        else
            t->setText(reward.unit);
    }
}

void DailyRewardUI::Refresh() {
    auto* bg = eng::need(imageRewardBackground, "DailyRewardUI.imageRewardBackground");
    if (!bg) return;
    // CLAIMED and UNCLAIMED_AVAILABLE share one tint.
    bg->color = state == DailyRewardState::UNCLAIMED_UNAVAILABLE ? colorUnclaimed : colorClaim;
}

REGISTER_COMPONENT(DailyRewardUI) {
    t.field("showRewardName", &DailyRewardUI::showRewardName);
    t.field("textDay", &DailyRewardUI::textDay);
    t.field("textReward", &DailyRewardUI::textReward);
    t.field("imageRewardBackground", &DailyRewardUI::imageRewardBackground);
    t.field("imageReward", &DailyRewardUI::imageReward);
    t.field("colorClaim", &DailyRewardUI::colorClaim);
    t.field("colorUnclaimed", &DailyRewardUI::colorUnclaimed);
    t.field("day", &DailyRewardUI::day);
    t.field("reward", &DailyRewardUI::reward);
    t.field("state", &DailyRewardUI::state);
    t.op("Initialize", &DailyRewardUI::Initialize);
    t.op("Refresh", &DailyRewardUI::Refresh);
}

}  // namespace game

namespace eng {

bool FieldCodec<game::Reward>::read(const FieldValue& v, game::Reward& out, LoadContext& ctx) {
    if (!v.isObject()) {
        ctx.fail("expected a reward {\"unit\", \"reward\", \"sprite\"}");
        return false;
    }
    // Filled apart from out, so a bad member leaves out untouched; absent members keep their
    // defaults, such as an amount of 0.
    game::Reward r;
    if (auto* m = v.member("unit"); m && !FieldCodec<std::string>::read(*m, r.unit, ctx)) return false;
    if (auto* m = v.member("reward"); m && !FieldCodec<int>::read(*m, r.reward, ctx)) return false;
    if (auto* m = v.member("sprite"); m && !FieldCodec<Sprite*>::read(*m, r.sprite, ctx)) return false;
    out = std::move(r);
    return true;
}

}  // namespace eng
