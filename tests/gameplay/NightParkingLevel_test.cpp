// A night-parking level played end to end by frames: the controller sets up
// level 2, the intro flies and hands over, the player starts the engine and
// parks (or crashes), and the results land in a store file.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ads/AdsScript.h"
#include "gameplay/EndTrigger.h"
#include "gameplay/Global_Game_Objects.h"
#include "gameplay/LerpCameraAnimation.h"
#include "gameplay/Level_Start_CutScene.h"
#include "gameplay/Player_Bus_Script.h"
#include "packages/camshake.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/render.h"
#include "store/store.h"
#include "engine/ui.h"
#include "packages/vehicle.h"

using namespace eng;
using game::Global_Game_Objects;

namespace {
namespace fs = std::filesystem;

constexpr int kLevel = 2;
// The lane runs along z at this x, from the start at z 0 to the centre of the spot at kSpotZ.
constexpr float kLaneX = 10;
constexpr float kSpotZ = 60;

// What the test looks at in the built scene.
struct Lot {
    // Both lists are indexed by level number, so entry kLevel is the one the tests expect to be
    // shown.
    std::vector<Node*> levels, cutscenes;
    Node *start = nullptr, *bus = nullptr, *environment = nullptr;
    Node *controls = nullptr, *startEngineBtn = nullptr, *instructions = nullptr;
    Node *completePanel = nullptr, *failPanel = nullptr, *failText = nullptr, *hud = nullptr;
    Node *endAnimCam = nullptr, *spotLogo = nullptr;
    Camera *followCam = nullptr, *introCam = nullptr, *endCam = nullptr;
    VehicleController* vc = nullptr;
    RigidBody* body = nullptr;
    UiText *crashText = nullptr, *levelReward = nullptr, *bonusReward = nullptr, *totalReward = nullptr;
    Material* spotMat = nullptr;
};

// Many nodes start hidden so that a later shown() check proves that some script turned them on.
Node* hiddenNode(Engine& en, const std::string& name, Node* parent = nullptr) {
    Node* n = en.createNode(name, parent);
    n->hide();
    return n;
}

Node* at(Engine& en, const std::string& name, Vec3 p, Node* parent = nullptr) {
    Node* n = en.createNode(name, parent);
    // The position is in world space even when a parent is given. SpotLogo, for example, passes
    // (10, 3, 60) under a spot at (10, 0, 60) and ends up 3 above it.
    n->setPosition(p);
    return n;
}

Node* triggerBox(Engine& en, const std::string& name, const std::string& tag, Vec3 p, Vec3 size, Node* parent) {
    Node* n = at(en, name, p, parent);
    n->setTag(tag);
    // The box is centred on the node, so a size of 14 along z reaches 7 to either side of p.
    n->add<BoxCollider>([&](BoxCollider& b) {
        b.isTrigger = true;
        b.size = size;
    });
    return n;
}

// The "Night Parking Lot" with three levels; level 2 is a straight lane from
// its start to a 5 × 4 × 14 spot, with cones at `hurdlesZ` on the lane.
void buildNightLot(Engine& en, Lot& lot, const std::vector<float>& hurdlesZ) {
    en.createNode("Ads")->add<game::AdsScript>();
    Node* settingsNode = en.createNode("VehicleSettings");
    auto* settings = settingsNode->add<VehicleSettings>();
    lot.environment = hiddenNode(en, "Environment");

    Node* followNode = at(en, "FollowCamera", {kLaneX, 10, -16});
    // The follow camera is what Camera::main() has to return again once the intro is over; the
    // intro camera takes its place in between.
    followNode->setTag("MainCamera");
    lot.followCam = followNode->add<Camera>();
    auto* shaker = followNode->add<CameraShaker>();
    Node* fade = hiddenNode(en, "Fade");

    Node* canvas = en.createNode("Canvas");
    lot.hud = en.createNode("HUD", canvas);
    lot.controls = en.createNode("Controls", canvas);
    lot.startEngineBtn = en.createNode("StartEngine", canvas);
    auto* startBtn = lot.startEngineBtn->add<UiButton>();
    lot.instructions = hiddenNode(en, "Instructions", canvas);
    lot.completePanel = hiddenNode(en, "CompletePanel", canvas);
    lot.levelReward = en.createNode("LevelReward", lot.completePanel)->add<UiText>();
    lot.bonusReward = en.createNode("BonusReward", lot.completePanel)->add<UiText>();
    lot.totalReward = en.createNode("TotalReward", lot.completePanel)->add<UiText>();
    lot.failPanel = hiddenNode(en, "FailPanel", canvas);
    lot.failText = hiddenNode(en, "MissionFailed", canvas);
    lot.crashText = en.createNode("CrashChance", lot.hud)->add<UiText>();
    Node* brakeBtn = en.createNode("BrakeBtn", lot.controls);
    brakeBtn->add<BrakeButton>();
    Node* particles = hiddenNode(en, "SuccessParticles");
    Node* logoParking = hiddenNode(en, "LogoParking", canvas);

    // Per-level objects, starts and intros; only level 2 is laid out.
    std::vector<Node*> starts;
    // The test keeps the same material that the spot's EndTrigger gets, so it can read the colour
    // change after parking.
    lot.spotMat = en.assets().material("NightSpot");
    for (int i = 0; i < 3; ++i) {
        Node* level = hiddenNode(en, "Level" + std::to_string(i));
        lot.levels.push_back(level);
        // The starts lie at x -40, -80 and -120, well off the lane. A bus placed on the wrong
        // level's start would fail the position check.
        starts.push_back(at(en, "Start" + std::to_string(i), {-40.0f * (i + 1), 0, 0}));
        lot.cutscenes.push_back(hiddenNode(en, "Cutscene" + std::to_string(i)));
    }
    Node* level = lot.levels[kLevel];
    lot.start = starts[kLevel];
    // Level 2's start is moved from x -120 onto the lane, with no turn, so the bus faces the spot
    // along z.
    lot.start->setPosition({kLaneX, 0, 0});
    // The spot covers x 7.5 to 12.5 and z 53 to 67. A straight 2.5 by 10 bus in its middle has
    // 1.25 to spare at either side and 2 at either end. The spot hangs under the level node, so it
    // stays hidden until that level is shown.
    Node* spot = triggerBox(en, "Spot", "Parking", {kLaneX, 0, kSpotZ}, {5, 4, 14}, level);
    spot->add<game::EndTrigger>([&](game::EndTrigger& t) { t.ParkingMat = lot.spotMat; });
    lot.spotLogo = at(en, "SpotLogo", {kLaneX, 3, kSpotZ}, spot);
    lot.spotLogo->setTag("BusParkingLogo");
    // The cones are children of the level as well, and an empty list gives a free lane.
    for (std::size_t i = 0; i < hurdlesZ.size(); ++i)
        triggerBox(en, "Cone" + std::to_string(i), "Hurdle", {kLaneX, 0.5f, hurdlesZ[i]}, {1, 1, 1}, level);

    Node* cut = lot.cutscenes[kLevel];
    // The intro camera is a child of the hidden cut-scene node, so it can become the main camera
    // only once that node is shown.
    Node* introNode = at(en, "IntroCamera", {kLaneX + 30, 30, -40}, cut);
    lot.introCam = introNode->add<Camera>();
    Node* w1 = at(en, "Waypoint1", {kLaneX + 10, 15, -20}, cut);
    // The last waypoint doubles as finalPosition and lies about 2 units from the follow camera at
    // (10, 10, -16), so the view hardly jumps at the hand-over.
    Node* w2 = at(en, "Waypoint2", {kLaneX, 9, -14}, cut);
    Node* introHint = hiddenNode(en, "IntroStartHint", canvas);
    introNode->add<game::Level_Start_CutScene>([&](game::Level_Start_CutScene& c) {
        c.waypoints = {w1, w2};
        // The intro script gets a hint node of its own, not lot.startEngineBtn, so it cannot
        // change through this field the button that the tests check and click.
        c.StartEngineButton = introHint;
        c.followCam = followNode;
        c.Fade = fade;
        c.CutSceneObj = cut;
        c.animSpeedd = 4;
        c.finalPosition = w2;
    });

    // The closing camera stays hidden until the parking sequence shows it, which is the event the
    // completion test waits for. From there it flies from z 90 to its one waypoint at z 72.
    lot.endAnimCam = hiddenNode(en, "EndAnimCam");
    lot.endAnimCam->setPosition({kLaneX, 25, kSpotZ + 30});
    lot.endCam = lot.endAnimCam->add<Camera>();
    Node* e1 = at(en, "EndWaypoint", {kLaneX, 15, kSpotZ + 12});
    Node* endHint = hiddenNode(en, "EndStartHint", canvas);
    lot.endAnimCam->add<game::LerpCameraAnimation>([&](game::LerpCameraAnimation& c) {
        c.waypoints = {e1};
        c.StartEngineButton = endHint;
        c.followCam = followNode;
        c.Fade = fade;
        c.animSpeedd = 4;
        c.finalPosition = e1;
        c.isParkingMode = true;
    });

    en.createNode("GameController")->add<Global_Game_Objects>([&](Global_Game_Objects& g) {
        g.AllEnvironemnt = lot.environment;
        for (Node* n : lot.cutscenes) g.CutscenesObjects.push_back(n);
        for (Node* n : lot.levels) g.Levels.push_back(n);
        for (Node* n : starts) g.StartPosition.push_back(n);
        g.HUD = lot.hud;
        g.CameraFade = fade;
        g.All_Controller_Btn = lot.controls;
        g.Start_Engine_Btn = lot.startEngineBtn;
        g.CompletePenal = lot.completePanel;
        // The pause and no-video panels are created in place because no test here looks at them,
        // so Lot has no field for them.
        g.Pause_Penal = hiddenNode(en, "PausePanel", canvas);
        g.Fail_Penal = lot.failPanel;
        g.MissionFailedText = lot.failText;
        g.FollowCam = lot.followCam;
        g.IsparkingMode = true;
        g.instructionsPenal = lot.instructions;
        g.SuccessWinParticles = particles;
        g.VideoNotAvailablePenal = hiddenNode(en, "NoVideo", canvas);
        g.LevelRewardText = lot.levelReward;
        g.BonusRewardText = lot.bonusReward;
        g.TotalRewardText = lot.totalReward;
        g.CrashChanceText = lot.crashText;
        g.SchoolBusMat = en.assets().material("SchoolBus");
        g.Bus1 = en.assets().texture("bus1");
        g.Bus2 = en.assets().texture("bus2");
        g.Bus3 = en.assets().texture("bus3");
        g.vehicleSettings = settings;
    });

    // The bus stands wherever the scene left it until the controller places it.
    en.createNode("Ground")->add<PlaneCollider>();
    // This pose differs from level 2's start in both position and heading, so the checks after the
    // first frame can pass only if the bus was really moved and turned.
    lot.bus = at(en, "Bus", {-30, 0, -30});
    lot.bus->setRotation(Quat::euler({0, 90, 0}));
    lot.bus->setTag("Player");
    lot.bus->add<BoxCollider>([](BoxCollider& b) { b.size = {2.5f, 3, 10}; });
    lot.body = lot.bus->add<RigidBody>();
    lot.vc = lot.bus->add<VehicleController>([](VehicleController& v) { v.keyboardControl = false; });
    std::vector<Ref<Node>> brakeLamps, reverseLamps, left, right;
    for (int i = 0; i < 2; ++i) {
        // The lamps are children of the bus and start hidden; two in each list make a pair.
        brakeLamps.push_back(hiddenNode(en, "BrakeLamp", lot.bus));
        reverseLamps.push_back(hiddenNode(en, "ReverseLamp", lot.bus));
        left.push_back(hiddenNode(en, "LeftIndicator", lot.bus));
        right.push_back(hiddenNode(en, "RightIndicator", lot.bus));
    }
    lot.bus->add<game::Player_Bus_Script>([&](game::Player_Bus_Script& p) {
        p._shakeInstance = shaker;
        p.LeftIndicatorLights = left;
        p.RightIndicatorLights = right;
        p.BreakeLights = brakeLamps;
        p.ReverseLights = reverseLamps;
        p.EndAnimCam = lot.endAnimCam;
        p.LogoParking = logoParking;
        p.BrakeBtn = brakeBtn;
    });
    // This component is added last, although its node was the first camera made, because its
    // target has to exist.
    followNode->add<FollowCamera>([&](FollowCamera& f) { f.target = lot.bus; });
    // The listener copies the controller pointer instead of capturing lot. In the tests Lot is
    // declared after Engine and so is destroyed first, while the button and its listener belong to
    // the scene.
    VehicleController* vc = lot.vc;
    startBtn->listeners.push_back([vc] { vc->StartEngine(); });
}

// Gives each test a temporary directory with its own store file, so saved progress cannot leak
// from one test into another. The static helpers take the Engine as an argument because the tests
// decide how long it lives.
struct NightParkingLevel : ::testing::Test {
    std::string dir;
    std::string storePath;

    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "busgame-nightlot-XXXXXX").string();
        // mkdtemp writes the chosen name over the X's in place, which is why it needs the string's
        // own writable buffer, and why dir is copied only afterwards.
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        storePath = dir + "/progress.db";
    }
    void TearDown() override {
        // With an error code, a failed clean-up is reported in ec and does not throw out of the
        // teardown.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    void useStoreFile(Engine& e) {
        auto r = openStoreFile(storePath);
        // An empty problem text means that the file opened. This is checked before the store is
        // moved into the engine.
        ASSERT_EQ(r.problem, "");
        e.setStore(std::move(r.store));
    }
    static void frame(Engine& e) { e.step(1.0 / 60); }
    // Steps frames until `done` holds; false when it never did within `seconds`.
    static bool runUntil(Engine& e, const std::function<bool()>& done, double seconds) {
        // The condition is tested before each frame and once more after the last, so 20 seconds
        // means at most 1200 frames and a change made by the final frame still counts. If it holds
        // at the start, no frame runs at all. Conditions may record values, as they are called
        // once per frame.
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
            if (done()) return true;
            frame(e);
        }
        return done();
    }
    // Set-up, the intro flight and its hand-over, then the engine started.
    static void openAndWatchIntro(Engine& e, Lot& lot, const std::vector<float>& hurdlesZ) {
        // The builder has run by the time openScene returns. The two checks that follow run before
        // any frame, so the controller must show the environment and hide the controls during
        // opening.
        e.openScene("Night Parking Lot", [&](Engine& en) { buildNightLot(en, lot, hurdlesZ); });
        EXPECT_TRUE(lot.environment->shown());
        EXPECT_FALSE(lot.controls->shown());
        frame(e);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(lot.levels[i]->shown(), i == kLevel) << "level " << i;
        EXPECT_EQ(lot.bus->position(), lot.start->position());
        EXPECT_LT(Quat::angle(lot.bus->rotation(), lot.start->rotation()), 0.01f);
        // Three hits are still allowed at the start; the hurdle test counts down from this text.
        EXPECT_EQ(lot.crashText->text(), "3");

        // These two waits bracket the start of the intro. With the frame above, about 1.82 seconds
        // have passed at the first check and about 2.12 at the second, so the cut-scene has to
        // appear in between.
        e.stepSeconds(1.8);
        for (Node* c : lot.cutscenes) EXPECT_FALSE(c->shown());
        e.stepSeconds(0.3);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(lot.cutscenes[i]->shown(), i == kLevel) << "cut-scene " << i;
        EXPECT_EQ(Camera::main(), lot.introCam);
        EXPECT_TRUE(lot.instructions->shown());
        EXPECT_FALSE(lot.startEngineBtn->shown());

        // The cut-scene node going hidden marks the end of the flight. The helper waits for that
        // instead of a fixed time, so changing the waypoints or the speed matters only if the
        // flight exceeds 20 seconds.
        ASSERT_TRUE(runUntil(e, [&] { return !lot.cutscenes[kLevel]->shown(); }, 20));
        EXPECT_EQ(Camera::main(), lot.followCam);
        EXPECT_TRUE(lot.startEngineBtn->shown());
        EXPECT_FALSE(lot.vc->engineRunning());  // parking buses wait for the button
        // The click goes through the listener set by the builder, so it tests the path a player
        // uses and not a direct call to StartEngine.
        EXPECT_TRUE(lot.startEngineBtn->get<UiButton>()->click());
        EXPECT_TRUE(lot.vc->engineRunning());
    }
};
}  // namespace

TEST_F(NightParkingLevel, ParkingTheBusCompletesTheLevelAndPaysOnce) {
    // The log is shared by the tests in this process, and this test later requires that it holds
    // no errors, so it has to start empty.
    Log::clear();
    {
        // The inner block ends the engine, and with it the store it was given, before the file is
        // opened again below. What is read there must therefore come from the file.
        Engine e;
        useStoreFile(e);
        e.store().writeInt("Mode", 1);
        // The progress is written before the scene opens, because the controller chooses the level
        // from it while setting up. The unlock value equals the level played, so finishing has to
        // raise it from 2 to 3.
        e.store().writeInt("Level", kLevel);
        e.store().writeInt("NightPUnlock", kLevel);
        e.store().writeInt("TotalCoins", 100);
        Lot lot;
        openAndWatchIntro(e, lot, {});

        // The player drives to the painted spot.
        lot.vc->DriveTo({kLaneX, 0, kSpotZ});
        // Nothing in this test makes the body kinematic, so that state serves as the sign that the
        // parking script has accepted the bus and frozen it.
        ASSERT_TRUE(runUntil(e, [&] { return lot.body->isKinematic(); }, 30));
        const double parkedAt = e.time().gameTime;
        const Bounds spotBox{{kLaneX - 2.5f, -2, kSpotZ - 7}, {kLaneX + 2.5f, 2, kSpotZ + 7}};
        const Bounds busBox = lot.bus->get<BoxCollider>()->bounds();
        // Both boxes are aligned to the axes, so holding the smallest and the largest corner means
        // holding the whole bus.
        EXPECT_TRUE(spotBox.contains(busBox.min) && spotBox.contains(busBox.max));
        EXPECT_TRUE(lot.vc->allIndicatorsOn());
        EXPECT_FALSE(lot.spotLogo->shown());
        EXPECT_EQ(lot.spotMat->color, Color::green());

        ASSERT_TRUE(runUntil(e, [&] { return lot.endAnimCam->shown(); }, 5));
        // The margin of 0.05 seconds is three frames, enough for the frame in which each event is
        // noticed.
        EXPECT_NEAR(e.time().gameTime - parkedAt, 2.0, 0.05);
        EXPECT_FALSE(lot.followCam->enabled());
        EXPECT_EQ(Camera::main(), lot.endCam);
        // Parking alone pays nothing yet; the coins arrive with the complete panel.
        EXPECT_EQ(e.store().readInt("TotalCoins"), 100);

        ASSERT_TRUE(runUntil(e, [&] { return lot.completePanel->shown(); }, 20));
        // The frame that showed the panel has committed its writes.
        EXPECT_EQ(e.store().pendingWrites(), 0u);
        EXPECT_EQ(e.store().readInt("NightPUnlock"), kLevel + 1);
        // The reward is 550 for each level number plus one: 550 × 3 = 1650, which makes 1750 with
        // the 100 coins at the start. The panel shows the same sum split into 1500 and 150.
        EXPECT_EQ(e.store().readInt("TotalCoins"), 100 + 550 * (kLevel + 1));
        EXPECT_EQ(lot.levelReward->text(), "1500");
        EXPECT_EQ(lot.bonusReward->text(), "150");
        EXPECT_EQ(lot.totalReward->text(), "1650");
        EXPECT_TRUE(lot.controls->shown());

        // The scene runs another 300 frames with the panel open, so a reward paid again in a later
        // frame would show in the coins.
        e.stepSeconds(5);
        EXPECT_EQ(e.store().readInt("TotalCoins"), 100 + 550 * (kLevel + 1));
        EXPECT_EQ(e.store().readInt("NightPUnlock"), kLevel + 1);
        EXPECT_FALSE(lot.failPanel->shown());
    }
    // The log outlives the engine, so this also covers errors written while the scene was torn
    // down.
    for (auto& l : Log::lines()) EXPECT_NE(l.level, LogLevel::Error) << l.text;

    // The next run reads what the level left in the store file.
    auto reopened = openStoreFile(storePath);
    ASSERT_EQ(reopened.problem, "");
    EXPECT_EQ(reopened.store->readInt("TotalCoins"), 1750);
    EXPECT_EQ(reopened.store->readInt("NightPUnlock"), 3);
}

TEST_F(NightParkingLevel, TheFourthHurdleFailsTheLevel) {
    Engine e;
    useStoreFile(e);
    e.store().writeInt("Mode", 1);
    e.store().writeInt("Level", kLevel);
    e.store().writeInt("NightPUnlock", kLevel);
    e.store().writeInt("TotalCoins", 100);
    Lot lot;
    // The cones stand 5 apart and end well before the spot's near edge at z 53, so the bus meets
    // the fourth one before it can touch the spot.
    openAndWatchIntro(e, lot, {15, 20, 25, 30});

    // Straight down the lane, through every cone.
    lot.vc->setThrottle(1);
    std::vector<std::string> counts;
    ASSERT_TRUE(runUntil(
        e,
        [&] {
            // The condition also collects each new text, once per frame. The list grows from 3 to
            // 2, 1 and 0; two hits counted within one frame would skip a number and fail the
            // comparison below.
            if (counts.empty() || counts.back() != lot.crashText->text()) counts.push_back(lot.crashText->text());
            return lot.failText->shown();
        },
        20));
    EXPECT_EQ(counts, (std::vector<std::string>{"3", "2", "1", "0"}));
    const double failedAt = e.time().gameTime;
    // The failure freezes the bus and hides the HUD in the same frame that shows the text, while
    // the panel follows a second later.
    EXPECT_TRUE(lot.body->isKinematic());
    EXPECT_FALSE(lot.hud->shown());
    EXPECT_FALSE(lot.failPanel->shown());

    ASSERT_TRUE(runUntil(e, [&] { return lot.failPanel->shown(); }, 3));
    EXPECT_NEAR(e.time().gameTime - failedAt, 1.0, 0.05);
    EXPECT_FALSE(lot.failText->shown());
    const Vec3 stoppedAt = lot.bus->position();
    e.stepSeconds(3);
    // The throttle is still at 1 here, so the bus keeps exactly the same position only because its
    // body is frozen.
    EXPECT_EQ(lot.bus->position(), stoppedAt);
    EXPECT_FALSE(lot.completePanel->shown());
    EXPECT_FALSE(lot.endAnimCam->shown());
    // A failed level must leave coins and unlocked level as they were before the run.
    EXPECT_EQ(e.store().readInt("TotalCoins"), 100);
    EXPECT_EQ(e.store().readInt("NightPUnlock"), kLevel);
}
