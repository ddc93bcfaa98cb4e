#include "packages/vehicle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/engine.h"
#include "engine/physics.h"

using namespace eng;

namespace {
constexpr float kKmh = 1 / 3.6f;

// A bus on flat ground; `extra` adds the scenery (walls, kerbs, cones).
struct VehicleWorld {
    Engine e;
    Node* bus = nullptr;
    RigidBody* body = nullptr;
    VehicleController* vc = nullptr;
    explicit VehicleWorld(bool autoStart = true, const std::function<void(Engine&)>& extra = {}) {
        e.openScene("drive", [&](Engine& en) {
            en.createNode("settings")->add<VehicleSettings>([&](VehicleSettings& s) {
                s.startEngineOnCreate = autoStart;
            });
            en.createNode("ground")->add<PlaneCollider>();
            bus = en.createNode("bus");
            bus->add<BoxCollider>([](BoxCollider& b) {
                b.size = {2.5f, 3, 10};
                b.center = {0, 1.5f, 0};
            });
            body = bus->add<RigidBody>();
            vc = bus->add<VehicleController>([](VehicleController& v) { v.keyboardControl = false; });
            if (extra) extra(en);
        });
        e.step(0.02);
    }
    void run(double seconds) { e.stepSeconds(seconds, 0.02); }
    // Steps until `done` or `seconds` have passed; the time it took, or -1.
    double until(const std::function<bool()>& done, double seconds) {
        for (double t = 0; t < seconds; t += 0.02) {
            if (done()) return t;
            e.step(0.02);
        }
        return -1;
    }
    Vec3 pos() const { return bus->position(); }
    float upright() const { return Vec3::dot(bus->up(), Vec3::up()); }
};

Node* box(Engine& e, const char* name, Vec3 at, Vec3 size) {
    Node* n = e.createNode(name);
    n->setPosition(at);
    n->add<BoxCollider>([&](BoxCollider& b) { b.size = size; });
    return n;
}
}  // namespace

TEST(VehicleController, EngineStartFollowsTheSettingsSwitch) {
    EXPECT_TRUE(VehicleWorld(true).vc->engineRunning());
    VehicleWorld off(false);
    EXPECT_FALSE(off.vc->engineRunning());
    off.vc->setThrottle(1);
    off.run(2);
    EXPECT_NEAR(off.pos().z, 0, 0.01);  // no engine, no drive
}

TEST(VehicleController, StandsOnItsWheelsWhereItWasPut) {
    VehicleWorld w;
    w.run(3);
    EXPECT_NEAR(w.pos().y, 0, 0.03);
    EXPECT_NEAR(w.pos().z, 0, 0.01);
    EXPECT_GT(w.upright(), 0.9999f);
    EXPECT_EQ(w.vc->wheelsOnGround(), 4);
    w.vc->setThrottle(1);  // a bus that stood a while still pulls away
    w.run(2);
    EXPECT_GT(w.pos().z, 1);
}

// What a driver feels: the figures a bus should have.
TEST(VehicleController, DrivesLikeABus) {
    {
        VehicleWorld w;  // 0 to 30 km/h in about 6 s, about 60 km/h flat out
        w.vc->setThrottle(1);
        double to30 = w.until([&] { return w.vc->speed() >= 30 * kKmh; }, 20);
        EXPECT_GT(to30, 5.0);
        EXPECT_LT(to30, 7.0);
        EXPECT_GE(w.vc->gear(), 2);
        w.run(60);
        EXPECT_NEAR(w.vc->speed() / kKmh, 60, 5);
        EXPECT_EQ(w.vc->gear(), 3);
    }
    {
        VehicleWorld w;  // braking from 50 km/h: a bus's distance, straight on
        w.vc->setThrottle(1);
        ASSERT_GE(w.until([&] { return w.vc->speed() >= 50 * kKmh; }, 60), 0);
        w.vc->setThrottle(0);
        w.vc->setBrake(1);
        Vec3 from = w.pos();
        float dip = 0;
        ASSERT_GE(w.until(
                      [&] {
                          dip = std::max(dip, -w.bus->forward().y);
                          return std::fabs(w.vc->speed()) < 0.01f;
                      },
                      10),
                  0);
        EXPECT_GT(dip, 0.005f);  // the nose dips under the weight
        float d = Vec3::distance(w.pos(), from);
        EXPECT_GT(d, 12);
        EXPECT_LT(d, 22);
        EXPECT_NEAR(w.pos().x, from.x, 0.2);
        w.run(2);
        EXPECT_LT(Vec3::distance(w.pos(), from), d + 0.05f);  // and stays stopped
    }
    {
        VehicleWorld w;  // full lock at walking pace: a circle of about 20 m
        w.vc->setSteer(1);
        auto pace = [&] { w.vc->setThrottle(w.vc->speed() < 3 ? 0.5f : 0.0f); };
        for (int i = 0; i < 200; ++i) {
            pace();
            w.e.step(0.02);
        }
        float minX = 1e9f, maxX = -1e9f;
        for (int i = 0; i < 1500; ++i) {
            pace();
            w.e.step(0.02);
            minX = std::min(minX, w.pos().x);
            maxX = std::max(maxX, w.pos().x);
        }
        EXPECT_GT(maxX, 1);  // steering right turns right
        EXPECT_NEAR(maxX - minX, 20, 2.5);
    }
    {
        VehicleWorld w;  // full lock at top speed: it runs wide but stays on its wheels
        w.vc->setThrottle(1);
        w.run(40);
        w.vc->setSteer(-1);
        float worst = 1, lean = 0;
        for (int i = 0; i < 400; ++i) {
            w.e.step(0.02);
            worst = std::min(worst, w.upright());
            lean = std::max(lean, std::fabs(w.bus->right().y));
        }
        EXPECT_GT(worst, 0.99f);
        EXPECT_GT(lean, 0.02f);    // it leans out of the turn, a degree or more
        EXPECT_LT(w.pos().x, -5);  // steering left turns left
        EXPECT_LT(std::fabs(w.vc->steerAngle()), w.vc->maxSteerAngle * 0.7f);  // less lock at speed
    }
}

TEST(VehicleController, SixWheelsDriveAndTurnToo) {
    VehicleWorld w;
    w.vc->rearAxles = 2;  // before its first step: the rig is made then
    w.run(1);
    EXPECT_EQ(w.vc->wheelsOnGround(), 6);
    EXPECT_NEAR(w.pos().y, 0, 0.03);
    w.vc->setThrottle(1);
    w.vc->setSteer(1);
    w.run(8);
    EXPECT_GT(w.pos().x, 3);
    EXPECT_GT(w.upright(), 0.99f);
}

TEST(VehicleController, ReversesAndTheWheelsRollBack) {
    VehicleWorld w;
    w.vc->setReverse(true);
    w.vc->setThrottle(1);
    w.run(0.5);
    float spin = w.vc->wheelSpin();
    w.run(8);
    EXPECT_LT(w.pos().z, -5);
    EXPECT_NEAR(w.vc->speed(), -w.vc->maxReverseSpeed, 0.6);
    EXPECT_EQ(w.vc->gear(), -1);
    EXPECT_NE(w.vc->wheelSpin(), spin);
    // Forward while rolling back brakes first, then drives on.
    w.vc->setReverse(false);
    ASSERT_GE(w.until([&] { return w.vc->speed() > 0.5f; }, 10), 0);
}

TEST(VehicleController, TheHandbrakeStopsItAndHoldsItAgainstTheEngine) {
    VehicleWorld w;
    w.vc->setThrottle(1);
    ASSERT_GE(w.until([&] { return w.vc->speed() >= 20 * kKmh; }, 20), 0);
    w.vc->setThrottle(0);
    w.vc->setHandbrake(true);
    Vec3 from = w.pos();
    ASSERT_GE(w.until([&] { return std::fabs(w.vc->speed()) < 0.01f; }, 10), 0);
    EXPECT_LT(Vec3::distance(w.pos(), from), 20);
    w.vc->setThrottle(1);  // pulling against it: it stays
    Vec3 held = w.pos();
    w.run(2);
    EXPECT_LT(Vec3::distance(w.pos(), held), 0.05f);
    w.vc->setHandbrake(false);
    w.run(2);
    EXPECT_GT(Vec3::distance(w.pos(), held), 1);
}

TEST(VehicleController, WheelModelsFollowTheRaycastWheels) {
    VehicleWorld w;
    Node* front = w.e.createNode("front", w.bus);
    Node* rear = w.e.createNode("rear", w.bus);
    w.vc->frontWheels = {front};
    w.vc->rearWheels = {rear};
    w.vc->setSteer(1);
    w.run(0.2);
    EXPECT_GT(w.vc->steerAngle(), 0);  // turning right, at the wheel's pace
    EXPECT_LT(w.vc->steerAngle(), w.vc->maxSteerAngle);
    w.run(1);
    EXPECT_NEAR(w.vc->steerAngle(), w.vc->maxSteerAngle, 0.01);
    w.vc->setThrottle(1);
    w.run(2);
    float before = w.vc->wheelSpin();
    w.e.step(0.02);
    float rolled = std::fmod(w.vc->wheelSpin() - before + 360.0f, 360.0f);
    // One step's roll: the distance driven over the wheel's radius.
    EXPECT_NEAR(rolled, w.vc->speed() * 0.02f / w.vc->wheelRadius * 57.3f, 1.0f);
    EXPECT_GT(Quat::angle(front->localRotation(), rear->localRotation()), 20);
}

TEST(VehicleController, AWallStopsItWithoutPassingOrBouncingAway) {
    VehicleWorld w(true, [](Engine& en) { box(en, "wall", {0, 1.5f, 40}, {12, 3, 0.5f}); });
    w.vc->setThrottle(1);
    ASSERT_GE(w.until([&] { return w.vc->speed() >= 25 * kKmh; }, 30), 0);
    ASSERT_LT(w.pos().z, 30);
    float nose = 0, worst = 1;
    for (int i = 0; i < 300; ++i) {
        w.e.step(0.02);
        nose = std::max(nose, w.bus->get<BoxCollider>()->bounds().max.z);
        worst = std::min(worst, w.upright());
    }
    EXPECT_LT(nose, 39.75f + 0.25f);  // the wall's face, give or take contact slop
    EXPECT_GT(nose, 39.75f - 0.3f);
    w.vc->setThrottle(0);
    w.run(2);
    EXPECT_GT(w.bus->get<BoxCollider>()->bounds().max.z, 39.75f - 1);  // no bounce back
    EXPECT_LT(std::fabs(w.vc->speed()), 0.1f);
    EXPECT_GT(worst, 0.95f);
}

TEST(VehicleController, ATrafficCarIsInTheWayAndShovesTheBusAside) {
    Node* car = nullptr;
    VehicleWorld w(true, [&](Engine& en) {
        car = box(en, "car", {0, 0.75f, 30}, {4.2f, 1.5f, 1.9f});  // across the road
        car->add<RigidBody>([](RigidBody& r) { r.setKinematic(true); });
    });
    w.vc->setThrottle(1);
    w.run(10);
    EXPECT_LT(w.bus->get<BoxCollider>()->bounds().max.z, 29.05f + 0.25f);  // stopped at the car
    EXPECT_EQ(car->position(), (Vec3{0, 0.75f, 30}));
    // The car drives on, across the bus's nose: it pushes the bus, never the other way.
    w.vc->setThrottle(0);
    for (int i = 0; i < 100; ++i) {
        car->setPosition(car->position() + Vec3{-0.08f, 0, -0.02f});
        w.e.step(0.02);
    }
    EXPECT_LT(w.pos().z, 29.05f - 5);
    EXPECT_NEAR(car->position().x, -8, 1e-3);
}

TEST(VehicleController, AKerbAtSpeedIsABumpNotAWall) {
    VehicleWorld w(true, [](Engine& en) { box(en, "kerb", {0, 0.075f, 60}, {20, 0.15f, 0.4f}); });
    w.vc->setThrottle(1);
    ASSERT_GE(w.until([&] { return w.vc->speed() >= 30 * kKmh; }, 30), 0);
    float before = w.vc->speed(), worst = 1, highest = 0;
    ASSERT_GE(w.until(
                  [&] {
                      worst = std::min(worst, w.upright());
                      highest = std::max(highest, w.pos().y);
                      return w.pos().z > 75;
                  },
                  20),
              0);
    EXPECT_GT(worst, 0.97f);
    EXPECT_GT(highest, 0.005f);  // it felt the kerb
    EXPECT_LT(highest, 0.5f);    // and did not take off
    EXPECT_GT(w.vc->speed(), before * 0.8f);
    w.run(2);
    EXPECT_EQ(w.vc->wheelsOnGround(), 4);
}

TEST(VehicleController, KnocksALightBodyAway) {
    Node* cone = nullptr;
    VehicleWorld w(true, [&](Engine& en) {
        cone = box(en, "cone", {0, 0.4f, 25}, {0.5f, 0.8f, 0.5f});
        cone->add<RigidBody>([](RigidBody& r) { r.mass = 5; });
    });
    w.vc->setThrottle(1);
    w.run(9);
    EXPECT_GT(w.pos().z, 25);  // the bus drove on
    Vec3 c = cone->position();
    EXPECT_TRUE(c.z > 26 || std::fabs(c.x) > 1.5f) << c.x << "," << c.z;
}

TEST(VehicleController, KinematicBodyStopsDeadAndCannotBePushed) {
    Node* ram = nullptr;
    VehicleWorld w(true, [&](Engine& en) {
        ram = box(en, "ram", {0, 1.5f, 40}, {3, 3, 3});
        ram->add<RigidBody>([](RigidBody& r) { r.mass = 20000; });
    });
    w.vc->setThrottle(1);
    w.run(4);
    ASSERT_GT(w.vc->speed(), 3);
    w.body->setKinematic(true);
    Vec3 at = w.pos();
    Quat turned = w.bus->rotation();
    ram->get<RigidBody>()->velocity = {0, 0, -8};  // a heavy block runs into the frozen bus
    w.run(4);
    EXPECT_EQ(w.pos(), at);
    EXPECT_EQ(w.bus->rotation(), turned);
    EXPECT_EQ(w.vc->speed(), 0);
    EXPECT_GT(ram->position().z - at.z, 5);  // it stopped at the bus
    // Released, it stands where it was frozen.
    w.vc->setThrottle(0);
    w.body->setKinematic(false);
    w.run(1);
    EXPECT_LT(Vec3::distance(w.pos(), at), 0.3f);
}

TEST(VehicleController, AutopilotArrivesWithinItsRadius) {
    struct Case {
        Vec3 target;
    };
    // Straight ahead, gentle curves, and targets inside the tightest turning circle.
    for (Case c : {Case{{0, 0, 40}}, Case{{20, 0, 30}}, Case{{-15, 0, 25}}, Case{{6, 0, 5}}, Case{{-5, 0, 2}},
                   Case{{0, 0, -20}}}) {
        VehicleWorld w;
        w.vc->DriveTo(c.target, 0.3f);
        ASSERT_GE(w.until([&] { return w.vc->autopilotArrived(); }, 60), 0) << c.target.x << "," << c.target.z;
        Vec3 p = w.pos();
        EXPECT_LT(Vec3::distance({p.x, 0, p.z}, c.target), 0.5f) << p.x << "," << p.z;
    }
}

TEST(VehicleController, SameInputsGiveTheSamePositions) {
    auto drive = [] {
        VehicleWorld w(true, [](Engine& en) {
            box(en, "wall", {8, 1.5f, 45}, {12, 3, 0.5f});
            Node* cone = box(en, "cone", {1, 0.4f, 20}, {0.5f, 0.8f, 0.5f});
            cone->add<RigidBody>([](RigidBody& r) { r.mass = 5; });
        });
        w.vc->setThrottle(1);
        w.vc->setSteer(0.3f);
        w.run(6);
        w.vc->setSteer(-0.5f);
        w.run(6);
        w.vc->DriveTo({-10, 0, 10});
        w.run(20);
        return std::pair{w.pos(), w.bus->rotation()};
    };
    auto a = drive(), b = drive();
    EXPECT_EQ(a.first, b.first);
    EXPECT_EQ(a.second, b.second);
}

TEST(VehicleController, LampsFollowBrakingReversingAndTheIndicators) {
    Node *brake = nullptr, *reverse = nullptr, *hazard = nullptr;
    VehicleWorld w(true, [&](Engine& en) {
        brake = en.createNode("brake");
        reverse = en.createNode("reverse");
        hazard = en.createNode("hazard");
        for (Node* n : {brake, reverse, hazard}) n->hide();
    });
    w.vc->keyboardControl = true;
    w.vc->brakeLamps = {brake};
    w.vc->reverseLamps = {reverse};
    w.vc->indicatorLamps = {hazard};
    w.e.input().pressKey(Key::Space);  // the handbrake, from the keyboard
    w.run(0.1);
    EXPECT_TRUE(brake->shown());
    w.e.input().releaseKey(Key::Space);
    w.run(0.1);
    EXPECT_FALSE(brake->shown());
    w.e.input().pressKey(Key::S);
    w.run(0.1);
    EXPECT_TRUE(reverse->shown());
    w.e.input().releaseKey(Key::S);
    w.vc->SwitchOnAllIndicators();
    w.run(0.1);
    EXPECT_TRUE(hazard->shown());
    // Only changes are applied: a lamp the game switched off stays off until the next change.
    hazard->hide();
    w.run(0.1);
    EXPECT_FALSE(hazard->shown());
    w.vc->SwitchOffIndicators();
    w.run(0.1);
    EXPECT_FALSE(hazard->shown());
}
