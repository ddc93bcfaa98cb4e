#include <gtest/gtest.h>

#include <cmath>

#include "frontend/CameraMove2.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/render.h"

using namespace eng;
using game::CameraMove2;

namespace {
struct CameraMove2Test : ::testing::Test {
    Engine e;
    Node* bus = nullptr;
    Node* camNode = nullptr;
    Camera* cam = nullptr;
    CameraMove2* orbit = nullptr;

    void SetUp() override {
        e.openScene("MainMenu", [this](Engine& en) {
            bus = en.createNode("Bus");
            bus->setPosition({2, 0, 3});
            camNode = en.createNode("MenuCamera");
            camNode->setTag("MainCamera");
            camNode->setPosition({2, 2, -7});
            cam = camNode->add<Camera>([](Camera& c) { c.fieldOfView = 55; });
            orbit = camNode->add<CameraMove2>([this](CameraMove2& m) { m.vehicleRoot = bus; });
        });
    }
    // Angle of the camera about the bus, in degrees, seen from above.
    float heading() const {
        Vec3 d = camNode->position() - bus->position();
        return std::atan2(d.x, d.z) * 180.0f / 3.14159265f;
    }
    static Touch finger(float dx, TouchPhase phase) { return Touch{0, {500, 500}, {dx, 0}, phase}; }
};
}  // namespace

TEST_F(CameraMove2Test, LeftAloneItSettlesIntoASlowTurnAndAWideView) {
    e.stepFrames(600);
    EXPECT_NEAR(orbit->x, 0.1f, 1e-4f);
    EXPECT_NEAR(cam->fieldOfView, 60.0f, 0.01f);
    // Position and orientation turn together about the bus: distance kept.
    const float before = heading();
    const Vec3 d = camNode->position() - bus->position();
    e.step(1.0 / 60);
    float turned = std::remainder(heading() - before, 360.0f);
    EXPECT_NEAR(std::fabs(turned), 0.1f, 1e-3f);
    const Vec3 d2 = camNode->position() - bus->position();
    EXPECT_NEAR(d.x * d.x + d.z * d.z, d2.x * d2.x + d2.z * d2.z, 1e-2f);
    EXPECT_NEAR(d2.y, 2.0f, 1e-4f);
}

TEST_F(CameraMove2Test, SwipeTurnsFasterAndNarrowsTheView) {
    cam->fieldOfView = 70;  // clamped into 50..60 before narrowing
    e.input().setTouches({finger(-25, TouchPhase::Moved)});
    e.step(1.0 / 60);
    EXPECT_LT(orbit->x, 0.0f);
    EXPECT_LE(cam->fieldOfView, 60.0f);
    for (int i = 0; i < 600; ++i) {  // a finger that keeps moving
        e.input().setTouches({finger(-25, TouchPhase::Moved)});
        e.step(1.0 / 60);
    }
    EXPECT_NEAR(orbit->x, -10.0f, 1e-3f);  // the movement is clamped to 2 px x speed 5
    EXPECT_NEAR(cam->fieldOfView, 50.0f, 0.01f);

    // A finger that rests keeps the turn and the view as they are.
    e.stepFrames(30);
    EXPECT_NEAR(orbit->x, -10.0f, 1e-3f);
    EXPECT_NEAR(cam->fieldOfView, 50.0f, 0.01f);

    // Two fingers count as none: back towards the slow turn.
    for (int i = 0; i < 600; ++i) {
        e.input().setTouches({finger(5, TouchPhase::Moved), Touch{1, {}, {5, 0}, TouchPhase::Moved}});
        e.step(1.0 / 60);
    }
    EXPECT_NEAR(orbit->x, 0.1f, 1e-3f);
    EXPECT_NEAR(cam->fieldOfView, 60.0f, 0.01f);
}

TEST_F(CameraMove2Test, DisabledItStandsStill) {
    orbit->setEnabled(false);
    const Vec3 p = camNode->position();
    e.stepFrames(60);
    EXPECT_EQ(orbit->x, 0.0f);
    EXPECT_NEAR((camNode->position() - p).x, 0.0f, 1e-6f);
}
