/*
 * Flies the cameras of a level along their waypoints and checks where they are after a known
 * number of frames and who has control afterwards. Four components are covered: the level intro,
 * the end-of-level flight, a two-leg intro and a single timed move. The first three run in the
 * full level scene, built by helper structs that install the component through the extra hook
 * while the scene opens; the last needs a bare engine. Speeds and durations are chosen so that a
 * position can be worked out from the frame count, at 60 frames per second. Several tests slow the
 * time scale to tell real-time motion from motion in game time.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "LevelSceneWorld.h"
#include "gameplay/LerpCameraAnimation.h"
#include "gameplay/LerpCameraMove.h"
#include "gameplay/Level_Start_CutScene.h"
#include "gameplay/StartLerpCameraMove.h"

using namespace eng;
using game::Level_Start_CutScene;
using game::LerpCameraAnimation;
using game::LerpCameraMove;
using game::StartLerpCameraMove;
using levelworld::World;

namespace {

// Compares with a tolerance, since positions built up over many frames carry rounding errors.
bool near(Vec3 a, Vec3 b, float tol = 1e-3f) { return Vec3::distance(a, b) <= tol; }
// Catches the infinities and NaNs that a division by a zero duration would put into a position.
bool finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// ---- the level intro ----

struct IntroScene {
    World w;
    World::Options opt;
    Level_Start_CutScene* intro = nullptr;
    Camera* introCam = nullptr;
    Node* cam = nullptr;
    Node* button = nullptr;
    Node* goal = nullptr;
    std::vector<Vec3> nodes{{0, 20, 0}, {10, 20, 0}, {10, 5, 30}};
    float speed = 1e6f;  // reaches a node in one frame
    // Decides whether the hand-over, which hides CutSceneObj, also hides the camera. As an
    // ancestor it takes the camera with it, so no routine can run there afterwards; as a separate
    // object it leaves the camera active for the closing move.
    bool cutSceneIsAncestor = true;

    void open() {
        opt.parking = false;
        opt.extra = [this](World& world) {
            Node* parent = world.cutscenes[0];
            cam = world.e.createNode("IntroCam", parent);
            // This starting point matters: the flight begins wherever the camera stands, and the
            // repeat tests put it back here before showing the intro again.
            cam->setPosition({0, 50, -50});
            introCam = cam->add<Camera>();
            button = world.e.createNode("IntroStart");
            button->hide();
            goal = world.e.createNode("Goal");
            goal->setPosition({0, 3, -8});
            std::vector<Ref<Node>> wps;
            for (Vec3 p : nodes) {
                Node* n = world.e.createNode("Waypoint");
                n->setPosition(p);
                wps.push_back(n);
            }
            Node* cutObj = cutSceneIsAncestor ? parent : world.e.createNode("OtherCutObj");
            // The waypoint list and cut object are captured by value because they are locals of
            // the hook; the rest is reached through this and world.
            intro = cam->add<Level_Start_CutScene>([&, wps, cutObj](Level_Start_CutScene& c) {
                c.waypoints = wps;
                c.StartEngineButton = button;
                c.followCam = world.followCamNode;
                c.Fade = world.fade;
                c.CutSceneObj = cutObj;
                c.animSpeedd = speed;
                c.finalPosition = goal;
            });
        };
        w.open(opt);
        // The level is placed on the first frame, so the bus is at its start position when open
        // returns.
        w.step();
    }
    // Lets the level controller show the intro object (2 s after the start).
    void runUntilIntro() {
        // The instance is set when the intro is shown, which makes it the signal to wait for. The
        // limit of 200 frames is well above the 120 of the delay and keeps a broken intro from
        // looping forever. A failed ASSERT leaves just this helper, not the calling test.
        for (int i = 0; i < 200 && Level_Start_CutScene::instance.get() != intro; ++i) w.step();
        ASSERT_EQ(Level_Start_CutScene::instance.get(), intro);
    }
    // The complete end state, shared by the normal end, the skip and the empty flight, so that all
    // three paths must leave the scene alike. The skip button may be null, as one test builds the
    // scene without it.
    void expectHandedOver() {
        EXPECT_TRUE(button->shown());
        EXPECT_TRUE(w.hud->shown());
        EXPECT_FALSE(introCam->enabled());
        EXPECT_TRUE(w.followCam->enabled());
        EXPECT_FALSE(w.cutscenes[0]->shown());
        EXPECT_TRUE(w.startEngine->shown());
        EXPECT_TRUE(w.fade->shown());
        EXPECT_FALSE(w.skipBtn && w.skipBtn->shown());
        EXPECT_FALSE(intro->enabled());
        EXPECT_TRUE(w.gg->AI_Move);
    }
};
struct Level_Start_CutSceneTest : ::testing::Test, IntroScene {};

// At this speed each frame reaches one node. The first is reached during the showing itself, the
// next two take a frame each, and a further frame hands over, so three nodes need three steps
// after runUntilIntro.
TEST_F(Level_Start_CutSceneTest, FliesOneNodePerFrameThenHandsOver) {
    open();
    runUntilIntro();
    // The first step ran inside the showing.
    EXPECT_TRUE(near(cam->position(), nodes[0]));
    EXPECT_EQ(intro->Bus.get(), w.bus);
    EXPECT_EQ(Level_Start_CutScene::instance.get(), intro);
    EXPECT_FALSE(w.hud->shown());
    EXPECT_TRUE(w.skipBtn->shown());
    EXPECT_TRUE(w.fade->shown());
    EXPECT_FALSE(w.controls->shown());
    EXPECT_FALSE(w.startEngine->shown());
    EXPECT_FALSE(w.followCam->enabled());
    EXPECT_TRUE(w.instructions->shown());
    EXPECT_FALSE(w.gg->AI_Move);
    // Looks at the bus.
    EXPECT_GT(Vec3::dot(cam->forward(), (w.bus->position() - cam->position()).normalized()), 0.999f);

    w.step();
    EXPECT_TRUE(near(cam->position(), nodes[1]));
    w.step();
    EXPECT_TRUE(near(cam->position(), nodes[2]));
    EXPECT_FALSE(button->shown());
    w.step();
    expectHandedOver();
}

TEST_F(Level_Start_CutSceneTest, ParkingSceneLeavesTheHudAlone) {
    open();
    // Set after open but before the delayed showing, which is when the intro must take it into
    // account.
    w.gg->IsparkingMode = true;
    runUntilIntro();
    EXPECT_TRUE(w.hud->shown());
    // Hidden by hand to test the other direction: outside parking mode the hand-over shows the
    // HUD, here it must leave it hidden.
    w.hud->hide();
    w.step(3);
    EXPECT_TRUE(w.followCam->enabled());
    EXPECT_FALSE(w.hud->shown());
}

// With no nodes there is nothing to wait for, so the hand-over happens inside the showing, before
// another frame. The instructions must still appear even though the flight has no length.
TEST_F(Level_Start_CutSceneTest, EmptyFlightHandsOverAtOnceAndStillShowsInstructions) {
    nodes.clear();
    open();
    runUntilIntro();
    expectHandedOver();
    EXPECT_TRUE(w.instructions->shown());
    w.step(3);
    EXPECT_TRUE(w.followCam->enabled());
}

// Runs the same ten frames at scale 1 and at 0.00001 and expects the same position, so the flight
// must follow unscaled time. The last check rules out the trivial match in which neither camera
// has moved.
TEST_F(Level_Start_CutSceneTest, FlightKeepsItsPaceWhenTheGameIsNearlyStopped) {
    speed = 3;  // a tenth of the remaining way per 1/30 s
    open();
    w.cutscenes[0]->show();
    w.step(10);
    const Vec3 normalPace = cam->position();

    IntroScene other;
    other.speed = 3;
    other.open();
    other.w.e.setTimeScale(0.00001f);
    other.w.cutscenes[0]->show();
    other.w.step(10);
    EXPECT_TRUE(near(other.cam->position(), normalPace));
    EXPECT_FALSE(near(other.cam->position(), {0, 50, -50}, 1));
}

// The slow speed guarantees that the flight is still under way after five frames. Standing still
// for 60 more frames shows that the skip ended the routine as well as switching cameras.
TEST_F(Level_Start_CutSceneTest, SkipHandsOverAtOnceAndEndsTheFlight) {
    speed = 3;
    open();
    runUntilIntro();
    w.step(5);
    w.gg->SkipCutScene();
    expectHandedOver();
    const Vec3 at = cam->position();
    w.step(60);
    EXPECT_TRUE(near(cam->position(), at, 1e-6f));
    EXPECT_TRUE(w.followCam->enabled());
}

TEST_F(Level_Start_CutSceneTest, SkipWithoutSkipButtonIsFine) {
    opt.withSkipButton = false;
    open();
    runUntilIntro();
    Log::clear();
    w.gg->SkipCutScene();
    expectHandedOver();
    // The log was cleared just before the skip, so an error found here comes from handling the
    // absent button.
    for (const auto& l : Log::lines()) EXPECT_NE(l.level, LogLevel::Error) << l.text;
}

// Both runs start from the same point and last 20 frames after the showing, so they must end at
// the same place. A first routine still running beside the second would push the camera further
// along.
TEST_F(Level_Start_CutSceneTest, ShowingAgainMidFlightStartsOver) {
    speed = 3;
    open();
    runUntilIntro();
    w.step(20);
    const Vec3 later = cam->position();
    w.cutscenes[0]->hide();
    cam->setPosition({0, 50, -50});
    w.cutscenes[0]->show();
    w.step(20);
    EXPECT_TRUE(near(cam->position(), later, 1e-3f));
}

// The hand-over disables the component, so showing the object again has to enable it, take the
// view back from the follow camera and hide the start button before the flight can repeat.
TEST_F(Level_Start_CutSceneTest, ShowingAgainAfterTheHandOverRepeatsTheWholeIntro) {
    open();
    runUntilIntro();
    w.step(3);
    expectHandedOver();
    // The hand-over hid the cut-scene object; showing it again starts over.
    cam->setPosition({0, 50, -50});
    w.cutscenes[0]->show();
    EXPECT_TRUE(intro->enabled());
    EXPECT_TRUE(near(cam->position(), nodes[0]));
    EXPECT_FALSE(w.followCam->enabled());
    EXPECT_FALSE(button->shown());
    w.step(3);
    expectHandedOver();
}

// The camera sits under the hidden cut-scene object here. The button must still disappear, but no
// closing move may be started, since a routine on an inactive object would log the error checked
// at the end.
TEST_F(Level_Start_CutSceneTest, StartEngineAfterHandOverOnlyHidesTheButton) {
    open();
    runUntilIntro();
    w.step(3);
    const Vec3 at = cam->position();
    Log::clear();
    intro->SetFollowCam();
    EXPECT_FALSE(button->shown());
    w.step(30);
    EXPECT_TRUE(near(cam->position(), at, 1e-6f));
    EXPECT_FALSE(Log::has(LogLevel::Error, "Routine not started: object \"IntroCam\" is not active"));
}

// A separate cut object keeps the camera active after the hand-over, so SetFollowCam can start the
// closing move. Unlike the flight, this move follows game time: 60 frames at scale 0.00001 leave
// it practically in place, and at scale 1 it comes within minStopDistance of the goal.
TEST_F(Level_Start_CutSceneTest, ClosingMoveGoesToTheFinalPositionInGameTime) {
    cutSceneIsAncestor = false;
    speed = 6;
    nodes = {{0, 20, 0}};
    open();
    w.cutscenes[0]->show();
    w.step(200);
    ASSERT_TRUE(w.followCam->enabled());
    const Vec3 at = cam->position();
    intro->SetFollowCam();
    w.e.setTimeScale(0.00001f);
    w.step(60);
    EXPECT_TRUE(near(cam->position(), at, 1e-2f));  // stands still
    w.e.setTimeScale(1);
    w.step(240);
    EXPECT_LT(Vec3::distance(cam->position(), goal->position()), intro->minStopDistance);
}

// ---- the end-of-level camera ----

struct EndCameraScene {
    World w;
    World::Options opt;
    LerpCameraAnimation* flight = nullptr;
    Camera* flightCam = nullptr;
    Node* cam = nullptr;
    Node* button = nullptr;
    Node* goal = nullptr;
    bool parking = true;

    // Mode and level are parameters because they decide what a win unlocks and pays. A test that
    // needs an earlier unlock value must store it before calling this.
    void open(int mode, int level) {
        w.store().writeInt("Mode", mode);
        w.store().writeInt("Level", level);
        // The cases go up to level 5, so the scene needs entries 0 to 5.
        opt.levelCount = 6;
        opt.extra = [this](World& world) {
            cam = world.e.createNode("EndCam");
            cam->setPosition({0, 30, -30});
            flightCam = cam->add<Camera>();
            button = world.e.createNode("EndStart");
            goal = world.e.createNode("EndGoal");
            goal->setPosition({0, 4, -10});
            Node* wp = world.e.createNode("EndWaypoint");
            wp->setPosition({5, 10, 0});
            flight = cam->add<LerpCameraAnimation>([&, wp](LerpCameraAnimation& c) {
                c.waypoints = {wp};
                c.StartEngineButton = button;
                c.followCam = world.followCamNode;
                c.Fade = world.fade;
                c.animSpeedd = 1e6f;
                c.finalPosition = goal;
                c.isParkingMode = parking;
            });
        };
        w.open(opt);
    }
};
struct LerpCameraAnimationTest : ::testing::Test, EndCameraScene {};

// Winning lifts the mode's counter to level + 1 if it was lower: with 4 stored, level 5 gives 6,
// level 4 gives 5 and level 3 leaves 4. Mode 3 changes no counter. The pay is 550 * (level + 1),
// so level 5 brings 3300 coins.
TEST_F(LerpCameraAnimationTest, WonParkingLevelUnlocksPaysAndShowsThePanel) {
    struct Case {
        int mode, level;
        const char* key;
        int before, after;
    };
    const Case cases[] = {
        {2, 4, "DayPUnlock", 4, 5},      {2, 5, "DayPUnlock", 4, 6},     {2, 3, "DayPUnlock", 4, 4},
        {1, 0, "NightPUnlock", 0, 1},    {4, 2, "WaterLandUnlock", 1, 3}, {5, 1, "StreetUnlock", 1, 2},
        {3, 2, "CareerUnlock", 0, 0},
    };
    for (const auto& c : cases) {
        // A scene per row gives each case an empty purse and its own camera; the fixture's
        // inherited scene stays unopened.
        EndCameraScene t;
        t.w.store().writeInt(c.key, c.before);
        t.open(c.mode, c.level);
        // After one frame the flight is still running, so the particles show and the panel does
        // not; two more frames finish it and trigger the reward.
        t.w.step();
        SCOPED_TRACE(std::string(c.key) + " level " + std::to_string(c.level));
        EXPECT_TRUE(t.w.particles->shown());
        EXPECT_FALSE(t.button->shown());
        EXPECT_FALSE(t.w.followCam->enabled());
        EXPECT_TRUE(t.w.fade->shown());
        EXPECT_FALSE(t.w.complete->shown());
        t.w.step(2);
        EXPECT_EQ(t.w.store().readInt(c.key), c.after);
        EXPECT_FALSE(t.w.particles->shown());
        EXPECT_TRUE(t.w.complete->shown());
        EXPECT_TRUE(t.button->shown());
        EXPECT_TRUE(t.w.controls->shown());
        EXPECT_EQ(t.w.store().readInt("TotalCoins"), 550 * (c.level + 1));
        EXPECT_EQ(t.w.totalText->text(), std::to_string(550 * (c.level + 1)));
        EXPECT_TRUE(Log::has("ShowBanner2: TopRight"));
        EXPECT_TRUE(Log::has("ShowBanner: BottomRight"));
        EXPECT_FALSE(t.flight->enabled());
        // The view stays on the flight camera until the closing move.
        EXPECT_TRUE(t.flightCam->enabled());
        EXPECT_FALSE(t.w.followCam->enabled());
        // Half a second of extra frames would expose a reward that is paid again on later updates.
        t.w.step(30);
        EXPECT_EQ(t.w.store().readInt("TotalCoins"), 550 * (c.level + 1));  // paid once
    }
}

// The same flight with parking off must end without unlocking, paying or showing the panel, even
// though mode 2 at level 1 would otherwise raise the counter to 2.
TEST_F(LerpCameraAnimationTest, OpeningFlightOnlyShowsTheControls) {
    parking = false;
    open(2, 1);
    w.step(3);
    EXPECT_EQ(w.store().readInt("DayPUnlock"), 0);
    EXPECT_EQ(w.store().readInt("TotalCoins"), 0);
    EXPECT_FALSE(w.complete->shown());
    EXPECT_TRUE(button->shown());
    EXPECT_TRUE(w.controls->shown());
}

TEST_F(LerpCameraAnimationTest, ClosingMoveHandsOverAndStandsStillWhenPaused) {
    parking = false;
    open(2, 1);
    w.step(3);
    // Lowered once the flight is over, because 1e6 would hide the effect of the pause: 1e6 *
    // 0.00001 / 60 is still about 0.17 per frame, enough to move the camera visibly.
    flight->animSpeedd = 6;
    flight->SetFollowCam();
    EXPECT_FALSE(button->shown());
    const Vec3 at = cam->position();
    w.e.setTimeScale(0.00001f);
    w.step(60);
    EXPECT_TRUE(near(cam->position(), at, 1e-2f));
    // The view changes over on arrival, not when SetFollowCam is called, so the flight camera must
    // still be on while the move is held up.
    EXPECT_TRUE(flightCam->enabled());
    w.e.setTimeScale(1);
    w.step(300);
    EXPECT_LT(Vec3::distance(cam->position(), goal->position()), flight->minStopDistance);
    EXPECT_FALSE(flightCam->enabled());
    EXPECT_TRUE(w.followCam->enabled());
    EXPECT_TRUE(w.fade->shown());
}

// ---- the two-leg intro ----

struct TwoLegScene {
    World w;
    World::Options opt;
    StartLerpCameraMove* mover = nullptr;
    Node* cam = nullptr;
    Node *p1 = nullptr, *p2 = nullptr;
    bool repeatable = true;
    float duration = 3;
    bool markers = true;

    void open() {
        opt.extra = [this](World& world) {
            if (markers) {
                p1 = world.e.createNode("P1");
                p1->setTag("StartCamPos1");
                p2 = world.e.createNode("P2");
                p2->setTag("StartCamPos2");
                p2->setPosition({30, 0, 0});
                p2->setRotation(Quat::euler({0, 90, 0}));
            }
            world.followCamNode->setPosition({30, 0, 60});
            world.followCamNode->setRotation(Quat::euler({0, 180, 0}));
            // Switched off beforehand so that finding it on later proves that the hand-over
            // enabled it.
            world.followCam->setEnabled(false);
            cam = world.e.createNode("Mover");
            mover = cam->add<StartLerpCameraMove>([&](StartLerpCameraMove& m) {
                m.repeatable = repeatable;
                m.duration = duration;
                m.follow_cam = world.followCam;
                m.FadeImage = world.fade;
                m.Controls = world.controls;
            });
        };
        w.open(opt);
    }
    // The mover hides its own object when it is done, which serves as the sign of completion.
    bool handedOver() const { return !cam->shown(); }
};
struct StartLerpCameraMoveTest : ::testing::Test, TwoLegScene {};

// Checks the middle of each leg. After 1 + 89 = 90 frames the camera is halfway to x = 30 and has
// turned 45 degrees. Speed drops to 0.1 once leg 2 has begun, yet that leg is half done after 90
// more frames, so its rate must have been fixed at the start. The wider tolerance there covers the
// few frames between the legs.
TEST_F(StartLerpCameraMoveTest, TwoLegsAtTheRateFixedWhenEachStarts) {
    open();
    w.step();
    EXPECT_FALSE(w.controls->shown());
    EXPECT_TRUE(w.body->isKinematic());
    EXPECT_EQ(mover->Player.get(), w.body);
    w.step(89);  // 1.5 s: half of leg 1
    EXPECT_TRUE(near(cam->position(), {15, 0, 0}, 0.2f));
    EXPECT_NEAR(Quat::angle(cam->rotation(), Quat::euler({0, 45, 0})), 0, 1);
    w.step(93);  // leg 1 over, leg 2 started
    EXPECT_TRUE(mover->setfollow_cam);
    EXPECT_FLOAT_EQ(mover->speed, 0.1f);
    w.step(90);  // half of leg 2: the slower speed does not apply to it
    EXPECT_TRUE(near(cam->position(), {30, 0, 30}, 1.0f));
    EXPECT_FALSE(handedOver());
    w.step(95);
    EXPECT_TRUE(handedOver());
    EXPECT_TRUE(w.fade->shown());
    EXPECT_TRUE(w.followCam->enabled());
    EXPECT_TRUE(w.controls->shown());
    EXPECT_FALSE(w.body->isKinematic());
    EXPECT_TRUE(near(cam->position(), {30, 0, 60}, 1e-3f));
}

// Leg 1 is left out, so the camera starts at P2 and covers one frame of leg 2: 60 / 180, or a
// third of a unit along z. The flag has turned true by then.
TEST_F(StartLerpCameraMoveTest, WithoutRepeatableTheSecondLegStartsOnTheFirstFrame) {
    repeatable = false;
    open();
    w.step();
    EXPECT_TRUE(mover->setfollow_cam);
    EXPECT_TRUE(mover->repeatable);
    EXPECT_TRUE(near(cam->position(), {30, 0, 60.0f / 180}, 1e-3f));
}

// Neither zero nor a negative duration gives a usable rate, so each leg must jump to its target.
// The first frame ends at P2, and six more are ample for the second leg and the hand-over.
TEST_F(StartLerpCameraMoveTest, LegsWithoutDurationLandOnTheirTargets) {
    for (float d : {0.0f, -2.0f}) {
        TwoLegScene t;
        t.duration = d;
        t.open();
        t.w.step();
        EXPECT_TRUE(finite(t.cam->position()));
        EXPECT_TRUE(near(t.cam->position(), {30, 0, 0}));
        t.w.step(6);
        EXPECT_TRUE(t.handedOver()) << d;
        EXPECT_TRUE(near(t.cam->position(), {30, 0, 60}));
    }
}

// Without tagged objects there are no end points to move between; the search must be reported by
// tag and the camera must keep a usable position.
TEST_F(StartLerpCameraMoveTest, MissingMarkersAreReported) {
    markers = false;
    open();
    w.step(5);
    EXPECT_TRUE(Log::has(LogLevel::Error, "StartLerpCameraMove: no object tagged \"StartCamPos1\""));
    EXPECT_TRUE(finite(cam->position()));
}

// ---- the single move ----

struct LerpCameraMoveTest : ::testing::Test {
    Engine e;
    LerpCameraMove* mover = nullptr;
    Node *cam = nullptr, *a = nullptr, *b = nullptr;
    void open(float duration) {
        e.openScene("Move", [&](Engine& en) {
            a = en.createNode("A");
            b = en.createNode("B");
            b->setPosition({0, 0, 12});
            cam = en.createNode("Cam");
            mover = cam->add<LerpCameraMove>([&](LerpCameraMove& m) {
                m.repeatable = true;
                m.duration = duration;
            });
        });
        e.step(1.0 / 60);
    }
};

// A to B is 12 units, so 90 of 180 frames give z = 6, and the camera's own rotation must be kept
// throughout. Finishing clears repeatable, which makes the second call do nothing; 200 frames are
// longer than a whole move, so even a late start would show.
TEST_F(LerpCameraMoveTest, MovesOnceAndASecondCallStaysPut) {
    open(3);
    const Quat turned = Quat::euler({0, 30, 0});
    cam->setRotation(turned);
    mover->SetPositions(a, b);
    e.stepFrames(90);
    EXPECT_TRUE(near(cam->position(), {0, 0, 6}, 0.1f));
    EXPECT_NEAR(Quat::angle(cam->rotation(), turned), 0, 0.2);
    e.stepFrames(95);
    EXPECT_TRUE(near(cam->position(), {0, 0, 12}));
    EXPECT_FALSE(mover->repeatable);

    cam->setPosition({5, 5, 5});
    mover->SetPositions(b, a);
    e.stepFrames(200);
    EXPECT_EQ(cam->position(), (Vec3{5, 5, 5}));
}

TEST_F(LerpCameraMoveTest, ZeroDurationLandsOnTheTarget) {
    open(0);
    mover->SetPositions(a, b);
    // Checked before any frame is stepped: with no duration, the call itself must put the camera
    // on the target. The flag is cleared within the following frames.
    EXPECT_TRUE(near(cam->position(), {0, 0, 12}));
    e.stepFrames(3);
    EXPECT_FALSE(mover->repeatable);
    EXPECT_TRUE(finite(cam->position()));
}

}  // namespace
