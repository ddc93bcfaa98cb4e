// The platform's services in the window: the rewarded video on the failure
// panel played through the on-screen ad, the networks offline, and banners
// drawn where the network puts them, clear of the driving controls.

#include <SDL.h>

#include "client/ad_screen.h"
#include "client/services/platform_services.h"
#include "client_fixture.h"
#include "engine/log.h"
#include "packages/adpresenter.h"
#include "packages/mobileads.h"

namespace clienttest {
namespace {

// The window's presenter for the length of a test, as interactive play has it.
struct Presenter {
    explicit Presenter(client::AdScreen& s) { eng::setAdPresenter(&s); }
    ~Presenter() {
        eng::setAdPresenter(nullptr);
        eng::setAdsOffline(false);
    }
};

class ServicesTest : public ClientTest {
protected:
    // A night parking level that was just lost: its failure panel offers the video.
    void failedNightLevel() {
        play("set key Mode = 1\nset key Level = 0\nset key NightPUnlock = 1");
        ASSERT_TRUE(engine.openScene("Night Parking Lot"));
        play("wait 10 frames\nshow Canvas/FailPanel\nexpect shown Canvas/FailPanel/SkipByVideo");
    }
    // A click on a button of the game's canvas, through the window's events.
    void clickButton(const std::string& path) {
        picture();
        client::Rect r = rectOf(path);
        pushClick(r.cx(), r.cy());
        pumpAndStep(1);
    }
    void pumpAndStep(int frames) {
        for (int i = 0; i < frames; ++i) {
            win.pumpEvents();
            engine.step(1.0 / 60);
        }
    }
};

TEST_F(ServicesTest, TheFailPanelsVideoSkipsTheLevelOnlyWhenWatchedToTheEnd) {
    failedNightLevel();
    client::AdScreen& ads = win.ads();
    Presenter installed(ads);
    ads.skipAfter = 0;

    // Skipped: the ad covered the game and held its sound; nothing changes.
    clickButton("Canvas/FailPanel/SkipByVideo");
    ASSERT_TRUE(ads.showing());
    picture();
    EXPECT_TRUE(engine.listener().interrupted);
    const client::Rect skip = ads.skipButton(winW, winH);
    play("mark");
    pushClick(skip.cx(), skip.cy());
    pumpAndStep(3);
    EXPECT_FALSE(ads.showing());
    picture();
    EXPECT_FALSE(engine.listener().interrupted) << "the game's sound is back";
    play(R"(
expect log-since-mark "Video was skipped."
expect key Level = 0
expect key NightPUnlock = 1
expect shown Canvas/FailPanel
expect hidden Canvas/VideoNotAvailable
)");

    // Offline: no ad comes up and the game shows its no-video panel.
    eng::setAdsOffline(true);
    play("mark");
    clickButton("Canvas/FailPanel/SkipByVideo");
    pumpAndStep(2);
    EXPECT_FALSE(ads.showing());
    play(R"(
expect shown Canvas/VideoNotAvailable
expect log-since-mark "Video failed! No Internet Connection"
expect key Level = 0
)");
    Picture p = picture();
    client::Rect panel = rectOf("Canvas/VideoNotAvailable");
    EXPECT_GT(p.bright(static_cast<int>(panel.x), static_cast<int>(panel.y), static_cast<int>(panel.w),
                       static_cast<int>(panel.h)),
              0.0)
        << "the no-video panel's text is on screen";
    eng::setAdsOffline(false);
    play("hide Canvas/VideoNotAvailable");

    // Watched to the end: the next level opens and is loaded.
    ads.length = 0.2;
    clickButton("Canvas/FailPanel/SkipByVideo");
    ASSERT_TRUE(ads.showing());
    SDL_Delay(300);
    pumpAndStep(4);
    EXPECT_FALSE(ads.showing());
    play(R"(
expect key Level = 1
expect key NightPUnlock = 2
wait 2 frames
expect scene "Night Parking Lot"
expect hidden Canvas/FailPanel
)");
}

TEST_F(ServicesTest, BannersShowWhereTheNetworkPutsThemAndGoWhenHidden) {
    ASSERT_TRUE(engine.openScene("Night Parking Lot"));
    play("wait-until shown Canvas/DrivingUI/Controls within 20s");
    auto top = eng::BannerView::Create("test-top", eng::AdSize::Banner, eng::AdPosition::Top);
    auto corner = eng::BannerView::Create("test-corner", eng::AdSize::MediumRectangle, eng::AdPosition::BottomRight);
    for (auto& b : {top, corner}) {
        b->LoadAd(eng::AdRequest::Builder().Build());
        b->Show();
    }
    picture();  // lays the canvas out
    const auto controls = client::PlatformServices::drivingControls(engine, win.canvas());
    ASSERT_FALSE(controls.empty());
    const client::Rect t = client::PlatformServices::bannerRect(eng::AdPosition::Top, eng::AdSize::Banner, winW, winH);
    EXPECT_FLOAT_EQ(t.y, 0);
    EXPECT_FLOAT_EQ(t.cx(), winW / 2.0f);
    EXPECT_FLOAT_EQ(t.w, 320);
    // The bottom-right rectangle would sit on the pedals: it keeps clear of every control.
    const client::Rect c = client::PlatformServices::bannerRect(eng::AdPosition::BottomRight,
                                                                eng::AdSize::MediumRectangle, winW, winH, controls);
    for (const client::Rect& k : controls)
        EXPECT_FALSE(c.x < k.x + k.w && k.x < c.x + c.w && c.y < k.y + k.h && k.y < c.y + c.h)
            << "banner " << c.x << "," << c.y << " " << c.w << "x" << c.h << " covers a control at " << k.x << ","
            << k.y;
    EXPECT_NEAR(c.y + c.h, winH, 1) << "still on the bottom edge";

    auto inset = [](client::Rect r) { return client::Rect{r.x + 10, r.y + 10, r.w - 20, r.h - 20}; };
    Picture shown = picture();
    EXPECT_GT(shown.share(inset(t), 237, 237, 230, 20), 0.5) << "the top banner's placeholder";
    EXPECT_GT(shown.share(inset(c), 237, 237, 230, 20), 0.5) << "the moved corner banner";
    top->Hide();
    corner->Destroy();
    Picture gone = picture();
    EXPECT_LT(gone.share(inset(t), 237, 237, 230, 20), 0.2);
    EXPECT_LT(gone.share(inset(c), 237, 237, 230, 20), 0.2);
}

TEST_F(ServicesTest, TheShopsRewardedAdPaysOnlyWhenPlayedToTheEnd) {
    ASSERT_TRUE(engine.openScene(0));
    play(kToMainMenu + R"(
mark
click Canvas/MainScreen/Shop
wait-until log-since-mark "HandleRewardedAdLoaded event received" within 3s
)");
    client::AdScreen& ads = win.ads();
    Presenter installed(ads);
    ads.length = 100;
    // The shop's buttons are pressed through the engine while its panel is still sliding in.
    play("click Canvas/Shop/WatchAd");
    pumpAndStep(3);
    ASSERT_TRUE(ads.showing());
    const client::Rect close = ads.closeButton(winW, winH);
    play("mark");
    pushClick(close.cx(), close.cy());
    pumpAndStep(5);
    EXPECT_FALSE(ads.showing());
    play(R"(
wait-until log-since-mark "HandleRewardedAdClosed event received" within 2s
expect key TotalCoins = 0
)");
    // The player's own clicks go on to the game once the ad is gone.
    clickButton("Canvas/Shop/Close");
    play("expect hidden Canvas/Shop\nmark");
    clickButton("Canvas/MainScreen/Shop");
    play("wait-until log-since-mark \"HandleRewardedAdLoaded event received\" within 3s");

    ads.length = 0.2;
    play("mark\nclick Canvas/Shop/WatchAd");
    pumpAndStep(3);
    ASSERT_TRUE(ads.showing());
    SDL_Delay(300);
    pumpAndStep(5);
    play(R"(
wait-until log-since-mark "Congratulation You Recevie 1000 Coins" within 2s
expect key TotalCoins = 1000
)");
}

TEST(BannerPlace, EachPositionAndSizeOnA1080pWindow) {
    using P = eng::AdPosition;
    using S = eng::AdSize;
    struct Case {
        P pos;
        S size;
        client::Rect want;
    } cases[] = {
        {P::Top, S::Banner, {720, 0, 480, 75}},
        {P::Bottom, S::LargeBanner, {720, 930, 480, 150}},
        {P::TopLeft, S::MediumRectangle, {0, 0, 450, 375}},
        {P::TopRight, S::IABBanner, {1218, 0, 702, 90}},
        {P::BottomLeft, S::Banner, {0, 1005, 480, 75}},
        {P::BottomRight, S::Leaderboard, {828, 945, 1092, 135}},
        {P::Center, S::MediumRectangle, {735, 352.5f, 450, 375}},
        {P::Bottom, S::SmartBanner, {0, 1005, 1920, 75}},
    };
    for (const Case& c : cases) {
        const client::Rect r = client::PlatformServices::bannerRect(c.pos, c.size, 1920, 1080);
        SCOPED_TRACE(std::string(eng::adPositionName(c.pos)) + " " + eng::adSizeName(c.size));
        EXPECT_FLOAT_EQ(r.x, c.want.x);
        EXPECT_FLOAT_EQ(r.y, c.want.y);
        EXPECT_FLOAT_EQ(r.w, c.want.w);
        EXPECT_FLOAT_EQ(r.h, c.want.h);
    }
    // A gap narrower than the banner shrinks it, keeping its shape and its edge.
    const std::vector<client::Rect> pedals{{0, 900, 800, 180}, {1200, 900, 720, 180}};
    const client::Rect r = client::PlatformServices::bannerRect(P::Bottom, S::Leaderboard, 1920, 1080, pedals);
    EXPECT_FLOAT_EQ(r.x, 800);
    EXPECT_FLOAT_EQ(r.w, 400);
    EXPECT_NEAR(r.h, 135 * 400 / 1092.0, 0.01);
    EXPECT_FLOAT_EQ(r.y + r.h, 1080);
}

TEST_F(ServicesTest, VibrationWithoutAPadAndTheGamesWindowRequests) {
    ASSERT_TRUE(engine.openScene("Night Parking Lot"));
    picture();
    const char* line = "Vibration: no game pad to rumble";
    const int before = eng::Log::count(line);
    engine.app().vibrate();
    picture();
    EXPECT_EQ(win.services().rumbles(), 0);
    EXPECT_EQ(eng::Log::count(line), before + 1);
    ASSERT_FALSE(eng::Log::lines().empty());
    EXPECT_EQ(eng::Log::lines().back().level, eng::LogLevel::Info) << "not shown on the terminal";

    engine.app().setResolution(1000, 600, false);
    picture();
    win.pumpEvents();
    EXPECT_EQ(win.width(), 1000);
    EXPECT_EQ(win.height(), 600);
}

}  // namespace
}  // namespace clienttest
