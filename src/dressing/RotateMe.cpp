/*
 * Passes all three angles in a single turn, unscaled by frame time, so the spin follows the frame
 * rate.
 */
#include "dressing/RotateMe.h"

#include "engine/node.h"
#include "engine/registry.h"

namespace game {

void RotateMe::onFrame() { node().turnLocal({xSpeed, ySpeed, zSpeed}); }

REGISTER_COMPONENT(RotateMe) {
    t.field("xSpeed", &RotateMe::xSpeed);
    t.field("ySpeed", &RotateMe::ySpeed);
    t.field("zSpeed", &RotateMe::zSpeed);
}

}  // namespace game
