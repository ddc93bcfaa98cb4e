/*
 * Runs the in-level controller inside a simulated scene and checks what its handlers write to the
 * store, show, log and load. Stored values go in before the world is opened, because opening the
 * scene already acts on them; a test then steps frames or calls a handler directly. The table
 * tests build a fresh World for each row, so that stored numbers, log lines and recorded loads
 * from one row cannot satisfy the next. Sixty frames make one second at time scale 1, so delays
 * are checked by stepping to just before and just after them.
 */
#include <gtest/gtest.h>

#include <climits>

#include "LevelSceneWorld.h"
#include "gameplay/Global_Game_Objects.h"
#include "packages/videoads.h"

using namespace eng;
using game::Global_Game_Objects;
using game::MainMenuController;
using levelworld::World;

namespace {

struct Global_Game_ObjectsTest : ::testing::Test {
    World w;
    World::Options opt;
    // The store has to be filled before w.open, since the bus is painted while the scene is being
    // created. Changes to opt and further store keys such as "Mode" must also be made before this
    // call.
    void open(int level = 0, int vehicle = 0) {
        w.store().writeInt("Level", level);
        w.store().writeInt("Vehicle", vehicle);
        w.open(opt);
    }
};

// No frame is stepped here, so everything checked is already in place when open returns. Vehicle 1
// selects the second texture, which must reach both the main texture and the emission map.
TEST_F(Global_Game_ObjectsTest, CreationPreparesTheSceneAndPaintsTheChosenBus) {
    open(0, 1);
    EXPECT_EQ(Global_Game_Objects::instance.get(), w.gg);
    EXPECT_EQ(w.crashText->text(), "3");
    EXPECT_TRUE(w.env->shown());
    EXPECT_FALSE(w.controls->shown());
    EXPECT_EQ(w.mat.mainTexture, &w.tex2);
    EXPECT_EQ(w.mat.texture("_EmissionMap"), &w.tex2);
    EXPECT_FALSE(w.settings->startEngineOnCreate);  // parking: the player starts the engine
    EXPECT_TRUE(Log::has("ShowBanner: TopCenter"));
}

TEST_F(Global_Game_ObjectsTest, OtherBusesKeepTheSceneTextureAndCareerKeepsAutoStart) {
    opt.parking = false;
    open(0, 3);
    EXPECT_EQ(w.mat.mainTexture, &w.sceneTex);
    EXPECT_EQ(w.mat.texture("_EmissionMap"), &w.sceneTex);
    EXPECT_TRUE(w.settings->startEngineOnCreate);
}

TEST_F(Global_Game_ObjectsTest, UnsetPaintIsReportedAndTheSceneTextureKept) {
    // The hook clears the reference before painting takes place; vehicle 1 is the choice that
    // needs Bus2, so the missing texture is really asked for.
    opt.extra = [](World& world) { world.gg->Bus2 = nullptr; };
    open(0, 1);
    EXPECT_EQ(w.mat.mainTexture, &w.sceneTex);
    EXPECT_EQ(w.mat.texture("_EmissionMap"), &w.sceneTex);
    EXPECT_TRUE(Log::has(LogLevel::Error, "Missing reference: Bus2"));
}

// The frame counts bracket the two-second delay: 1 + 115 = 116 frames is about 1.93 s, and ten
// more make 126 frames, or 2.1 s. Level 2 must pick entry 2 from the level, start position and
// cut-scene lists alike.
TEST_F(Global_Game_ObjectsTest, FirstFramePlacesTheLevelAndTheIntroFollowsTwoSecondsLater) {
    open(2);
    w.step();
    EXPECT_EQ(w.gg->PlayerBus.get(), w.bus);
    EXPECT_EQ(w.gg->Check, 2);
    EXPECT_FALSE(w.levels[0]->shown());
    EXPECT_TRUE(w.levels[2]->shown());
    EXPECT_NEAR(Vec3::distance(w.bus->position(), w.starts[2]->position()), 0, 1e-4);
    EXPECT_NEAR(Quat::angle(w.bus->rotation(), w.starts[2]->rotation()), 0, 0.2);
    w.step(115);
    EXPECT_FALSE(w.cutscenes[2]->shown());
    w.step(10);
    EXPECT_TRUE(w.cutscenes[2]->shown());
    EXPECT_FALSE(w.cutscenes[0]->shown());
}

// A stored level the scene has no entry for, or a negative one: nothing is
// read past the lists, the fault is logged and the scene keeps running.
TEST_F(Global_Game_ObjectsTest, LevelWithoutEntriesIsReportedAndSkipped) {
    // The default scene has entries 0 to 2, so 3 is the first index past the end and -1 lies
    // before the start. The Level 3 messages must be absent in the second round, which also
    // requires the log to start afresh with each World.
    for (int level : {3, -1}) {
        World world;
        world.store().writeInt("Level", level);
        world.open({});
        const Vec3 busAt = world.bus->position();
        // 150 frames are 2.5 s, long enough to pass the delayed intro as well as the placing on
        // the first frame, so both lookups have met the bad level.
        world.step(150);
        for (auto* n : world.levels) EXPECT_FALSE(n->shown());
        for (auto* n : world.cutscenes) EXPECT_FALSE(n->shown());
        EXPECT_LT(Vec3::distance(world.bus->position(), busAt), 1e-3f);  // only settled on its springs
        EXPECT_TRUE(Log::has(LogLevel::Error, "Level " + std::to_string(level) + " has no entry in CutscenesObjects"));
        EXPECT_EQ(Log::has(LogLevel::Error, "Level 3 has no entry in Levels"), level == 3);
        EXPECT_EQ(Log::has(LogLevel::Error, "Level 3 has no entry in StartPosition"), level == 3);
        world.gg->BusHitObject();  // still running
        EXPECT_EQ(world.crashText->text(), "2");
    }
}

// The counter starts at 3, and reaching 0 is still survivable: the 120 idle frames prove that no
// delayed failure is pending. The next hit leaves the text at 0, freezes the bus and shows the
// failed text at once. The panel replaces that text about a second later, between 55 and 65 frames
// after the hit.
TEST_F(Global_Game_ObjectsTest, FourthHitFailsTheMission) {
    open();
    w.step();
    for (int i = 0; i < 3; ++i) w.gg->BusHitObject();
    EXPECT_EQ(w.crashText->text(), "0");
    w.step(120);
    EXPECT_FALSE(w.failedText->shown());
    EXPECT_FALSE(w.failPanel->shown());
    EXPECT_FALSE(w.body->isKinematic());

    w.gg->BusHitObject();
    EXPECT_EQ(w.crashText->text(), "0");
    EXPECT_FALSE(w.hud->shown());
    EXPECT_TRUE(w.body->isKinematic());
    EXPECT_TRUE(w.failedText->shown());
    w.step(55);
    EXPECT_FALSE(w.failPanel->shown());
    w.step(10);
    EXPECT_FALSE(w.failedText->shown());
    EXPECT_TRUE(w.failPanel->shown());
    EXPECT_EQ(w.store().readInt("TotalCoins"), 0);
}

TEST_F(Global_Game_ObjectsTest, MissionFailsWithoutHud) {
    opt.withHud = false;
    open();
    // With no points left, the very first hit takes the failure path, which must reach the panel
    // even though there is no HUD to hide.
    w.gg->HitPoints = 0;
    w.gg->BusHitObject();
    w.step(70);
    EXPECT_TRUE(w.failPanel->shown());
}

// The reward is 500 * (level + 1), the bonus a tenth of it, and their sum is added to the stored
// coins. Level 9 gives 5000 + 500 = 5500, so 100 coins become 5600. The INT_MAX rows need
// arithmetic wider than int: level + 1 is 2147483648 and the shown total is 550 times that, while
// the stored balance stops at INT_MAX instead of wrapping.
TEST_F(Global_Game_ObjectsTest, RewardIsPaidPerLevelAndSaturates) {
    struct Case {
        int level;
        int coinsBefore;
        const char *levelReward, *bonus, *total;
        int coinsAfter;
    };
    const Case cases[] = {
        {0, 0, "500", "50", "550", 550},
        {9, 100, "5000", "500", "5500", 5600},
        {9, INT_MAX - 10, "5000", "500", "5500", INT_MAX},
        {INT_MAX, 0, "1073741824000", "107374182400", "1181116006400", INT_MAX},
    };
    for (const auto& c : cases) {
        World world;
        world.store().writeInt("Level", c.level);
        world.store().writeInt("TotalCoins", c.coinsBefore);
        world.open({});
        world.gg->calculateScoreOnMissionComlplete();
        EXPECT_EQ(world.levelText->text(), c.levelReward) << c.level;
        EXPECT_EQ(world.bonusText->text(), c.bonus);
        EXPECT_EQ(world.totalText->text(), c.total);
        EXPECT_EQ(world.store().readInt("TotalCoins"), c.coinsAfter);
    }
}

// Pausing slows time to a crawl instead of stopping it, so 300 frames advance game time by a mere
// 0.00005 s and the two-second intro delay is still almost whole. After Resume, 125 frames at
// normal speed are enough to finish it.
TEST_F(Global_Game_ObjectsTest, PauseCrawlsAndResumeRestores) {
    open();
    w.step();
    // Creation logs banners too; clearing here ties the banner lines below to Pause.
    Log::clear();
    w.gg->Pause();
    EXPECT_FLOAT_EQ(w.e.timeScale(), 0.00001f);
    EXPECT_FALSE(w.hud->shown());
    EXPECT_TRUE(w.pausePanel->shown());
    EXPECT_TRUE(Log::has("ShowBanner2: TopRight"));
    EXPECT_TRUE(Log::has("ShowBanner: BottomRight"));
    // The delayed intro still counts down, only very slowly.
    w.step(300);
    EXPECT_FALSE(w.cutscenes[0]->shown());
    w.gg->Resume();
    EXPECT_FLOAT_EQ(w.e.timeScale(), 1);
    EXPECT_TRUE(w.hud->shown());
    EXPECT_FALSE(w.pausePanel->shown());
    w.step(125);
    EXPECT_TRUE(w.cutscenes[0]->shown());
}

// A missing ad manager is logged at creation, and the handlers must then skip their banner work
// without giving up the rest: the panel, the scene load and the return to real time.
TEST_F(Global_Game_ObjectsTest, WithoutAdManagerButtonsStillWork) {
    opt.withAds = false;
    open();
    EXPECT_TRUE(Log::has(LogLevel::Error, "AdsScript instance missing"));
    w.gg->Pause();
    EXPECT_TRUE(w.pausePanel->shown());
    w.gg->Home();
    EXPECT_EQ(w.loads(), std::vector<std::string>{"MainMenu"});
    EXPECT_FLOAT_EQ(w.e.timeScale(), 1);
}

TEST_F(Global_Game_ObjectsTest, HomeLeavesWithBannersAndRealTime) {
    open();
    w.gg->Pause();
    // Pause shows banners of its own, so the log is emptied to leave just the lines that Home
    // writes.
    Log::clear();
    w.gg->Home();
    EXPECT_FLOAT_EQ(w.e.timeScale(), 1);
    EXPECT_TRUE(Log::has("ShowBanner: TopRightBig"));
    EXPECT_TRUE(Log::has("ShowBanner2: TopLeftBig"));
    EXPECT_EQ(w.loads(), std::vector<std::string>{"MainMenu"});
    EXPECT_FALSE(MainMenuController::IsNextLevel);
}

// Names the handler a table row should press, so that one loop can cover them all; call turns the
// value into the method call.
enum class Op { NextTest, NextLevelParking, NextLevelCareer, NextStreetParking, NextWaterland };

void call(Global_Game_Objects& g, Op op) {
    switch (op) {
        case Op::NextTest: g.NextTest(); break;
        case Op::NextLevelParking: g.NextLevelParking(); break;
        case Op::NextLevelCareer: g.NextLevelCareer(); break;
        case Op::NextStreetParking: g.NextStreetParking(); break;
        case Op::NextWaterland: g.NextWaterland(); break;
    }
}

// The parking and career buttons advance Level and lift their unlock counter to the new level if
// it was lower: from level 3, an unlock of 2 becomes 4 but 7 stays 7. At level 9 they switch to
// the other mode's scene and restart at level 0. The street and waterland buttons leave the
// counter alone and, at level 8, go to the main menu with Level unchanged.
TEST_F(Global_Game_ObjectsTest, NextLevelButtonsFollowTheirSequencesAndCaps) {
    struct Case {
        Op op;
        int level;
        int unlockBefore;  // "unlock_levels_P" or "unlock_levels"
        const char* scene;
        int levelAfter;
        int unlockAfter;
        bool nextLevelFlag;
    };
    const Case cases[] = {
        {Op::NextTest, 4, 0, "MainMenu", 4, 0, true},
        {Op::NextLevelParking, 3, 2, "ParkingMode", 4, 4, true},
        {Op::NextLevelParking, 3, 7, "ParkingMode", 4, 7, true},
        {Op::NextLevelParking, 8, 0, "ParkingMode", 9, 9, true},
        {Op::NextLevelParking, 9, 9, "CareerMode", 0, 9, true},
        {Op::NextLevelCareer, 3, 1, "CareerMode", 4, 4, true},
        {Op::NextLevelCareer, 3, 6, "CareerMode", 4, 6, true},
        {Op::NextLevelCareer, 9, 9, "ParkingMode", 0, 9, false},
        {Op::NextStreetParking, 7, 0, "Street Parking", 8, 0, false},
        {Op::NextStreetParking, 8, 0, "MainMenu", 8, 0, false},
        {Op::NextWaterland, 2, 0, "BeachParking", 3, 0, false},
        {Op::NextWaterland, 8, 0, "MainMenu", 8, 0, false},
    };
    for (const auto& c : cases) {
        World world;
        // Rows whose button has no unlock counter watch "unlock_levels_P" as well, which proves
        // that they leave it untouched.
        const char* unlockKey = c.op == Op::NextLevelCareer ? "unlock_levels" : "unlock_levels_P";
        world.store().writeInt("Level", c.level);
        world.store().writeInt(unlockKey, c.unlockBefore);
        world.open({});
        // Puts the game in the crawling state that Pause leaves behind, so that the return to
        // scale 1 can be seen.
        world.e.setTimeScale(0.00001f);
        call(*world.gg, c.op);
        SCOPED_TRACE(std::to_string(static_cast<int>(c.op)) + " at level " + std::to_string(c.level));
        EXPECT_EQ(world.loads(), std::vector<std::string>{c.scene});
        EXPECT_EQ(world.store().readInt("Level"), c.levelAfter);
        EXPECT_EQ(world.store().readInt(unlockKey), c.unlockAfter);
        EXPECT_EQ(MainMenuController::IsNextLevel, c.nextLevelFlag);
        EXPECT_TRUE(Log::has("ShowBanner: TopRightBig"));
        // The message is expected exactly when the counter moved. Level 3 with unlock 2 logs
        // "Unlock Levels Set : 4", while the same level with unlock 7 logs nothing.
        EXPECT_EQ(Log::has("Unlock Levels Set : " + std::to_string(c.levelAfter)), c.unlockAfter != c.unlockBefore);
        if (c.op != Op::NextTest) {
            EXPECT_FLOAT_EQ(world.e.timeScale(), 1);
        }
    }
}

// The two buttons differ in mode 1, where the career one raises "NightPUnlock" from 2 to 3 and the
// parking one does not; in mode 2 both raise "DayPUnlock". A mode without a scene loads nothing,
// yet time and banners are still restored.
TEST_F(Global_Game_ObjectsTest, RestartButtonsReloadByModeAndRaiseDayUnlock) {
    struct Case {
        bool career;  // RestartCareer, else RestartParking
        int mode;
        const char* scene;  // nullptr: nothing loaded
        int nightAfter, dayAfter;
    };
    const Case cases[] = {
        {true, 1, "Night Parking Lot", 3, 2},  {true, 2, "Day Parking Lot", 2, 3}, {true, 3, nullptr, 2, 2},
        {false, 1, "Night Parking Lot", 2, 2}, {false, 2, "Day Parking Lot", 2, 3}, {false, 4, "BeachParking", 2, 2},
        {false, 5, "Street Parking", 2, 2},    {false, 3, nullptr, 2, 2},
    };
    for (const auto& c : cases) {
        World world;
        world.store().writeInt("Mode", c.mode);
        world.store().writeInt("NightPUnlock", 2);
        world.store().writeInt("DayPUnlock", 2);
        world.open({});
        world.e.setTimeScale(0.00001f);
        SCOPED_TRACE(std::string(c.career ? "RestartCareer" : "RestartParking") + " mode " + std::to_string(c.mode));
        c.career ? world.gg->RestartCareer() : world.gg->RestartParking();
        // The null check is needed because a std::string must not be built from a null pointer;
        // such rows expect an empty list of loads.
        EXPECT_EQ(world.loads(), c.scene ? std::vector<std::string>{c.scene} : std::vector<std::string>{});
        EXPECT_EQ(world.store().readInt("NightPUnlock"), c.nightAfter);
        EXPECT_EQ(world.store().readInt("DayPUnlock"), c.dayAfter);
        EXPECT_FLOAT_EQ(world.e.timeScale(), 1);
        EXPECT_TRUE(Log::has("ShowBanner2: TopLeftBig"));
    }
}

// The counter rises by one per call, whichever button is used, and is not tied to the level: three
// presses at level 0 give 3.
TEST_F(Global_Game_ObjectsTest, RestartInDayParkingRaisesTheCounterEveryPress) {
    w.store().writeInt("Mode", 2);
    open();
    w.gg->RestartCareer();
    w.gg->RestartCareer();
    w.gg->RestartParking();
    EXPECT_EQ(w.store().readInt("DayPUnlock"), 3);
}

// A finished video acts like a won level: Level goes up by one, and modes 1 and 2 also raise their
// own counter and reload their scene. Mode 4 advances Level but loads nothing. At level 9 there is
// no next level, so the main menu is loaded and the numbers stay. A skipped or failed video
// changes no progress.
TEST_F(Global_Game_ObjectsTest, RewardedVideoResults) {
    struct Case {
        ShowResult result;
        int mode, level;
        std::vector<std::string> scenes;
        int levelAfter, nightAfter, dayAfter;
    };
    const Case cases[] = {
        {ShowResult::Finished, 1, 8, {"Night Parking Lot"}, 9, 6, 5},
        {ShowResult::Finished, 2, 3, {"Day Parking Lot"}, 4, 5, 6},
        {ShowResult::Finished, 1, 9, {"MainMenu"}, 9, 5, 5},
        {ShowResult::Finished, 4, 2, {}, 3, 5, 5},
        {ShowResult::Skipped, 1, 2, {}, 2, 5, 5},
        {ShowResult::Failed, 1, 2, {}, 2, 5, 5},
    };
    for (const auto& c : cases) {
        World world;
        world.store().writeInt("Mode", c.mode);
        world.store().writeInt("Level", c.level);
        world.store().writeInt("NightPUnlock", 5);
        world.store().writeInt("DayPUnlock", 5);
        world.open({});
        world.step();
        world.e.setTimeScale(0.00001f);
        // The result must be queued before AdVidShow, because it is delivered on the following
        // frame.
        videoAds().nextResults.push_back(c.result);
        world.gg->AdVidShow();
        EXPECT_TRUE(world.loads().empty());  // the answer comes at the next frame
        world.step();
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " level " + std::to_string(c.level));
        EXPECT_EQ(videoAds().shown(), std::vector<std::string>{"rewardedVideo"});
        EXPECT_EQ(world.loads(), c.scenes);
        EXPECT_EQ(world.store().readInt("Level"), c.levelAfter);
        EXPECT_EQ(world.store().readInt("NightPUnlock"), c.nightAfter);
        EXPECT_EQ(world.store().readInt("DayPUnlock"), c.dayAfter);
        EXPECT_EQ(world.noVideo->shown(), c.result == ShowResult::Failed);
        EXPECT_EQ(Log::has(LogLevel::Error, "Video failed! No Internet Connection"), c.result == ShowResult::Failed);
        EXPECT_EQ(Log::has(LogLevel::Warning, "Video was skipped."), c.result == ShowResult::Skipped);
        // Of these rows, just the finished video at level 9 puts the time scale back to 1; the
        // others keep the crawl set above.
        const bool realTime = c.result == ShowResult::Finished && c.level > 8;
        EXPECT_FLOAT_EQ(world.e.timeScale(), realTime ? 1.0f : 0.00001f);
    }
}

// Hiding works through the scale, so the node's own shown state is not what is checked; showing
// sets the scale to one on each axis.
TEST_F(Global_Game_ObjectsTest, HideAndShowHiddenObjectScaleIt) {
    open();
    Node* n = w.e.createNode("Sign");
    w.gg->HideGameObject(n);
    EXPECT_EQ(n->localScale(), (Vec3{0, 0, 0}));
    w.gg->ShowHiddenGameObject(n);
    EXPECT_EQ(n->localScale(), (Vec3{1, 1, 1}));
    w.gg->HideGameObject(nullptr);  // a scene fault, reported
    EXPECT_TRUE(Log::has(LogLevel::Error, "Missing reference: HideGameObject object"));
}

}  // namespace
