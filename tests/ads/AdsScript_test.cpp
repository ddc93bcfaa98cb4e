/*
 * Drives the ad manager through a scripted ad network and checks what reaches the log, the store
 * and the network's own counters. The fixture opens a scene holding one manager, and a test asks
 * for a load or a show and then steps frames to let its handlers run. The network is reached
 * through mobileAds(), where a test queues outcomes in nextLoads and nextShows or changes the
 * defaults, and this has to happen before the call it should affect. Coins are read back from the
 * engine's store under TotalCoins.
 */
#include <gtest/gtest.h>

#include <climits>

#include "ads/AdsScript.h"
#include "ads/Adsintialization.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "packages/mobileads.h"
#include "packages/videoads.h"

using namespace eng;
using game::AdsScript;

namespace {

struct AdsScriptTest : ::testing::Test {
    Engine e;
    // Belongs to the Menu scene, so it must not be used once a test has opened another scene.
    AdsScript* ads = nullptr;
    void SetUp() override {
        Log::clear();
        e.addScene("Splash", [](Engine&) {});
        e.addScene("Start Loading", [](Engine&) {});
        // Almost stops time before the manager exists, so the first test can see that the scale is
        // back at 1 afterwards.
        e.setTimeScale(0.00001f);
        e.openScene("Menu", [this](Engine& en) {
            ads = en.createNode("Ads")->add<AdsScript>([](AdsScript& a) { a.RewardedAds_ID = "pub-1/42"; });
        });
    }
    void step(int n = 1) { e.stepFrames(n); }
};

TEST_F(AdsScriptTest, CreationRestoresTimeAndBecomesTheInstance) {
    EXPECT_FLOAT_EQ(e.timeScale(), 1);
    EXPECT_EQ(AdsScript::instance.get(), ads);
    EXPECT_EQ(game::ads(), ads);
}

// Opening another scene takes the manager away. The log is cleared after that, so the error has to
// come from the game::ads() call itself.
TEST_F(AdsScriptTest, MissingInstanceIsReportedNotFollowed) {
    e.openScene("Empty", [](Engine&) {});
    Log::clear();
    EXPECT_EQ(game::ads(), nullptr);
    EXPECT_TRUE(Log::has(LogLevel::Error, "AdsScript instance missing"));
}

// The log was last cleared before the manager was created, so a count of two also shows that
// creation and both Remove calls log nothing.
TEST_F(AdsScriptTest, BannerHooksOnlyLog) {
    ads->ShowBanner("TopCenter");
    ads->ShowBanner2("TopLeftBig");
    ads->RemoveBanner();
    ads->RemoveBanner2();
    EXPECT_TRUE(Log::has(LogLevel::Info, "ShowBanner: TopCenter"));
    EXPECT_TRUE(Log::has(LogLevel::Info, "ShowBanner2: TopLeftBig"));
    EXPECT_EQ(Log::lines().size(), 2u);
    EXPECT_EQ(ads->bannerView, nullptr);
    EXPECT_TRUE(mobileAds().banners().empty());
}

// The placement text is matched exactly, case included: the lower-case spelling leaves bannerView
// null just as an unknown placement does.
TEST_F(AdsScriptTest, BannerRequestPlacesOnlyTheMediumRectangle) {
    ads->BannerRequest("TopCenter");
    ads->BannerRequest("top_right_mediumrectangle");
    EXPECT_EQ(ads->bannerView, nullptr);
    ads->BannerRequest("top_right_MediumRectangle");
    ASSERT_NE(ads->bannerView, nullptr);
    EXPECT_EQ(ads->bannerView->adUnitId(), ads->BannerAD_ID);
    EXPECT_EQ(ads->bannerView->size(), AdSize::MediumRectangle);
    EXPECT_EQ(ads->bannerView->position(), AdPosition::TopRight);
    EXPECT_EQ(ads->bannerView->requestCount(), 1);
    step();
    EXPECT_TRUE(ads->bannerView->shown());
}

TEST_F(AdsScriptTest, BannerSlotsUseTheirOwnUnitsAndReplaceTheirBanner) {
    ads->Request_Banner(AdSize::Banner, AdPosition::Top);
    auto first = ads->bannerView;
    ads->LoadBannerAD(AdSize::Leaderboard, AdPosition::Bottom);
    ads->LoadBannerAD2(AdSize::LargeBanner, AdPosition::BottomLeft);
    EXPECT_NE(ads->bannerView, first);
    EXPECT_EQ(ads->bannerView->size(), AdSize::Leaderboard);
    EXPECT_EQ(ads->bannerView2->adUnitId(), ads->BannerAD_ID2);
    EXPECT_EQ(ads->bannerView2->position(), AdPosition::BottomLeft);
    // The network's list still counts the replaced banner: two made for the first slot and one for
    // the second.
    EXPECT_EQ(mobileAds().banners().size(), 3u);
}

// The balance goes from 7 to 1007 on each pass, whether the network reports 10, 1000 or 250.5; the
// reported amount and type reach only the log.
TEST_F(AdsScriptTest, RewardedAdPaysAThousandWhateverTheNetworkReports) {
    for (double reported : {10.0, 1000.0, 250.5}) {
        Engine en;
        Log::clear();
        AdsScript* a = nullptr;
        en.openScene("Menu", [&](Engine& x) { a = x.createNode("Ads")->add<AdsScript>(); });
        en.store().writeInt("TotalCoins", 7);
        mobileAds().defaultShow.rewardAmount = reported;
        mobileAds().defaultShow.rewardType = "gems";
        a->LoadRewardedAd();
        // The load has only been requested here, so the manager logs False; the ad counts as
        // loaded after the next step.
        EXPECT_TRUE(Log::has("False"));
        en.step(1.0 / 60);
        EXPECT_TRUE(Log::has("HandleRewardedAdLoaded event received"));
        EXPECT_TRUE(a->CheckRewardedVideoLoaded());
        a->ShowRewardedVideo();
        en.stepFrames(3);
        EXPECT_TRUE(Log::has("HandleRewardedAdOpening event received"));
        // Whole amounts are logged without decimals, 10.0 as "10"; std::to_string on the double
        // itself would give "10.000000".
        const std::string amount = reported == 250.5 ? "250.5" : std::to_string(static_cast<int>(reported));
        EXPECT_TRUE(Log::has("HandleRewardedAdRewarded event received for " + amount + " gems"));
        EXPECT_TRUE(Log::has("Congratulation You Recevie 1000 Coins"));
        EXPECT_TRUE(Log::has("HandleRewardedAdClosed event received"));
        EXPECT_EQ(en.store().readInt("TotalCoins"), 1007);
    }
}

// The show lasts five frames and the scene changes before the first of them, so the reward arrives
// when no manager exists. Paying it therefore must not depend on the manager being alive, while
// the closed handler has to drop out with it.
TEST_F(AdsScriptTest, RewardArrivingAfterTheManagersSceneIsGoneIsStillPaid) {
    ads->LoadRewardedAd();
    step();
    ASSERT_TRUE(ads->CheckRewardedVideoLoaded());
    MobileAds::ShowOutcome slow;
    slow.frames = 5;
    mobileAds().nextShows.push_back(slow);
    ads->ShowRewardedVideo();
    e.openScene("Elsewhere", [](Engine&) {});
    ASSERT_EQ(AdsScript::instance.get(), nullptr);
    step(10);
    EXPECT_TRUE(Log::has("Congratulation You Recevie 1000 Coins"));
    EXPECT_EQ(e.store().readInt("TotalCoins"), 1000);
    // The manager's other handlers went with it.
    EXPECT_FALSE(Log::has("HandleRewardedAdClosed event received"));
}

// INT_MAX - 5 plus 1000 does not fit in an int, so the balance must stop at INT_MAX and not wrap
// to a negative number. The handler is called directly, without a show.
TEST_F(AdsScriptTest, RewardSaturatesTheBalance) {
    e.store().writeInt("TotalCoins", INT_MAX - 5);
    ads->HandleUserEarnedReward(Reward{"coins", 1});
    EXPECT_EQ(e.store().readInt("TotalCoins"), INT_MAX);
}

// With loads of five frames, the first show finds nothing ready and is ignored. The one after
// step(5) plays and at once creates the second ad, which is still loading when the next show is
// tried. Three frames later the reward is in, and after six the second ad is ready to play.
TEST_F(AdsScriptTest, ShowFetchesTheNextAdAndASecondShowWaitsForIt) {
    mobileAds().defaultLoad.frames = 5;
    ads->LoadRewardedAd();
    ads->ShowRewardedVideo();  // still loading: nothing
    EXPECT_EQ(mobileAds().rewardedShows(), 0);
    step(5);
    auto played = ads->rewardedAds;
    ads->ShowRewardedVideo();
    EXPECT_EQ(mobileAds().rewardedShows(), 1);
    EXPECT_NE(ads->rewardedAds, played);  // the next one is on its way
    EXPECT_EQ(mobileAds().rewardedCreated(), 2);
    ads->ShowRewardedVideo();
    EXPECT_EQ(mobileAds().rewardedShows(), 1);
    step(3);
    EXPECT_EQ(e.store().readInt("TotalCoins"), 1000);
    step(3);
    ads->ShowRewardedVideo();
    EXPECT_EQ(mobileAds().rewardedShows(), 2);
}

// No load was requested, so both the show and the check must cope with having no ad at all.
TEST_F(AdsScriptTest, ShowBeforeAnyLoadDoesNothing) {
    ads->ShowRewardedVideo();
    EXPECT_FALSE(ads->CheckRewardedVideoLoaded());
    EXPECT_TRUE(Log::has("False"));
    step(3);
    EXPECT_EQ(mobileAds().rewardedShows(), 0);
}

// Each queued outcome applies to one request: the first load fails with the given text, the second
// falls back to the default and succeeds, and then its show fails. A failed show must leave the
// balance at 0.
TEST_F(AdsScriptTest, LoadAndShowFailuresAreOnlyLogged) {
    mobileAds().nextLoads.push_back({1, "No fill"});
    ads->LoadRewardedAd();
    step();
    EXPECT_TRUE(Log::has("HandleRewardedAdFailedToLoad event received with message: No fill"));
    EXPECT_FALSE(ads->CheckRewardedVideoLoaded());

    ads->LoadRewardedAd();
    step();
    mobileAds().nextShows.push_back({"Internal error"});
    ads->ShowRewardedVideo();
    step(3);
    EXPECT_TRUE(Log::has("HandleRewardedAdFailedToShow event received with message: Internal error"));
    EXPECT_EQ(e.store().readInt("TotalCoins"), 0);
}

TEST_F(AdsScriptTest, LoadingEntriesGoToTheSceneAfterTheSplash) {
    ads->LoadingMain();
    // No frame is stepped after the call, so the scene change is still waiting and can be read
    // here.
    EXPECT_EQ(e.pendingScene(), std::optional<std::string>("Start Loading"));
}

TEST_F(AdsScriptTest, InitializationBringsTheVideoNetworkUpOncePerRun) {
    e.createNode("Init")->add<game::Adsintialization>([](game::Adsintialization& i) { i.gameId = "7654321"; });
    step();
    EXPECT_TRUE(videoAds().initialized());
    EXPECT_EQ(videoAds().gameId(), "7654321");
    // This second component is given no gameId. It takes over as the instance, but the network
    // must keep the first id, which shows that it was not initialized again.
    auto* again = e.createNode("Init2")->add<game::Adsintialization>();
    step();
    EXPECT_EQ(game::Adsintialization::instance.get(), again);
    EXPECT_EQ(videoAds().gameId(), "7654321");
    again->Loading();
    EXPECT_EQ(e.pendingScene(), std::optional<std::string>("Start Loading"));
}

}  // namespace
