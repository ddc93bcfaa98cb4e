/*
 * Handles the menu's buttons, which pass their choices on through the store. Stepping changes
 * busNo and redraws through showBus, but the bus is stored only by SelectBus. Mode has to be
 * stored before LevelSelect, which reads it back to pick the scene.
 */
#include "frontend/TestMenu.h"

#include <string>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/registry.h"
#include "store/store.h"

namespace game {

namespace {
// The highest index, not a count. Stepping wraps on this number whatever the size of Buses, so the
// list needs five entries.
constexpr int kLastBus = 4;
}  // namespace

void TestMenu::onFirstFrame() {
    auto& app = eng::engine().app();
    const eng::Resolution r = app.currentResolution();
    app.setResolution(static_cast<int>(static_cast<float>(r.width) * resolutionScale),
                      static_cast<int>(static_cast<float>(r.height) * resolutionScale), true);
    app.setTargetFrameRate(60);
}

void TestMenu::Nextbus() {
    busNo = busNo + 1 > kLastBus ? 0 : busNo + 1;
    showBus();
}

void TestMenu::Prebus() {
    busNo = busNo - 1 < 0 ? kLastBus : busNo - 1;
    showBus();
}

void TestMenu::showBus() {
    // Hides every bus first, so that at most one shows; an index outside the list leaves them all
    // hidden and logs an error.
    for (auto& bus : Buses) eng::hide(bus, "TestMenu.Buses entry");
    if (busNo >= 0 && static_cast<std::size_t>(busNo) < Buses.size())
        eng::show(Buses[static_cast<std::size_t>(busNo)], "TestMenu.Buses entry");
    else
        eng::Log::error("TestMenu.Buses has no entry " + std::to_string(busNo));
}

void TestMenu::SelectBus() { eng::store().writeInt("Vehicle", busNo); }

void TestMenu::Mode(int L) { eng::store().writeInt("Mode", L); }

void TestMenu::LevelSelect(int L) {
    int position;
    switch (eng::store().readInt("Mode")) {
        case 1: position = 2; break;
        case 2: position = 1; break;
        case 3: position = 3; break;
        // With another mode nothing is stored and no scene is loaded.
        default: return;
    }
    eng::store().writeInt("Level", L);
    eng::engine().loadScene(position);
}

REGISTER_COMPONENT(TestMenu) {
    t.field("resolutionScale", &TestMenu::resolutionScale);
    t.field("Buses", &TestMenu::Buses);
    t.field("busNo", &TestMenu::busNo);
    t.op("Nextbus", &TestMenu::Nextbus);
    t.op("Prebus", &TestMenu::Prebus);
    t.op("SelectBus", &TestMenu::SelectBus);
    t.op("Mode", &TestMenu::Mode);
    t.op("LevelSelect", &TestMenu::LevelSelect);
}

}  // namespace game
