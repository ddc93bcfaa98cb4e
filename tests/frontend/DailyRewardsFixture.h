/*
 * Gives the daily reward tests one engine, one scene builder and pointers to the parts they look
 * at. SetUp prepares the log and the clock; a test then writes any saved progress it needs and
 * calls open, or calls build from its own scene and steps the engine itself. The pointers are
 * filled by build, so they are null before it and are overwritten when it runs again for another
 * engine. Saved claim times are worked out from the same base time as the clock, so the two always
 * fit together.
 */
#pragma once
// A small menu scene for the daily rewards: the reward object (timer and,
// when asked, its window with a card template), three days of rewards, and a
// main menu controller whose coin text the claim refreshes. The device clock
// stands at 2026-12-22T18:05:09+01:00 unless a test moves it.

#include <gtest/gtest.h>

#include <string>

#include "frontend/DailyRewardUI.h"
#include "frontend/DailyRewards.h"
#include "frontend/DailyRewardsInterface.h"
#include "frontend/MainMenuController.h"
#include "frontend/RoundTripTime.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/ui.h"

namespace dailytest {

inline constexpr std::int64_t kBaseMicros = 1797959109LL * 1000000;  // 2026-12-22T17:05:09Z
// Minutes ahead of UTC: 60 turns 17:05:09Z into 18:05:09 local time.
inline constexpr int kOffset = 60;

inline int logCount(eng::LogLevel level) {
    int n = 0;
    // The comparison yields 0 or 1, so only lines of exactly this level are counted, not more
    // severe ones.
    for (auto& l : eng::Log::lines()) n += l.level == level;
    return n;
}

inline game::DateTime base() { return game::DateTime::fromLocal({kBaseMicros, kOffset}); }
// The stored form of a claim made `hours` before the base time.
inline std::string claimedHoursAgo(double hours) {
    // Negative hours give a time after the base, as if the clock had been set back since the
    // claim. Fractions carry through: 24 - 2.0 / 3600 hours is 86398 seconds, two short of a day.
    return game::formatRoundTrip(base() - game::TimeSpan::fromSeconds(hours * 3600));
}

inline const eng::Color kClaimColour{0, 1, 0, 1};
inline const eng::Color kUnclaimedColour{0.5f, 0.5f, 0.5f, 1};

// Tests fill this with designated initialisers such as {.keepOpen = true}. These must follow the
// order of declaration, so moving a field can break callers that name several.
struct Options {
    bool window = true;
    bool windowFirst = true;  // component order on the reward object
    bool keepOpen = false;
    bool isErrorConnect = false;
    bool withMenu = true;
};

class DailyRewardsFixture : public ::testing::Test {
protected:
    eng::Engine e;
    // The scene owns these objects. The pointers are good only while the engine that built them
    // still has that scene open.
    game::DailyRewards* rewards = nullptr;
    game::DailyRewardsInterface* window = nullptr;
    eng::UiText* menuCoins = nullptr;
    eng::Node* canvas = nullptr;
    eng::Node* panelReward = nullptr;
    eng::UiText* rewardText = nullptr;
    eng::UiText* timeDue = nullptr;
    eng::UiButton* claim = nullptr;
    eng::UiButton* close = nullptr;
    eng::UiButton* closeReward = nullptr;
    eng::UiScrollView* scroll = nullptr;
    eng::Node* grid = nullptr;

    void SetUp() override {
        // The log is shared by the whole program, so lines from an earlier test would otherwise be
        // found here.
        eng::Log::clear();
        e.clock().set({kBaseMicros, kOffset});
    }

    // The third reward has amount 0, the case in which only the unit is shown.
    std::vector<game::Reward> threeDays() const { return {{"coins", 100, nullptr}, {"coins", 200, nullptr}, {"Bus", 0, nullptr}}; }

    void build(eng::Engine& en, const Options& o) {
        eng::Node* root = en.createNode("DailyRewards");
        eng::Node* templ = nullptr;
        if (o.window) {
            canvas = en.createNode("Canvas", root);
            auto* cv = canvas->add<eng::Canvas>();
            claim = en.createNode("Claim", canvas)->add<eng::UiButton>();
            close = en.createNode("Close", canvas)->add<eng::UiButton>();
            auto* closeWindow = en.createNode("CloseWindow", canvas)->add<eng::UiButton>();
            timeDue = en.createNode("TimeDue", canvas)->add<eng::UiText>();
            eng::Node* scrollNode = en.createNode("Scroll", canvas);
            grid = en.createNode("Grid", scrollNode);
            auto* gridRect = grid->add<eng::UiRect>();
            scroll = scrollNode->add<eng::UiScrollView>([&](eng::UiScrollView& s) {
                s.content = gridRect;
                s.horizontal = false;
                s.vertical = true;
            });
            panelReward = en.createNode("RewardPanel", canvas);
            rewardText = en.createNode("RewardText", panelReward)->add<eng::UiText>();
            closeReward = en.createNode("CloseReward", panelReward)->add<eng::UiButton>();
            panelReward->hide();

            // The template is a root of its own, outside the window, and is hidden once it is
            // complete. The cards that tests look at are the window's own, in the grid.
            templ = en.createNode("CardTemplate");
            auto* day = en.createNode("Day", templ)->add<eng::UiText>();
            auto* amount = en.createNode("Amount", templ)->add<eng::UiText>();
            // Starting in the unclaimed colour lets a test see which cards the window has
            // recoloured.
            auto* bg = en.createNode("Background", templ)->add<eng::UiImage>([](eng::UiImage& i) { i.color = kUnclaimedColour; });
            templ->add<game::DailyRewardUI>([&](game::DailyRewardUI& c) {
                c.showRewardName = true;
                c.textDay = day;
                c.textReward = amount;
                c.imageRewardBackground = bg;
                c.colorClaim = kClaimColour;
            });
            templ->hide();

            // A lambda, so that the window can be added either before or after DailyRewards on the
            // same object; windowFirst picks the side.
            auto addWindow = [&] {
                window = root->add<game::DailyRewardsInterface>([&](game::DailyRewardsInterface& w) {
                    w.canvas = cv;
                    w.dailyRewardPrefab = templ;
                    w.panelReward = panelReward;
                    w.textReward = rewardText;
                    w.buttonCloseReward = closeReward;
                    w.buttonClaim = claim;
                    w.buttonClose = close;
                    w.buttonCloseWindow = closeWindow;
                    w.textTimeDue = timeDue;
                    w.dailyRewardsGroup = grid;
                    w.scrollRect = scroll;
                });
            };
            if (o.windowFirst) addWindow();
            rewards = root->add<game::DailyRewards>([&](game::DailyRewards& d) {
                d.rewards = threeDays();
                d.keepOpen = o.keepOpen;
                d.isErrorConnect = o.isErrorConnect;
                d.errorMessage = "offline";
            });
            if (!o.windowFirst) addWindow();
        } else {
            // Here only the timer exists. The window pointers are left as they were, null in a
            // fresh fixture, so card must not be called.
            rewards = root->add<game::DailyRewards>([&](game::DailyRewards& d) {
                d.rewards = threeDays();
                d.keepOpen = o.keepOpen;
                d.isErrorConnect = o.isErrorConnect;
            });
        }
        if (o.withMenu) {
            eng::Node* menu = en.createNode("Menu");
            menuCoins = en.createNode("Coins", menu)->add<eng::UiText>();
            auto* controller = menu->add<game::MainMenuController>([&](game::MainMenuController& m) {
                m.TotalCoins = {menuCoins};
                m.setEnabled(false);  // only its coin text is wanted here
            });
            // This static pointer outlives the scene, so each build with a menu has to point it at
            // its own controller.
            game::MainMenuController::instance = controller;
        }
    }

    // Opens the menu scene and runs its first frame.
    void open(const Options& o = {}) {
        e.openScene("MainMenu", [&](eng::Engine& en) { build(en, o); });
        e.step(1.0 / 60);
    }

    eng::ProgressStore& store() { return e.store(); }

    // Needs a built window; an index past the last card throws instead of reading beyond the list.
    game::DailyRewardUI* card(std::size_t i) const { return window->dailyRewardsUI.at(i).get(); }
};

}  // namespace dailytest
