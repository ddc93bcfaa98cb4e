// What the player sees on the screens that carry the game's flow: regions and
// colours with a tolerance, never whole pictures (the 3D view behind the UI
// belongs to the renderer and changes with it).

#include "client_fixture.h"

namespace clienttest {
namespace {

constexpr int kAmber[3] = {255, 184, 26};  // the colour of what can be pressed

// The last argument is how far a colour may stray and still count. The tests read the result as a
// fraction of the rectangle, so a check of 0.5 asks for amber over half of it.
double amber(const Picture& p, const client::Rect& r) { return p.share(r, kAmber[0], kAmber[1], kAmber[2], 30); }
double ink(const Picture& p, const client::Rect& r) { return p.share(r, 26, 28, 36, 40); }
// Counts pixels over a brightness of 200. The rectangle's float edges are cut down to whole pixels
// on the way, so a region loses any fraction of a pixel.
double light(const Picture& p, const client::Rect& r) {
    return p.bright(static_cast<int>(r.x), static_cast<int>(r.y), static_cast<int>(r.w), static_cast<int>(r.h), 200);
}

// From the splash to the main menu, past the daily-reward window of a new player.
const char* kToMenu = R"(
set key RateUs = 1
set key InAppPenals = 1
wait-until text Canvas/Prompt "Click to continue" within 30s
tap
wait-until scene MainMenu within 30s
wait-until hidden Canvas/StartCover within 30s
wait-until shown DailyRewards/Window/CloseWindow within 5s
click DailyRewards/Window/CloseWindow
wait-until hidden DailyRewards/Window within 5s
)";

// Starts from the main menu, so kToMenu has to run first. It ends once the night scene is open,
// which is before the engine button is there; each test waits for StartEngine itself.
const char* kToNightLevel = R"(
click Canvas/MainScreen/Play
click Canvas/Garage/Select
click Canvas/ModeSelection/Night
click Canvas/LevelPanel/NightLevels/Level0
wait-until scene "Night Parking Lot" within 30s
)";

TEST_F(ClientTest, SplashShowsTitleAndPromptOnItsBackground) {
    ASSERT_TRUE(engine.openScene(0));
    play("wait-until text Canvas/Prompt \"Click to continue\" within 30s");
    Picture p = picture();
    // These sizes come first and stop the test, because the numbers below are worked out for a
    // 1280x720 picture.
    ASSERT_EQ(p.w, 1280);
    ASSERT_EQ(p.h, 720);
    EXPECT_GT(p.share(0, 0, 100, 100, 25, 50, 95, 30), 0.9) << "the dark blue background fills the corners";
    client::Rect prompt = rectOf("Canvas/Prompt");
    // The layout is measured in 1920x1080 units, and 720/1080 turns them into pixels. The prompt
    // sits 320 units below the centre: 360 + 213.3 = 573.3.
    EXPECT_NEAR(prompt.cy(), 360 + 320 * 720.0 / 1080, 2);
    EXPECT_GT(p.bright(static_cast<int>(prompt.x), static_cast<int>(prompt.y), static_cast<int>(prompt.w),
                       static_cast<int>(prompt.h), 110),
              0.02)
        << "the prompt's letters are light on the dark background";
    EXPECT_GT(p.share(rectOf("Canvas/Title"), 255, 200, 40, 60), 0.02) << "the title's yellow-to-orange gradient";
}

TEST_F(ClientTest, MainMenuAndGarageButtonsAreAmberCardsWithDarkLabels) {
    ASSERT_TRUE(engine.openScene(0));
    play(kToMenu);
    play("wait 5");
    Picture menu = picture();
    client::Rect playRect = rectOf("Canvas/MainScreen/Play");
    // 110 layout units come to 73.3 pixels in this window; the tolerance takes up the rounding.
    EXPECT_NEAR(playRect.h, 110 * 720.0 / 1080, 1.5);
    EXPECT_GT(amber(menu, playRect), 0.5);
    EXPECT_GT(ink(menu, playRect), 0.004) << "the label \"Play\" in dark ink";
    // An upper bound this time: a title region that is nearly all light would mean a blank patch
    // in place of letters.
    EXPECT_LT(light(menu, rectOf("Canvas/MainScreen/Title")), 0.9);

    play("click Canvas/MainScreen/Play\nwait 20");
    Picture garage = picture();
    EXPECT_GT(light(garage, rectOf("Canvas/Garage/Title")), 0.015) << "the garage's title reads light on the dark band";
    EXPECT_GT(amber(garage, rectOf("Canvas/Garage/Select")), 0.4);
    // The first bus's card shows its bus picture (yellow body, glass).
    client::Rect icon = rectOf("Canvas/Garage/Buses/Bus0/Icon");
    // Checked before the colour, so that a card squeezed to a few pixels can't pass on a lucky
    // share.
    EXPECT_GT(icon.w, 100);
    // The colour looked for is the light blue of the glass. The share is small because the glass
    // fills only a little of the icon.
    EXPECT_GT(garage.share(icon, 140, 204, 242, 30), 0.03);
}

TEST_F(ClientTest, NightLevelShowsItsDrivingControlsAtTheBottomCorners) {
    ASSERT_TRUE(engine.openScene(0));
    play(kToMenu);
    play(kToNightLevel);
    // The order matters: the controls are waited for only after the engine has been started, and
    // the mission's Ok is clicked before the picture is taken.
    play(
        "wait-until shown Canvas/DrivingUI/StartEngine within 60s\nclick Canvas/DrivingUI/StartEngine\n"
        "wait-until shown Canvas/DrivingUI/Controls within 10s\nclick Canvas/Mission/Ok\nwait 60");
    Picture p = picture();
    client::Rect go = rectOf("Canvas/DrivingUI/Controls/Accelerator");
    client::Rect left = rectOf("Canvas/DrivingUI/Controls/SteerLeft");
    // 640 is half the window's width and 480 two thirds of its height. The accelerator has to
    // start beyond both, while the steering button below has to end before the middle.
    EXPECT_GT(go.x, 640);
    EXPECT_GT(go.y, 480);
    EXPECT_LT(left.x + left.w, 640);
    EXPECT_GT(amber(p, go), 0.4);
    EXPECT_GT(amber(p, left), 0.4);
    EXPECT_GT(light(p, rectOf("Canvas/DrivingUI/HUD/CrashLabel")), 0.01) << "the crash counter reads over the 3D view";
}

TEST_F(ClientTest, CompletionPanelShowsTheCoinsAndFailurePanelItsButtons) {
    ASSERT_TRUE(engine.openScene(0));
    play(kToMenu);
    play(kToNightLevel);
    // Two route targets line the bus up, then the held key rolls it on until the parked banner
    // shows. The key must be released afterwards, or it would stay down for the rest of the
    // script.
    play(R"(
wait-until shown Canvas/DrivingUI/StartEngine within 60s
click Canvas/DrivingUI/StartEngine
drive-to Level0/Route/G0 radius 1.5 within 90s
drive-to Level0/Entry radius 0.5 within 90s
hold w
wait-until shown Canvas/ParkedBanner within 30s
release w
wait-until shown Canvas/CompletePanel within 60s
wait 90
)");
    Picture done = picture();
    client::Rect panel = rectOf("Canvas/CompletePanel");
    // 900 layout units at 720/1080 are 600 pixels.
    EXPECT_NEAR(panel.w, 900 * 720.0 / 1080, 2);
    // The sample is a 20x20 patch, 20 pixels in from the panel's left edge and at half its height,
    // so it tests the panel itself and not its whole contents.
    EXPECT_GT(done.dark({panel.x + 20, panel.y + panel.h / 2, 20, 20}), 0.95) << "a dark panel";
    for (const char* t : {"Canvas/CompletePanel/LevelReward", "Canvas/CompletePanel/TotalReward"}) {
        eng::Node* n = engine.findByPath(t);
        // Stops the test here if the label is missing, since the next line reads through the
        // pointer.
        ASSERT_NE(n, nullptr);
        // Brightness alone would also accept a bright "0", so the text is compared as well.
        EXPECT_NE(n->get<eng::UiText>()->text(), "0") << t;
        EXPECT_GT(light(done, rectOf(t)), 0.03) << t << " reads light on the panel";
    }
    EXPECT_GT(amber(done, rectOf("Canvas/CompletePanel/Next")), 0.4);

    // Three cones and a parked car on level 5 use up the crashes.
    play(R"(
set key NightPUnlock = 5
click Canvas/CompletePanel/Home
wait-until scene MainMenu within 30s
wait-until shown Canvas/MainScreen/Play within 30s
click Canvas/MainScreen/Play
click Canvas/Garage/Select
click Canvas/ModeSelection/Night
click Canvas/LevelPanel/NightLevels/Level5
wait-until scene "Night Parking Lot" within 30s
wait-until shown Canvas/DrivingUI/StartEngine within 60s
click Canvas/DrivingUI/StartEngine
drive-to Level5/Route/G0 radius 1.5
drive-to Level5/Route/G1 radius 1.5
drive-to Level5/Route/G2 radius 1.5
drive-to Level5/Hurdles/H7 radius 1.5
drive-to Level5/Hurdles/H5 radius 1.5
drive-to Level5/Hurdles/H3 radius 1.5
hold w
wait-until shown Canvas/MissionFailed within 10s
release w
wait-until shown Canvas/FailPanel within 5s
wait 30
)");
    // A new picture is needed because the script has since gone through the menu into another
    // level. The rectangles below are looked up again for the same reason: those read earlier
    // belong to the completion panel.
    Picture failed = picture();
    client::Rect retry = rectOf("Canvas/FailPanel/Restart");
    EXPECT_GT(amber(failed, retry), 0.4);
    // Ink is measured inside the same rectangle as the amber, so the two checks together ask for a
    // dark label on an amber card.
    EXPECT_GT(ink(failed, retry), 0.02) << "\"Retry\" in dark ink";
    EXPECT_GT(light(failed, rectOf("Canvas/FailPanel/Title")), 0.01) << "the title on the dark panel";
}

}  // namespace
}  // namespace clienttest
