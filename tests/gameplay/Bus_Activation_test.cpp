/*
 * Stores a vehicle number, opens a scene with five bus models and checks that only the matching
 * one is shown. Each case gets its own engine and a cleared log, so no choice or error carries
 * over to the next.
 */
#include <gtest/gtest.h>

#include <vector>

#include "gameplay/Bus_Activation.h"
#include "engine/engine.h"
#include "engine/log.h"

using namespace eng;
using game::Bus_Activation;

TEST(Bus_ActivationTest, ShowsOnlyTheChosenModel) {
    struct Case {
        int vehicle;
        int shown;  // -1: none
    };
    // Valid numbers run from 0 to 4; 5 and -1 lie just outside on either side and must show no
    // bus.
    for (Case c : {Case{0, 0}, Case{2, 2}, Case{4, 4}, Case{5, -1}, Case{-1, -1}}) {
        Log::clear();
        Engine e;
        // Has to be stored before the scene opens, because the checks follow without a single
        // step.
        e.store().writeInt("Vehicle", c.vehicle);
        std::vector<Node*> buses;
        Bus_Activation* act = nullptr;
        e.openScene("Garage", [&](Engine& en) {
            Node* root = en.createNode("Buses");
            for (int i = 0; i < 5; ++i) buses.push_back(en.createNode("Bus" + std::to_string(i), root));
            act = root->add<Bus_Activation>([&](Bus_Activation& a) {
                for (Node* b : buses) a.AllBuses.push_back(b);
            });
        });
        EXPECT_EQ(act->BusNo, c.vehicle);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(buses[i]->shown(), i == c.shown) << "Vehicle " << c.vehicle << " bus " << i;
        // An out-of-range number must leave an error as the last log line; a valid one must not.
        bool logged = !Log::lines().empty() && Log::lines().back().level == LogLevel::Error;
        EXPECT_EQ(logged, c.shown < 0) << "Vehicle " << c.vehicle;
    }
}
