/*
 * Copies the IsRotate setting into rotation on the first frame; from then on rotation alone
 * decides whether the wheel turns.
 */
#include "dressing/AI_Vehicle_Tyre_Rotate.h"

#include "engine/node.h"
#include "engine/registry.h"

namespace game {

void AI_Vehicle_Tyre_Rotate::onFirstFrame() { rotation = IsRotate; }

void AI_Vehicle_Tyre_Rotate::onFrame() {
    if (rotation) node().turnLocal({20, 0, 0});
}

REGISTER_COMPONENT(AI_Vehicle_Tyre_Rotate) {
    t.field("rotation", &AI_Vehicle_Tyre_Rotate::rotation);
    t.field("IsRotate", &AI_Vehicle_Tyre_Rotate::IsRotate);
}

}  // namespace game
