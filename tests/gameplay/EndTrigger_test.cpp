/*
 * Checks a parking spot that shows its state through the colour of a shared material: white when
 * idle, red once the player's bus enters, green when the bus is wholly inside. The fixture moves a
 * kinematic bus along z and steps one frame per move, so each test reads the colour that results
 * from that position. The watch behind the change to green is seen through boundsRoutine, which
 * stays set for a while afterwards and blocks a second watch.
 */
#include <gtest/gtest.h>

#include "gameplay/EndTrigger.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/render.h"

using namespace eng;
using game::EndTrigger;

namespace {
// A 4 × 3 × 12 spot at the origin and a 2 × 2 × 8 bus placed by hand.
struct EndTriggerTest : ::testing::Test {
    Engine e;
    EndTrigger* spot = nullptr;
    Material* mat = nullptr;
    Node* bus = nullptr;

    void SetUp() override {
        Log::clear();
        mat = e.assets().material("ParkingMat");
        // A dark grey that no state uses, so finding white after the first frame proves that the
        // spot painted it.
        mat->color = Color{0.2f, 0.2f, 0.2f, 1};
        e.openScene("Night Parking Lot", [&](Engine& en) {
            Node* s = en.createNode("Spot");
            s->add<BoxCollider>([](BoxCollider& b) {
                b.isTrigger = true;
                b.size = {4, 3, 12};
            });
            spot = s->add<EndTrigger>([&](EndTrigger& t) { t.ParkingMat = mat; });
            bus = en.createNode("Bus");
            bus->setTag("Player");
            bus->setPosition({0, 0, 40});
            bus->add<BoxCollider>([](BoxCollider& b) { b.size = {2, 2, 8}; });
            bus->add<RigidBody>()->setKinematic(true);
        });
        frame();
    }
    void frame() { e.step(0.1); }
    void place(float z) {
        bus->setPosition({0, 0, z});
        frame();
    }
    void expectColour(Color c, const char* when) {
        EXPECT_EQ(mat->color, c) << when;
        EXPECT_EQ(mat->getColor("_EmissionColor"), c) << when;
    }
};
}  // namespace

TEST_F(EndTriggerTest, WhiteThenRedOnEntryThenGreenWhenWhollyInside) {
    expectColour(Color::white(), "idle");
    EXPECT_EQ(spot->spotPosition.get(), spot->node().get<Collider>());
    // The spot reaches to z = 6 and the bus extends 4 either way. At 5 it spans 1 to 9; at 2.1 it
    // ends at 6.1, and at 2 exactly at 6.
    place(5);  // overhangs the far end
    expectColour(Color::red(), "entered");
    EXPECT_TRUE(Log::has("Not in Bounds"));
    EXPECT_FALSE(Log::has("Disabling Parking Event"));
    place(2.1f);  // still overhanging by 0.1
    expectColour(Color::red(), "overhanging");
    place(2);  // flush with the far end
    expectColour(Color::green(), "inside");
    EXPECT_EQ(Log::count("Disabling Parking Event"), 1);
    place(40);  // leaving keeps the colour
    expectColour(Color::green(), "left");
}

TEST_F(EndTriggerTest, ReArmsSevenPointTwoSecondsAfterTurningGreen) {
    place(0);
    expectColour(Color::green(), "parked");
    ASSERT_TRUE(spot->boundsRoutine);
    place(40);
    e.stepSeconds(2.5);
    place(0);  // back in while the watcher still runs: red, and no new watch
    expectColour(Color::red(), "re-entered early");
    // The time since green is 0.1 + 2.5 + 0.1 + 4.3 = 7.0 s, as each place() adds a frame of 0.1
    // s. The next 0.5 s passes the 7.2 s mark.
    e.stepSeconds(4.3);  // 7.0 s after green
    EXPECT_TRUE(spot->boundsRoutine);
    e.stepSeconds(0.5);
    EXPECT_FALSE(spot->boundsRoutine);
    expectColour(Color::red(), "re-armed without a new entry");
    // The end of the old watch does not look at a bus already inside, so it must leave and enter
    // again.
    place(40);
    place(0);
    expectColour(Color::green(), "a new watch");
    EXPECT_EQ(Log::count("Disabling Parking Event"), 2);
}

TEST_F(EndTriggerTest, OnlyThePlayerCounts) {
    bus->setTag("Hurdle");
    // At 0 the bus would fit entirely, so only its tag can keep the spot white.
    place(0);
    expectColour(Color::white(), "other body");
    EXPECT_FALSE(spot->boundsRoutine);
}

TEST_F(EndTriggerTest, DisableParkingSymbolOnlyLogs) {
    spot->DisableParkingSymbol();
    EXPECT_TRUE(Log::has(LogLevel::Info, "Disabling Parking Event"));
    expectColour(Color::white(), "after the call");
}
