/*
 * Registers the control button's counter, pictures and press operation by name, so that a scene
 * can fill the fields and bind a press to ChangeControl.
 */
#include "gameplay/playuiSteering.h"

#include "engine/registry.h"
#include "engine/ui.h"

namespace game {

REGISTER_COMPONENT(playuiSteering) {
    t.field("steeringtiltarrow", &playuiSteering::steeringtiltarrow);
    t.field("ChangeControlButton", &playuiSteering::ChangeControlButton);
    t.field("Steering", &playuiSteering::Steering);
    t.field("Tilt", &playuiSteering::Tilt);
    t.field("Arrows", &playuiSteering::Arrows);
    t.op("ChangeControl", &playuiSteering::ChangeControl);
}

}  // namespace game
