/*
 * Turns each press and release into a pass over lamp lists owned by the bus, which is looked up
 * through Player_Bus_Script::instance at every event; with no bus, no lamp changes.
 */
#include "gameplay/Press_Brake_Lights.h"

#include "gameplay/Player_Bus_Script.h"
#include "engine/engine.h"
#include "engine/registry.h"

namespace game {

namespace {
void setLamps(bool on, bool reverse) {
    auto* bus = eng::need(Player_Bus_Script::instance, "Player_Bus_Script.instance");
    if (!bus) return;
    for (auto& l : bus->BreakeLights) eng::setShown(l, on, "Player_Bus_Script.BreakeLights entry");
    // The plain brake button leaves the reversing lamps untouched.
    if (reverse)
        for (auto& l : bus->ReverseLights) eng::setShown(l, on, "Player_Bus_Script.ReverseLights entry");
}
}  // namespace

void Press_Brake_Lights::onPointerDown() { setLamps(true, isReverse); }
void Press_Brake_Lights::onPointerUp() { setLamps(false, isReverse); }

REGISTER_COMPONENT(Press_Brake_Lights) { t.field("isReverse", &Press_Brake_Lights::isReverse); }

}  // namespace game
