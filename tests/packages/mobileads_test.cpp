/*
 * Drives rewarded ads and banners through loading, showing and closing against a scripted ad
 * service, with no network. Tests queue or set the answers on `mobileAds()`, then step the engine,
 * since the callbacks come from frames and not from the calls themselves. The rewarded ad's
 * callbacks add to one list of strings, so the checks cover order as well as content.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine.h"
#include "packages/mobileads.h"

using namespace eng;

namespace {

struct mobileadsTest : ::testing::Test {
    Engine e;
    std::vector<std::string> events;
    std::shared_ptr<RewardedAd> rewarded() {
        auto ad = RewardedAd::Create("pub-1/2");
        ad->OnAdLoaded = [this] { events.push_back("loaded"); };
        ad->OnAdFailedToLoad = [this](const std::string& m) { events.push_back("failedToLoad:" + m); };
        ad->OnAdOpening = [this] { events.push_back("opening"); };
        ad->OnAdFailedToShow = [this](const std::string& m) { events.push_back("failedToShow:" + m); };
        ad->OnUserEarnedReward = [this](const Reward& r) {
            events.push_back("reward:" + std::to_string(static_cast<int>(r.Amount)) + " " + r.Type);
        };
        ad->OnAdClosed = [this] { events.push_back("closed"); };
        return ad;
    }
};

TEST_F(mobileadsTest, LoadAnswersAfterTheConfiguredFramesNeverInsideTheCall) {
    // The 3 is the number of frames until the answer: nothing after two steps, loaded on the
    // third.
    mobileAds().nextLoads.push_back({3, ""});
    auto ad = rewarded();
    ad->LoadAd(AdRequest::Builder().Build());
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(ad->loading());
    e.stepFrames(2);
    EXPECT_FALSE(ad->IsLoaded());
    e.step(1.0 / 60);
    EXPECT_TRUE(ad->IsLoaded());
    EXPECT_EQ(events, std::vector<std::string>{"loaded"});
}

TEST_F(mobileadsTest, FailedLoadCarriesItsMessage) {
    mobileAds().defaultLoad = {1, "Network error"};
    auto ad = rewarded();
    ad->LoadAd(AdRequest::Builder().Build());
    e.step(1.0 / 60);
    EXPECT_FALSE(ad->IsLoaded());
    EXPECT_FALSE(ad->loading());
    EXPECT_EQ(events, std::vector<std::string>{"failedToLoad:Network error"});
}

TEST_F(mobileadsTest, ShowPlaysOnceWithTheConfiguredReward) {
    // The last value is how many frames the ad plays. It opens on the first step after Show, is
    // still open on the second, and pays and closes on the third.
    mobileAds().defaultShow = {"", 25, "coins", 2};
    auto ad = rewarded();
    ad->LoadAd(AdRequest::Builder().Build());
    e.step(1.0 / 60);
    ad->Show();
    // Show uses the ad up at once, before it has even opened.
    EXPECT_FALSE(ad->IsLoaded());
    e.step(1.0 / 60);
    EXPECT_EQ(events.back(), "opening");
    e.step(1.0 / 60);
    EXPECT_EQ(events.back(), "opening");
    e.step(1.0 / 60);
    EXPECT_EQ(events, (std::vector<std::string>{"loaded", "opening", "reward:25 coins", "closed"}));
    ad->Show();  // played already
    e.step(1.0 / 60);
    EXPECT_EQ(events.back(), "failedToShow:The ad is not ready to be shown.");
    // The refused second Show is not counted.
    EXPECT_EQ(mobileAds().rewardedShows(), 1);
}

TEST_F(mobileadsTest, ShowFailureIsConfigurable) {
    // Only the message is given; the other fields keep their defaults.
    mobileAds().nextShows.push_back({"Ad expired"});
    auto ad = rewarded();
    ad->LoadAd(AdRequest::Builder().Build());
    e.step(1.0 / 60);
    ad->Show();
    // More frames than the failure needs, so a stray opening or close would be caught too.
    e.stepFrames(3);
    EXPECT_EQ(events, (std::vector<std::string>{"loaded", "failedToShow:Ad expired"}));
}

TEST_F(mobileadsTest, DroppedAdStillDeliversAndBannersLoadAtTheirPlace) {
    {
        auto ad = rewarded();
        // The test's only pointer to the ad ends with this block, before the load has answered.
        // The answer must still arrive, as "loaded" below shows.
        ad->LoadAd(AdRequest::Builder().Build());
    }
    auto banner = BannerView::Create("pub-1/3", AdSize::MediumRectangle, AdPosition::TopRight);
    bool bannerLoaded = false;
    banner->OnAdLoaded = [&] { bannerLoaded = true; };
    banner->LoadAd(AdRequest::Builder().Build());
    EXPECT_FALSE(banner->shown());
    e.step(1.0 / 60);
    EXPECT_EQ(events, std::vector<std::string>{"loaded"});
    EXPECT_TRUE(bannerLoaded);
    EXPECT_TRUE(banner->shown());
    EXPECT_EQ(adPixels(banner->size()).width, 300);
    EXPECT_EQ(adPixels(banner->size()).height, 250);
    banner->Destroy();
    EXPECT_FALSE(banner->shown());
    // Nothing may stay queued once the ads are done and the banner is destroyed.
    EXPECT_EQ(mobileAds().pendingEvents(), 0u);
}

}  // namespace
