/*
 * Works the reward window through its buttons and the engine's clock, then checks what a player
 * would see: cards, countdown, pop-up and the buttons on offer. Saved progress goes into the store
 * before the scene opens, so that the window starts from it. Tests that loop over cases make a new
 * engine for each, with its own clock and store, and the fixture's pointers then follow the scene
 * built last.
 */
#include <gtest/gtest.h>

#include "DailyRewardsFixture.h"

using namespace dailytest;
using game::DailyRewardState;

using DailyRewardsWindow = DailyRewardsFixture;

namespace {
// Lists the states in card order, day 1 first, so that one comparison covers the whole row.
std::vector<DailyRewardState> states(const game::DailyRewardsInterface& w) {
    std::vector<DailyRewardState> out;
    for (auto& c : w.dailyRewardsUI) out.push_back(c->state);
    return out;
}
}  // namespace

TEST_F(DailyRewardsWindow, OpensOnAClaimableDayWithOneCardPerDay) {
    open();
    // Stops the test on a wrong count, since the lines below reach for the third card.
    ASSERT_EQ(window->dailyRewardsUI.size(), 3u);
    EXPECT_EQ(grid->childCount(), 3u);
    EXPECT_EQ(card(0)->textDay->text(), "Day 1");
    EXPECT_EQ(card(2)->textDay->text(), "Day 3");
    EXPECT_EQ(card(1)->textReward->text(), "200 coins");
    EXPECT_EQ(card(2)->textReward->text(), "Bus");  // nothing to count: the unit alone
    EXPECT_EQ(card(0)->node().localScale(), (eng::Vec3{1, 1, 0}));
    // The template is hidden, so a card made from it is active only if the window shows it.
    EXPECT_TRUE(card(0)->node().activeInTree());

    EXPECT_TRUE(canvas->shown());
    EXPECT_EQ(states(*window), (std::vector<DailyRewardState>{DailyRewardState::UNCLAIMED_AVAILABLE,
                                                              DailyRewardState::UNCLAIMED_UNAVAILABLE,
                                                              DailyRewardState::UNCLAIMED_UNAVAILABLE}));
    EXPECT_EQ(card(0)->imageRewardBackground->color, kClaimColour);
    EXPECT_EQ(card(1)->imageRewardBackground->color, kUnclaimedColour);
    EXPECT_TRUE(claim->node().shown());
    // Claim and close take turns: close is hidden while a reward waits, and the two swap once it
    // is claimed.
    EXPECT_FALSE(close->node().shown());
    EXPECT_EQ(timeDue->text(), "Claim your Reward!");
    EXPECT_TRUE(window->readyToClaim);
}

TEST_F(DailyRewardsWindow, AmountAloneWhenTheCardHidesTheUnit) {
    e.openScene("MainMenu", [&](eng::Engine& en) {
        build(en, {});
        // Changes the template after build but before the first frame, so the cards made from it
        // take over the setting.
        en.findByPath("CardTemplate")->get<game::DailyRewardUI>()->showRewardName = false;
    });
    e.step(1.0 / 60);
    EXPECT_EQ(card(0)->textReward->text(), "100");
    EXPECT_EQ(card(2)->textReward->text(), "Bus");
}

TEST_F(DailyRewardsWindow, ClaimShowsThePopUpThenCountsDown) {
    open();
    ASSERT_TRUE(claim->click());
    EXPECT_TRUE(panelReward->shown());
    EXPECT_EQ(rewardText->text(), "You got 100 coins!");
    EXPECT_TRUE(eng::Log::has("reward : 100 coins"));
    EXPECT_EQ(menuCoins->text(), "100");
    EXPECT_EQ(states(*window), (std::vector<DailyRewardState>{DailyRewardState::CLAIMED,
                                                              DailyRewardState::UNCLAIMED_UNAVAILABLE,
                                                              DailyRewardState::UNCLAIMED_UNAVAILABLE}));
    // A claimed day keeps the colour of a claimable one, so colour alone does not tell the two
    // apart.
    EXPECT_EQ(card(0)->imageRewardBackground->color, kClaimColour);
    EXPECT_FALSE(claim->node().shown());
    EXPECT_TRUE(close->node().shown());
    EXPECT_FALSE(window->readyToClaim);

    e.step(1.0 / 60);
    // The next day opens 24 hours after the claim. One frame later slightly less than that is
    // left, and the fraction of a second is cut off.
    EXPECT_EQ(timeDue->text(), "Come back in 23:59:59");
    // 3661 seconds are 1:01:01, and 23:59:59 less that is 22:58:58.
    e.stepSeconds(3600 + 61);
    EXPECT_EQ(timeDue->text(), "Come back in 22:58:58");

    ASSERT_TRUE(closeReward->click());
    EXPECT_FALSE(panelReward->shown());
    EXPECT_FALSE(canvas->shown());  // nothing left to claim: the window goes with the pop-up
}

TEST_F(DailyRewardsWindow, ClosingThePopUpKeepsTheWindowOnlyWhenKeptOpen) {
    for (bool keepOpen : {false, true}) {
        // A new engine for each pass leaves day 1 claimable again; a shared one would carry the
        // first pass's claim into the second.
        eng::Engine en;
        en.clock().set({kBaseMicros, kOffset});
        en.openScene("MainMenu", [&](eng::Engine& x) { build(x, {.keepOpen = keepOpen}); });
        en.step(1.0 / 60);
        ASSERT_TRUE(canvas->shown());
        ASSERT_TRUE(claim->click());
        ASSERT_TRUE(closeReward->click());
        EXPECT_FALSE(panelReward->shown());
        EXPECT_EQ(canvas->shown(), keepOpen) << keepOpen;
        if (keepOpen) {
            // A window that is kept open can still be closed by its own button.
            ASSERT_TRUE(close->click());
            EXPECT_FALSE(canvas->shown());
        }
    }
}

TEST_F(DailyRewardsWindow, PopUpNamesARewardWithoutAmountByItsUnit) {
    store().writeInt("LastReward", 2);
    // 30 hours are past the 24 hour wait, so day 3 is open after the two days already claimed.
    store().writeString("LastRewardTime", claimedHoursAgo(30));
    open();
    EXPECT_EQ(rewards->availableReward, 3);
    ASSERT_TRUE(claim->click());
    EXPECT_EQ(rewardText->text(), "You got Bus!");
}

TEST_F(DailyRewardsWindow, CountdownShowsHoursWithinTheDay) {
    // A clock set back 5 hours: 29 hours to wait; the day is not part of the hours shown.
    store().writeInt("LastReward", 1);
    store().writeString("LastRewardTime", claimedHoursAgo(-5));
    open();
    // After the first frame just under 29 hours are left, which is one day and 04:59:59.
    EXPECT_EQ(timeDue->text(), "Come back in 04:59:59");
    EXPECT_FALSE(canvas->shown());
}

TEST_F(DailyRewardsWindow, CountdownRunsOutIntoAClaimableDay) {
    store().writeInt("LastReward", 1);
    store().writeString("LastRewardTime", claimedHoursAgo(24 - 2.0 / 3600));  // two seconds to go
    open({.keepOpen = true});
    EXPECT_TRUE(canvas->shown());
    EXPECT_FALSE(window->readyToClaim);
    // The first frame has used a sixtieth of the two seconds, so about 1.98 are left and show as
    // 1.
    EXPECT_EQ(timeDue->text(), "Come back in 00:00:01");
    // 2.1 seconds carry the clock past what is left, with a little to spare.
    e.stepSeconds(2.1);
    EXPECT_TRUE(window->readyToClaim);
    EXPECT_EQ(rewards->availableReward, 2);
    EXPECT_EQ(timeDue->text(), "Claim your Reward!");
    EXPECT_TRUE(claim->node().shown());
    EXPECT_EQ(states(*window), (std::vector<DailyRewardState>{DailyRewardState::CLAIMED,
                                                              DailyRewardState::UNCLAIMED_AVAILABLE,
                                                              DailyRewardState::UNCLAIMED_UNAVAILABLE}));
}

TEST_F(DailyRewardsWindow, StaysClosedWhenNothingIsClaimableUnlessKeptOpen) {
    for (bool keepOpen : {false, true}) {
        eng::Engine en;
        en.clock().set({kBaseMicros, kOffset});
        en.store().writeInt("LastReward", 1);
        // Three hours after a claim 21 are still to wait, so no day is open.
        en.store().writeString("LastRewardTime", claimedHoursAgo(3));
        en.openScene("MainMenu", [&](eng::Engine& x) { build(x, {.keepOpen = keepOpen}); });
        en.step(1.0 / 60);
        EXPECT_EQ(canvas->shown(), keepOpen);
        EXPECT_FALSE(claim->node().shown());
        // Shown is the button's own flag, so it is true even when the canvas around it is hidden.
        EXPECT_TRUE(close->node().shown());
    }
}

TEST_F(DailyRewardsWindow, FailedInitialisationKeepsTheWindowClosed) {
    // Nothing has been claimed, so day 1 would normally open the window; the failure alone keeps
    // it shut.
    open({.isErrorConnect = true});
    EXPECT_FALSE(canvas->shown());
}

TEST_F(DailyRewardsWindow, ListensOnlyWhileShown) {
    open();
    // One listener for each event matters: a second would handle the same claim twice.
    EXPECT_EQ(rewards->onClaimPrize.size(), 1u);
    EXPECT_EQ(rewards->onInitialize.size(), 1u);
    window->setEnabled(false);
    EXPECT_EQ(rewards->onClaimPrize.size(), 0u);
    EXPECT_EQ(rewards->onInitialize.size(), 0u);
    // Called on the timer directly. With the window no longer listening, nothing raises the
    // pop-up.
    rewards->ClaimPrize();
    EXPECT_FALSE(panelReward->shown());
    window->setEnabled(true);
    EXPECT_EQ(rewards->onClaimPrize.size(), 1u);
}

TEST_F(DailyRewardsWindow, CardsAreRightWhateverTheComponentOrder) {
    // Puts the timer ahead of the window on their shared object; the cards must come out the same
    // as in the default order.
    open({.windowFirst = false});
    ASSERT_EQ(window->dailyRewardsUI.size(), 3u);
    EXPECT_TRUE(canvas->shown());
    EXPECT_EQ(card(0)->state, DailyRewardState::UNCLAIMED_AVAILABLE);
    EXPECT_EQ(card(0)->imageRewardBackground->color, kClaimColour);
    EXPECT_TRUE(claim->node().shown());
}

TEST_F(DailyRewardsWindow, ScrollsToTheCardAfterTheLastClaimedDay) {
    struct Case {
        int lastReward;
        double hoursAgo;
        float want;
    };
    // Day 2 open after day 1: the second of three cards. Day 3 taken today:
    // no card follows it, so the last card.
    for (const Case& c : {Case{1, 25, 1.0f / 3}, Case{3, 3, 2.0f / 3}}) {
        eng::Engine en;
        en.clock().set({kBaseMicros, kOffset});
        en.store().writeInt("LastReward", c.lastReward);
        en.store().writeString("LastRewardTime", claimedHoursAgo(c.hoursAgo));
        en.openScene("MainMenu", [&](eng::Engine& x) { build(x, {.keepOpen = true}); });
        en.step(1.0 / 60);
        // The position is the card's index divided by the number of cards. After day 1 the index
        // is 1, giving 1/3; after day 3 it would be 3 but is held at the last card, 2, giving 2/3.
        EXPECT_FLOAT_EQ(scroll->normalizedPosition.y, c.want) << c.lastReward;
    }
}

TEST_F(DailyRewardsWindow, DebugButtonsMoveTheClock) {
    eng::UiButton* advanceDay = nullptr;
    eng::UiButton* advanceHour = nullptr;
    eng::UiButton* reset = nullptr;
    eng::Node* debugPanel = nullptr;
    store().writeInt("LastReward", 1);
    store().writeString("LastRewardTime", claimedHoursAgo(1));
    e.openScene("MainMenu", [&](eng::Engine& en) {
        build(en, {.keepOpen = true});
        debugPanel = en.createNode("Debug", canvas);
        advanceDay = en.createNode("Day", debugPanel)->add<eng::UiButton>();
        advanceHour = en.createNode("Hour", debugPanel)->add<eng::UiButton>();
        reset = en.createNode("Reset", debugPanel)->add<eng::UiButton>();
        // These are set after build, once the window exists, but still inside the scene's builder,
        // so the window has its debug controls before the first frame.
        window->isDebug = true;
        window->panelDebug = debugPanel;
        window->buttonAdvanceDay = advanceDay;
        window->buttonAdvanceHour = advanceHour;
        window->buttonReset = reset;
    });
    e.step(1.0 / 60);
    EXPECT_TRUE(debugPanel->shown());
    // Zero means that no day can be claimed: only one hour has passed since day 1 was taken.
    EXPECT_EQ(rewards->availableReward, 0);
    advanceHour->click();
    EXPECT_EQ(rewards->debugTime, game::TimeSpan::fromHours(1));
    advanceDay->click();
    // The debug time now stands at 25 hours. With the hour since the claim that makes 26, past the
    // 24 needed, so day 2 opens.
    EXPECT_EQ(rewards->availableReward, 2);
    EXPECT_TRUE(claim->node().shown());
    claim->click();
    // The claim saves the debug time in whole hours: one day and one hour make 25.
    EXPECT_EQ(store().readInt("DebugTime"), 25);

    reset->click();
    EXPECT_FALSE(store().hasKey("LastRewardTime"));
    EXPECT_EQ(rewards->debugTime, game::TimeSpan{});
    e.step(1.0 / 60);
    // With the saved claim gone the count starts over, so day 1 is on offer again after a frame.
    EXPECT_EQ(rewards->availableReward, 1);
    EXPECT_TRUE(claim->node().shown());
}
