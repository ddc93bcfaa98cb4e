#pragma once
// A gate that makes the bus wait: on arrival a sign asks the driver to
// wait, and half a second of game time later the gate opens. Once only.

#include "engine/component.h"
#include "engine/node.h"
#include "engine/ref.h"
#include "engine/routine.h"

namespace eng {
class Animator;
}

namespace game {

class WaitForOpenGate : public eng::Component {
public:
    eng::Ref<eng::Node> WaitPng;
    eng::Ref<eng::Animator> DoorOpen;  // enabling it plays the opening

    void onBodyEnter(eng::Collider& other) override;

private:
    eng::Routine OpenGate();
};

}  // namespace game
