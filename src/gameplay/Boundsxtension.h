#pragma once
// The containment test every parking watcher shares.

#include "engine/math.h"

namespace game {

class Boundsxtension {
public:
    // True when `bounds` holds both corners of `target` (world-space boxes).
    // A corner lying exactly on a face of `bounds` counts as inside, so a box
    // parked flush against the edge is contained; any overhang is not.
    static bool ContainBounds(const eng::Bounds& bounds, const eng::Bounds& target);
};

}  // namespace game
