/*
 * Runs a small menu that steps through three trucks, opens a level panel and requests scene 1 once
 * a level is chosen. The truck on show is kept both in `i` and under "Vehicle", counted from 0.
 */
#include "frontend/ManuTest.h"

#include "engine/engine.h"
#include "engine/registry.h"
#include "store/store.h"

namespace game {

void ManuTest::onFirstFrame() {
    eng::store().writeInt("Vehicle", 0);
    i = 0;
    eng::show(Truck1, "ManuTest.Truck1");
}

void ManuTest::Play() {
    eng::hide(MainPenal, "ManuTest.MainPenal");
    eng::show(LevelPenal, "ManuTest.LevelPenal");
}

// Stores the level before the scene is requested, so it is already in place when that scene
// starts.
void ManuTest::SelectLevel(int level) {
    eng::store().writeInt("Level", level);
    eng::show(Loading, "ManuTest.Loading");
    eng::hide(LevelPenal, "ManuTest.LevelPenal");
    eng::engine().loadScene(1);
}

void ManuTest::nextTruck() {
    // i names the truck on show; the next one takes over, 0 follows 2.
    const int next = i == 0 ? 1 : i == 1 ? 2 : 0;
    // Store, nodes and `i` all take the same value, which keeps them in step. From i = 2, next is
    // 0 and Truck1 returns.
    eng::store().writeInt("Vehicle", next);
    eng::setShown(Truck1, next == 0, "ManuTest.Truck1");
    eng::setShown(Truck2, next == 1, "ManuTest.Truck2");
    eng::setShown(truck3, next == 2, "ManuTest.truck3");
    i = next;
}

REGISTER_COMPONENT(ManuTest) {
    t.field("Truck1", &ManuTest::Truck1);
    t.field("Truck2", &ManuTest::Truck2);
    t.field("truck3", &ManuTest::truck3);
    t.field("MainPenal", &ManuTest::MainPenal);
    t.field("LevelPenal", &ManuTest::LevelPenal);
    t.field("Loading", &ManuTest::Loading);
    t.field("i", &ManuTest::i);
    t.op("Play", &ManuTest::Play);
    t.op("SelectLevel", &ManuTest::SelectLevel);
    t.op("nextTruck", &ManuTest::nextTruck);
}

}  // namespace game
