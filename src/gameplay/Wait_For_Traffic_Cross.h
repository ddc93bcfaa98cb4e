#pragma once
// A level crossing that holds the bus while traffic passes: when the bus
// arrives it shows the wait sign, swaps the barriers and sets the crossing
// vehicles going, once.

#include <vector>

#include "engine/component.h"
#include "engine/node.h"
#include "engine/ref.h"

namespace eng {
class Animator;
class PathMover;
}  // namespace eng

namespace game {

class Wait_For_Traffic_Cross : public eng::Component {
public:
    eng::Ref<eng::Node> WaitPng;
    std::vector<eng::Ref<eng::Animator>> GateOpen;
    std::vector<eng::Ref<eng::Animator>> GateClose;
    std::vector<eng::Ref<eng::PathMover>> AIVehicles;

    void onFirstFrame() override;
    void onBodyEnter(eng::Collider& other) override;
};

}  // namespace game
