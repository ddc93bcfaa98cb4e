#pragma once
// The camera flight shared by the level intro and the end-of-level camera:
// each frame the camera covers a fraction (rate x frame time, clamped to 0..1)
// of the remaining way to its goal while it looks at the bus.

#include <vector>

#include "engine/node.h"
#include "engine/ref.h"
#include "engine/routine.h"

namespace game::flight {

// Switches the camera component of `n` on or off; a missing camera is logged.
void switchCamera(eng::Node* n, bool on, const char* what);

// Along `waypoints` in index order, at most one node reached per frame, in
// real frame time (the intro keeps its pace while the game is paused). Ends
// in the frame the last node is reached; at once for an empty list. The
// references must outlive the routine (they are the owner's fields).
eng::Routine flyWaypoints(eng::Node& cam, const std::vector<eng::Ref<eng::Node>>& waypoints, const float& rate,
                          const eng::Ref<eng::Node>& lookAt, const float& stopDistance);

// Waits one frame, then closes in on `goal` in game frame time until within
// `stopDistance`, and waits one more frame.
eng::Routine closeIn(eng::Node& cam, const eng::Ref<eng::Node>& goal, const float& rate,
                     const eng::Ref<eng::Node>& lookAt, const float& stopDistance);

}  // namespace game::flight
