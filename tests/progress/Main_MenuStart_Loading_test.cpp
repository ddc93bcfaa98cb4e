/*
 * Checks an overlay that hides the menu and hands over to the ad banner. When it is shown, a
 * stored MainLoading of 1 is reset to 0 and the overlay stays for 2 seconds; with 0 or 2 it goes
 * at once and the flag is untouched. The banner appears when the overlay goes.
 */
#include <gtest/gtest.h>

#include "ads/AdsScript.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "progress/Main_MenuStart_Loading.h"

using namespace eng;

namespace {
struct Main_MenuStart_LoadingTest : ::testing::Test {
    Engine e;
    Node* overlay = nullptr;

    // The menu shows the overlay during its set-up; the overlay's object
    // starts hidden in the scene, so it is created then.
    void open(bool withAds) {
        // Cleared on each opening so that the banner counts start from zero, which matters where
        // one test opens the menu twice.
        Log::clear();
        e.openScene("MainMenu", [&](Engine& en) {
            if (withAds) en.createNode("Ads")->add<game::AdsScript>();
            overlay = en.createNode("StartMainLoading");
            // Hidden before the component is added, so its work starts at show() and not while the
            // scene opens.
            overlay->hide();
            overlay->add<game::Main_MenuStart_Loading>();
        });
        e.step(1.0 / 60);
        overlay->show();
    }
};
}  // namespace

TEST_F(Main_MenuStart_LoadingTest, AfterTheStartLoadingSceneItCoversTheMenuFor2Seconds) {
    store().writeInt("MainLoading", 1);
    open(true);
    EXPECT_EQ(store().readInt("MainLoading"), 0);
    // 1.95 s and then 0.1 s more put the 2 second limit between the two checks.
    e.stepSeconds(1.95);
    EXPECT_TRUE(overlay->shown());
    EXPECT_FALSE(Log::has("ShowBanner: TopCenter"));
    e.stepSeconds(0.1);
    EXPECT_FALSE(overlay->shown());
    EXPECT_EQ(Log::count("ShowBanner: TopCenter"), 1);
}

TEST_F(Main_MenuStart_LoadingTest, OtherwiseItGoesAtOnce) {
    for (int flag : {0, 2}) {
        SCOPED_TRACE(flag);
        store().writeInt("MainLoading", flag);
        open(true);
        EXPECT_FALSE(overlay->shown());
        EXPECT_EQ(Log::count("ShowBanner: TopCenter"), 1);
        EXPECT_EQ(store().readInt("MainLoading"), flag);
        e.stepSeconds(3);
        EXPECT_EQ(Log::count("ShowBanner: TopCenter"), 1);
    }
}

TEST_F(Main_MenuStart_LoadingTest, WithoutAnAdManagerTheBannerIsSkippedWithAnError) {
    store().writeInt("MainLoading", 1);
    open(false);
    e.stepSeconds(2.5);
    EXPECT_FALSE(overlay->shown());
    EXPECT_EQ(Log::count("AdsScript instance missing"), 1);
    EXPECT_FALSE(Log::has("ShowBanner: TopCenter"));
}
