/*
 * Reads the stored "Vehicle" index on creation, hides the listed models and shows the one at that
 * index.
 */
#include "gameplay/Bus_Activation.h"

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/registry.h"

namespace game {

void Bus_Activation::onCreate() {
    BusNo = eng::store().readInt("Vehicle");
    for (auto& bus : AllBuses) eng::hide(bus, "Bus_Activation.AllBuses entry");
    // Checked after the hiding, so a bad index leaves every model hidden; with three models, -1
    // and 3 are both refused.
    if (BusNo < 0 || BusNo >= static_cast<int>(AllBuses.size())) {
        eng::Log::error("Bus_Activation: no bus model for Vehicle " + std::to_string(BusNo));
        return;
    }
    eng::show(AllBuses[static_cast<std::size_t>(BusNo)], "Bus_Activation.AllBuses entry");
}

REGISTER_COMPONENT(Bus_Activation) {
    t.field("BusNo", &Bus_Activation::BusNo);
    t.field("AllBuses", &Bus_Activation::AllBuses);
}

}  // namespace game
