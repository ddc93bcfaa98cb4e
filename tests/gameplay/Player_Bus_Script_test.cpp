/*
 * Checks how the bus script reacts to tagged volumes: parking spots, hurdles and objects to
 * destroy. The fixture builds a scene with one bus at the origin and one spot ahead, and runs a
 * single frame so that start-up is done. Most tests first let 1.1 seconds pass, because the script
 * looks up the spot's logo after one second. They then teleport the bus with place or drive it by
 * throttle, and read the outcome from lamps, texts, cameras and the body's kinematic state.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ads/AdsScript.h"
#include "gameplay/Global_Game_Objects.h"
#include "gameplay/Player_Bus_Script.h"
#include "packages/camshake.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/render.h"
#include "engine/ui.h"
#include "packages/vehicle.h"

using namespace eng;
using game::Global_Game_Objects;
using game::Player_Bus_Script;

namespace {
// A parking lot: level controller, a 2.5 × 3 × 10 bus with its lamps and a
// 4 × 4 × 12 spot 30 units ahead.
struct Player_Bus_ScriptTest : ::testing::Test {
    // The engine owns the scene; the pointers below are plain views into it, filled by SetUp and
    // valid while their nodes exist.
    Engine e;
    Global_Game_Objects* level = nullptr;
    Node* bus = nullptr;
    RigidBody* body = nullptr;
    VehicleController* vc = nullptr;
    Player_Bus_Script* pbs = nullptr;
    CameraShaker* shaker = nullptr;
    Camera* followCam = nullptr;
    BrakeButton* brake = nullptr;
    Node *endCam = nullptr, *logoParking = nullptr, *spotLogo = nullptr, *fade = nullptr;
    Node *failPanel = nullptr, *failText = nullptr;
    UiText* crashText = nullptr;
    std::vector<Node*> brakeLamps, reverseLamps, leftLamps, rightLamps;
    Node* spot = nullptr;

    static Node* hidden(Engine& en, const std::string& name, Node* parent = nullptr) {
        Node* n = en.createNode(name, parent);
        n->hide();
        return n;
    }
    // This is also called by tests after the scene has opened. They run a frame afterwards, before
    // moving the bus, so that the new volume takes part.
    static Node* volume(Engine& en, const std::string& name, const std::string& tag, Vec3 at, Vec3 size) {
        Node* n = en.createNode(name);
        n->setTag(tag);
        n->setPosition(at);
        n->add<BoxCollider>([&](BoxCollider& b) {
            b.isTrigger = true;
            b.size = size;
        });
        return n;
    }

    void SetUp() override {
        Log::clear();
        e.openScene("Night Parking Lot", [&](Engine& en) {
            en.createNode("Ads")->add<game::AdsScript>();
            Node* cam = en.createNode("FollowCamera");
            followCam = cam->add<Camera>();
            shaker = cam->add<CameraShaker>();
            fade = hidden(en, "Fade");
            failPanel = hidden(en, "FailPanel");
            failText = hidden(en, "MissionFailed");
            crashText = en.createNode("CrashChance")->add<UiText>();
            endCam = hidden(en, "EndAnimCam");
            logoParking = hidden(en, "LogoParking");
            spotLogo = en.createNode("SpotLogo");
            spotLogo->setTag("BusParkingLogo");
            brake = en.createNode("BrakeBtn")->add<BrakeButton>();
            Node* lvl = en.createNode("Level0");
            Node* start = en.createNode("Start0");
            level = en.createNode("GameController")->add<Global_Game_Objects>([&](Global_Game_Objects& g) {
                g.IsparkingMode = true;
                // The start node keeps the default pose, so the bus begins at the origin with its
                // front at z 5, well short of the spot's near edge at z 24.
                g.Levels = {lvl};
                g.StartPosition = {start};
                g.CameraFade = fade;
                g.FollowCam = followCam;
                g.Fail_Penal = failPanel;
                g.MissionFailedText = failText;
                g.CrashChanceText = crashText;
            });
            en.createNode("Ground")->add<PlaneCollider>();
            bus = en.createNode("Bus");
            bus->setTag("Player");
            bus->add<BoxCollider>([](BoxCollider& b) { b.size = {2.5f, 3, 10}; });
            body = bus->add<RigidBody>();
            vc = bus->add<VehicleController>();
            // Walking over pointers to the four lists fills each with two hidden lamps, so
            // shownCount gives 2 for a list that is fully lit.
            for (auto* list : {&brakeLamps, &reverseLamps, &leftLamps, &rightLamps})
                for (int i = 0; i < 2; ++i) list->push_back(hidden(en, "Lamp", bus));
            pbs = bus->add<Player_Bus_Script>([&](Player_Bus_Script& p) {
                p._shakeInstance = shaker;
                p.EndAnimCam = endCam;
                p.LogoParking = logoParking;
                p.BrakeBtn = &brake->node();
                for (Node* n : brakeLamps) p.BreakeLights.push_back(n);
                for (Node* n : reverseLamps) p.ReverseLights.push_back(n);
                for (Node* n : leftLamps) p.LeftIndicatorLights.push_back(n);
                for (Node* n : rightLamps) p.RightIndicatorLights.push_back(n);
            });
            spot = volume(en, "Spot", "Parking", {0, 0, 30}, {4, 4, 12});
        });
        // One frame lets the components start before a test looks at them, and uses up only a
        // sixtieth of the second before the logo lookup.
        frame();
    }
    void frame() { e.step(1.0 / 60); }
    // Puts the bus's centre at z (x offset dx) and runs two frames, so that
    // at least one physics step sees it there.
    void place(float z, float dx = 0) {
        // The height is reset to 0 but the rotation stays as it was, which the test with the
        // turned bus relies on.
        bus->setPosition({dx, 0, z});
        frame();
        frame();
    }
    static int shownCount(const std::vector<Node*>& v) {
        int n = 0;
        // A bool adds as 0 or 1, so the sum is the number of shown nodes.
        for (Node* x : v) n += x->shown();
        return n;
    }
    // A failed level freezes the body too, so this means completion only in tests where the bus
    // does not run out of hurdle hits.
    bool completed() const { return body->isKinematic(); }
};
}  // namespace

TEST_F(Player_Bus_ScriptTest, FindsItselfItsColliderAndTheSpotLogoASecondLater) {
    EXPECT_EQ(Player_Bus_Script::instance.get(), pbs);
    EXPECT_EQ(pbs->BusCollider.get(), bus->get<BoxCollider>());
    // The frame in SetUp and 0.9 seconds make about 0.92, just short of the lookup; 0.2 more takes
    // the time to about 1.12, just past it.
    e.stepSeconds(0.9);
    EXPECT_FALSE(pbs->BusParkingLogo);
    e.stepSeconds(0.2);
    EXPECT_EQ(pbs->BusParkingLogo.get(), spotLogo);
}

TEST_F(Player_Bus_ScriptTest, OverhangingTheEdgeNeverCompletesFlushDoes) {
    e.stepSeconds(1.1);
    // The spot runs z 24..36 and x -2..2; the bus is 10 long and 2.5 wide.
    place(30 - 1.0f - 0.05f);  // rear overhangs by 0.05
    // The script started watching as soon as the bus touched the spot. Its rear is at z 23.95, so
    // the 300 frames that follow must pass without completion.
    ASSERT_TRUE(pbs->boundsRoutine);
    for (int i = 0; i < 300; ++i) frame();
    EXPECT_FALSE(completed());
    // The bus now fits lengthwise from z 25 to 35, but its side reaches x 0.8 + 1.25 = 2.05
    // against the limit of 2.
    place(30, 0.8f);  // side overhangs by 0.05
    for (int i = 0; i < 60; ++i) frame();
    EXPECT_FALSE(completed());
    // The bus covers z 26 to 36 and x is back at 0. Its front lies exactly on the edge, so
    // touching the limit counts as inside.
    place(31);  // front flush with the far end
    EXPECT_TRUE(completed());
    EXPECT_TRUE(vc->allIndicatorsOn());
    EXPECT_FALSE(spotLogo->shown());
}

TEST_F(Player_Bus_ScriptTest, ClosingSequenceShowsTheEndCameraTwoSecondsAfterContainment) {
    e.stepSeconds(1.1);
    place(30);
    ASSERT_TRUE(completed());
    EXPECT_TRUE(brake->held());
    EXPECT_EQ(shownCount(brakeLamps), 2);
    EXPECT_FALSE(logoParking->shown());
    // The closing runs in two steps of one second: first the brake lamps are lit, then the parking
    // logo is shown. Each wait stops a little before or after a change.
    e.stepSeconds(1.05);
    EXPECT_EQ(shownCount(brakeLamps), 0);
    EXPECT_TRUE(logoParking->shown());
    EXPECT_FALSE(endCam->shown());
    // This brings the time to 1.95 seconds, plus at most one frame if the bus was already accepted
    // in the first of place's two frames. That is still under 2, and the next 0.1 passes it.
    e.stepSeconds(0.9);
    EXPECT_FALSE(endCam->shown());
    EXPECT_TRUE(followCam->enabled());
    e.stepSeconds(0.1);
    EXPECT_TRUE(endCam->shown());
    EXPECT_FALSE(logoParking->shown());
    EXPECT_TRUE(fade->shown());
    EXPECT_FALSE(followCam->enabled());
    EXPECT_TRUE(body->isKinematic());
}

TEST_F(Player_Bus_ScriptTest, DrivenInItStopsInTheFirstFrameInside) {
    vc->setThrottle(1);
    int frames = 0;
    // The limit of 1200 frames, or 20 seconds, keeps the loop finite if the bus never gets in.
    while (!completed() && frames < 1200) {
        frame();
        ++frames;
    }
    ASSERT_TRUE(completed());
    const Bounds b = bus->get<BoxCollider>()->bounds();
    // The rear enters at z 24. An allowance of 0.5 is what a bus at 30 units per second covers in
    // one frame, so stopping later than the first frame inside would show at such a speed.
    EXPECT_LE(b.min.z - 24, 0.5f);  // the rear only just made it in
    const Vec3 at = bus->position();
    e.stepSeconds(1);
    // The throttle is still at 1, so the frozen body alone holds the bus in place.
    EXPECT_EQ(bus->position(), at);
}

TEST_F(Player_Bus_ScriptTest, OnlyTheFirstSpotEnteredCounts) {
    // This second spot covers x 37 to 43 and z -8 to 8, roomy enough to hold the bus completely
    // when it is placed at x 40.
    volume(e, "Spot2", "Parking", {40, 0, 0}, {6, 6, 16});
    frame();
    e.stepSeconds(1.1);
    // At z 20 the front reaches 25, one unit into the first spot. That is enough to start the
    // watch but not to complete.
    place(20);  // into the first spot's volume, overhanging
    const RoutineHandle first = pbs->boundsRoutine;
    ASSERT_TRUE(first);
    place(0, 40);  // wholly inside the second spot
    for (int i = 0; i < 30; ++i) frame();
    EXPECT_FALSE(completed());
    // An equal handle shows that entering the second spot neither replaced nor restarted the
    // routine.
    EXPECT_EQ(pbs->boundsRoutine, first);
    // The first watcher keeps going after the bus left its volume.
    place(30);
    EXPECT_TRUE(completed());
}

TEST_F(Player_Bus_ScriptTest, ATurnedBusNeedsTheMarginOfItsBox) {
    e.stepSeconds(1.1);
    // Containment is judged by the axis-aligned box around the turned bus. At 10 degrees it is 2.5
    // × cos 10° + 10 × sin 10° ≈ 2.46 + 1.74 = 4.2 wide, more than the spot's 4. Its length of
    // about 10.3 would fit in 12, so the width alone prevents completion.
    bus->setRotation(Quat::euler({0, 10, 0}));
    place(30);  // outline fits (2.5 wide in a 4 wide spot), its box (about 4.2 wide) does not
    for (int i = 0; i < 30; ++i) frame();
    EXPECT_FALSE(completed());
    bus->setRotation(Quat::identity());
    place(30);
    EXPECT_TRUE(completed());
}

TEST_F(Player_Bus_ScriptTest, KnockingAConeAsideCountsOneHit) {
    // A cone as the levels have it: a light body with a solid part and its trigger.
    Node* cone = volume(e, "Cone", "Hurdle", {0.6f, 0, 14}, {1, 1.6f, 1});
    cone->add<RigidBody>([](RigidBody& r) { r.mass = 4; });
    Node* solid = e.createNode("Solid", cone);
    // With a height of 0.8 and its centre at 0.4, the solid part stands exactly on the ground.
    solid->setLocalPosition({0, 0.4f, 0});
    solid->add<BoxCollider>([](BoxCollider& b) { b.size = {0.5f, 0.8f, 0.5f}; });
    frame();
    vc->setThrottle(1);
    // The bus pushes until the cone has moved 2 units along z, or for 5 seconds at most. It then
    // brakes, so the contact ends well before the spot at z 24.
    for (int i = 0; i < 300 && cone->position().z < 16; ++i) frame();
    vc->setThrottle(0);
    vc->setBrake(1);
    e.stepSeconds(2);
    EXPECT_GT(Vec3::distance(cone->position(), {0.6f, 0, 14}), 1);  // knocked away, pushed along
    // The first hit clears the tag, so further contacts while the cone is pushed along no longer
    // match a hurdle.
    EXPECT_EQ(cone->tag(), "Untagged");
    EXPECT_EQ(crashText->text(), "2");  // however often it touched the bus
    EXPECT_EQ(shaker->shakeCount(), 1);
}

TEST_F(Player_Bus_ScriptTest, EachHurdleCountsOnceAndTheFourthFailsTheLevel) {
    std::vector<Node*> hurdles;
    // The hurdles stand 20 apart at x -50, -70, -90 and -110, so a bus 2.5 wide touches one at a
    // time.
    for (int i = 0; i < 4; ++i) hurdles.push_back(volume(e, "Cone", "Hurdle", {-50.0f - 20 * i, 0, 0}, {1, 1, 1}));
    frame();
    auto hit = [&](int i) {
        place(0, -50.0f - 20 * i);
        // Returning to the origin takes the bus out of the cone's volume, so the next call makes a
        // new entry and not a continued overlap.
        place(0, 0);
    };
    hit(0);
    EXPECT_EQ(hurdles[0]->tag(), "Untagged");
    EXPECT_EQ(crashText->text(), "2");
    hit(0);  // the same cone again
    EXPECT_EQ(crashText->text(), "2");
    hit(1);
    hit(2);
    EXPECT_EQ(crashText->text(), "0");
    // Four entries have happened by now, but the repeated cone added neither a vibration nor a
    // shake.
    EXPECT_EQ(e.app().vibrations(), 3);
    EXPECT_EQ(shaker->shakeCount(), 3);
    const Shake& s = shaker->lastShake();
    EXPECT_FLOAT_EQ(s.magnitude, 3);
    EXPECT_FLOAT_EQ(s.roughness, 4);
    EXPECT_FLOAT_EQ(s.fadeIn, 0.4f);
    EXPECT_FLOAT_EQ(s.fadeOut, 2);
    EXPECT_FALSE(failText->shown());
    // The count already stands at 0 without a failure; it is the next hit that fails the level.
    // Three hits are allowed and the fourth ends it.
    hit(3);
    EXPECT_TRUE(failText->shown());
    EXPECT_TRUE(body->isKinematic());
    EXPECT_FALSE(failPanel->shown());
    e.stepSeconds(1.05);
    EXPECT_FALSE(failText->shown());
    EXPECT_TRUE(failPanel->shown());
}

TEST_F(Player_Bus_ScriptTest, DestroyTaggedObjectsGoOnContact) {
    Node* pickup = volume(e, "Pickup", "Destroy", {0, 0, -30}, {2, 2, 2});
    // The node is gone after the contact, so the raw pointer must not be used then; the Ref turns
    // false and can be tested.
    Ref<Node> ref = pickup;
    frame();
    place(-30);
    EXPECT_FALSE(ref);
    // The pickup is not a parking spot, so touching it must not start the watch.
    EXPECT_FALSE(pbs->boundsRoutine);
}

TEST_F(Player_Bus_ScriptTest, ParkLightsSwitchEveryIndicatorLamp) {
    pbs->ParkLightOn();
    // Two left and two right lamps make 4; the brake lamps have to stay out of it.
    EXPECT_EQ(shownCount(leftLamps) + shownCount(rightLamps), 4);
    EXPECT_EQ(shownCount(brakeLamps), 0);
    pbs->ParkLightOff();
    EXPECT_EQ(shownCount(leftLamps) + shownCount(rightLamps), 0);
}

TEST_F(Player_Bus_ScriptTest, MissingSceneReferencesAreLoggedNotFatal) {
    // No "BusParkingLogo" in the scene and no end camera: the level still freezes.
    spotLogo->hide();
    // Both references are removed before the first second is over, because the logo lookup happens
    // then and must not find the hidden node.
    pbs->EndAnimCam.reset();
    e.stepSeconds(1.1);
    place(30);
    EXPECT_TRUE(completed());
    // The wait passes the 2 second mark at which the end camera would be shown, so its missing
    // reference gets logged.
    e.stepSeconds(2.1);
    EXPECT_TRUE(Log::has(LogLevel::Error, "Missing reference: Player_Bus_Script.BusParkingLogo"));
    EXPECT_TRUE(Log::has(LogLevel::Error, "Missing reference: Player_Bus_Script.EndAnimCam"));
    // The fade still appears, so the sequence carries on past the missing camera.
    EXPECT_TRUE(fade->shown());
}
