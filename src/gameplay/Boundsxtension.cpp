/*
 * Tests containment by two opposite corners, which is enough for axis-aligned boxes.
 */
#include "gameplay/Boundsxtension.h"

namespace game {

bool Boundsxtension::ContainBounds(const eng::Bounds& bounds, const eng::Bounds& target) {
    return bounds.contains(target.min) && bounds.contains(target.max);
}

}  // namespace game
