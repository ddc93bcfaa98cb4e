#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/physics.h"
#include "packages/vehicle.h"

using namespace eng;

namespace {
struct VehicleWorld {
    Engine e;
    Node* bus = nullptr;
    VehicleController* vc = nullptr;
    explicit VehicleWorld(bool autoStart = true) {
        e.openScene("drive", [&](Engine& en) {
            en.createNode("settings")->add<VehicleSettings>([&](VehicleSettings& s) { s.startEngineOnCreate = autoStart; });
            bus = en.createNode("bus");
            bus->add<BoxCollider>([](BoxCollider& b) { b.size = {2.5f, 3, 10}; });
            bus->add<RigidBody>();
            vc = bus->add<VehicleController>();
        });
        e.step(1.0 / 60);
    }
};
}  // namespace

TEST(VehicleController, EngineStartFollowsTheSettingsSwitch) {
    EXPECT_TRUE(VehicleWorld(true).vc->engineRunning());
    VehicleWorld off(false);
    EXPECT_FALSE(off.vc->engineRunning());
    off.vc->setThrottle(1);
    off.e.stepSeconds(1);
    EXPECT_FLOAT_EQ(off.bus->position().z, 0);  // no engine, no drive
}

TEST(VehicleController, ThrottleDrivesForwardAndBrakeStops) {
    VehicleWorld w;
    w.vc->setThrottle(1);
    w.e.stepSeconds(2);
    EXPECT_GT(w.bus->position().z, 5);
    w.vc->setThrottle(0);
    w.vc->setBrake(1);
    w.e.stepSeconds(3);
    EXPECT_FLOAT_EQ(w.vc->speed(), 0);
}

TEST(VehicleController, KinematicBodyStopsDead) {
    VehicleWorld w;
    w.vc->setThrottle(1);
    w.e.stepSeconds(1);
    w.bus->get<RigidBody>()->setKinematic(true);
    Vec3 at = w.bus->position();
    w.e.stepSeconds(1);
    EXPECT_EQ(w.bus->position(), at);
}

TEST(VehicleController, AutopilotArrivesWithinItsRadius) {
    struct Case { Vec3 target; };
    // Straight ahead, gentle curves, and targets inside the tightest turning circle.
    for (Case c : {Case{{0, 0, 40}}, Case{{20, 0, 30}}, Case{{-15, 0, 25}}, Case{{6, 0, 5}}, Case{{-5, 0, 2}}}) {
        VehicleWorld w;
        w.vc->DriveTo(c.target, 0.3f);
        w.e.stepSeconds(40);
        Vec3 p = w.bus->position();
        EXPECT_TRUE(w.vc->autopilotArrived()) << c.target.x << "," << c.target.z;
        EXPECT_LT(Vec3::distance({p.x, 0, p.z}, c.target), 0.5f) << p.x << "," << p.z;
    }
}

TEST(FollowCamera, CKeyCyclesBehindDriverSeatAndAboveViews) {
    VehicleWorld w;
    Node* cam = nullptr;
    FollowCamera* fc = nullptr;
    w.e.openScene("cam", [&](Engine& en) {
        w.bus = en.createNode("bus");
        w.bus->add<BoxCollider>([](BoxCollider& b) { b.size = {2.5f, 3, 10}; });
        w.bus->add<RigidBody>();
        w.vc = w.bus->add<VehicleController>();
        cam = en.createNode("cam");
        fc = cam->add<FollowCamera>([](FollowCamera& f) { f.damping = 0; });
    });
    w.e.stepFrames(2);
    // Behind and above: the camera sits at -z, `height` up.
    EXPECT_LT(cam->position().z, -10);
    EXPECT_NEAR(cam->position().y, fc->height, 0.01);
    w.e.input().tapKey(Key::C);
    w.e.stepFrames(2);
    EXPECT_EQ(fc->view, FollowCamera::DriverSeat);
    EXPECT_GT(cam->position().z, 3) << "in the front of the bus";
    EXPECT_LT(cam->position().y, 4);
    EXPECT_GT(cam->forward().z, 0.9f) << "looking down the road";
    w.e.input().tapKey(Key::C);
    w.e.stepFrames(2);
    EXPECT_EQ(fc->view, FollowCamera::Above);
    EXPECT_GT(cam->position().y, 25);
    EXPECT_LT(cam->forward().y, -0.9f) << "looking down on the bus and its bay";
    w.e.input().tapKey(Key::C);
    w.e.stepFrames(2);
    EXPECT_EQ(fc->view, FollowCamera::Behind);
}
