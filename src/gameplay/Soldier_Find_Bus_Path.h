#pragma once
// Puts the soldier group's path mover on the scene's path (the bus's path,
// which the bus carries with it), found when the level starts.

#include "engine/component.h"
#include "engine/ref.h"

namespace eng {
class PathContainer;
}

namespace game {

class Soldier_Find_Bus_Path : public eng::Component {
public:
    eng::Ref<eng::PathContainer> Bus_Path;

    void onFirstFrame() override;
};

}  // namespace game
