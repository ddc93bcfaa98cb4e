/*
 * Checks that pressing a button lights lamps on a bus and that letting go puts them out. The
 * fixture builds one scene with two brake lamps, two reversing lamps and two buttons that differ
 * just in isReverse. The buttons get no pointer to the bus: they reach it through
 * Player_Bus_Script's shared instance, which the last test leaves absent.
 */
#include <gtest/gtest.h>

#include <vector>

#include "gameplay/Player_Bus_Script.h"
#include "gameplay/Press_Brake_Lights.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/ui.h"

using namespace eng;
using game::Player_Bus_Script;
using game::Press_Brake_Lights;

namespace {
struct Press_Brake_LightsTest : ::testing::Test {
    Engine e;
    std::vector<Node*> brakeLamps, reverseLamps;
    Node *brakeBtn = nullptr, *reverseBtn = nullptr;

    void SetUp() override {
        e.openScene("Night Parking Lot", [&](Engine& en) {
            Node* bus = en.createNode("Bus");
            for (int i = 0; i < 2; ++i) {
                brakeLamps.push_back(en.createNode("Brake", bus));
                reverseLamps.push_back(en.createNode("Reverse", bus));
            }
            // Lamps start hidden, so a count of 2 after a press can come from nothing but that
            // press.
            for (Node* n : brakeLamps) n->hide();
            for (Node* n : reverseLamps) n->hide();
            bus->add<Player_Bus_Script>([&](Player_Bus_Script& p) {
                for (Node* n : brakeLamps) p.BreakeLights.push_back(n);
                for (Node* n : reverseLamps) p.ReverseLights.push_back(n);
            });
            brakeBtn = en.createNode("BrakeButton");
            brakeBtn->add<Press_Brake_Lights>();
            reverseBtn = en.createNode("ReverseButton");
            reverseBtn->add<Press_Brake_Lights>([](Press_Brake_Lights& p) { p.isReverse = true; });
        });
        e.step(1.0 / 60);
    }
    static int shown(const std::vector<Node*>& v) {
        int n = 0;
        // A bool adds 0 or 1, so with two lamps the result runs from 0 to 2.
        for (Node* x : v) n += x->shown();
        return n;
    }
};
}  // namespace

TEST_F(Press_Brake_LightsTest, BrakeButtonLightsOnlyTheBrakeLamps) {
    pointerDownOn(*brakeBtn);
    EXPECT_EQ(shown(brakeLamps), 2);
    EXPECT_EQ(shown(reverseLamps), 0);
    pointerUpOn(*brakeBtn);
    EXPECT_EQ(shown(brakeLamps), 0);
}

TEST_F(Press_Brake_LightsTest, ReverseButtonLightsBrakeAndReversingLamps) {
    pointerDownOn(*reverseBtn);
    // Reverse adds to the brake lamps and does not replace them, so both groups count 2.
    EXPECT_EQ(shown(brakeLamps), 2);
    EXPECT_EQ(shown(reverseLamps), 2);
    pointerUpOn(*reverseBtn);
    EXPECT_EQ(shown(brakeLamps), 0);
    EXPECT_EQ(shown(reverseLamps), 0);
}

TEST(Press_Brake_LightsNoBus, WithoutTheBusItLogsAndDoesNothing) {
    // The log is static and outlives each Engine, so it is emptied before looking for this test's
    // error.
    Log::clear();
    Engine e;
    Node* btn = nullptr;
    e.openScene("Empty", [&](Engine& en) {
        btn = en.createNode("BrakeButton");
        btn->add<Press_Brake_Lights>();
    });
    pointerDownOn(*btn);
    EXPECT_TRUE(Log::has(LogLevel::Error, "Missing reference: Player_Bus_Script.instance"));
}
