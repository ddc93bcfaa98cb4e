// The simulated ads the window shows for the ad networks: what the player
// does with one is what the network hears, and the game beneath gets no
// clicks meanwhile.

#include "client/ad_screen.h"

#include "client_fixture.h"

namespace clienttest {
namespace {

TEST_F(ClientTest, AnAdCoversTheGameAndReportsHowThePlayerLeftIt) {
    ASSERT_TRUE(engine.openScene(0));
    play(kToMainMenu + R"(
)");
    client::AdScreen& ads = win.ads();
    std::vector<eng::AdOutcome> seen;
    auto report = [&](eng::AdOutcome o) { seen.push_back(o); };

    ads.skipAfter = 100;
    ads.present({eng::AdShowRequest::Kind::Video, "video", true}, report);
    win.pumpEvents();
    Picture p = picture();
    EXPECT_GT(p.share(0, 0, 200, 200, 41, 20, 77, 20), 0.8) << "the ad covers the window";
    // A click on the menu's Play button goes to the ad, not to the game.
    picture();
    client::Rect playRect = rectOf("Canvas/MainScreen/Play");
    pushClick(playRect.cx(), playRect.cy());
    win.pumpEvents();
    engine.step(1.0 / 60);
    play("expect hidden Canvas/Garage");
    EXPECT_TRUE(ads.showing());
    // Not yet skippable: the skip button does nothing; closing early is no watch.
    client::Rect skip = ads.skipButton(1280, 720), close = ads.closeButton(1280, 720);
    pushClick(skip.cx(), skip.cy());
    win.pumpEvents();
    EXPECT_TRUE(seen.empty());
    pushClick(close.cx(), close.cy());
    win.pumpEvents();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], eng::AdOutcome::ClosedEarly);
    EXPECT_FALSE(ads.showing());

    ads.skipAfter = 0;
    ads.present({eng::AdShowRequest::Kind::Video, "video", true}, report);
    win.pumpEvents();
    pushClick(skip.cx(), skip.cy());
    win.pumpEvents();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1], eng::AdOutcome::Skipped);

    // Played to the end.
    ads.length = 0;
    ads.present({eng::AdShowRequest::Kind::Rewarded, "rewarded", false}, report);
    win.pumpEvents();
    win.pumpEvents();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[2], eng::AdOutcome::Watched);

    // Afterwards the game takes clicks again.
    picture();
    pushClick(playRect.cx(), playRect.cy());
    win.pumpEvents();
    engine.step(1.0 / 60);
    play("expect shown Canvas/Garage");
}

}  // namespace
}  // namespace clienttest
