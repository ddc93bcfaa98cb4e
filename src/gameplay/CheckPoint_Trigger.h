#pragma once
// One checkpoint of a route chain: reached by the bus, it plays its sounds,
// reveals the next checkpoint and disappears. A last checkpoint disappears
// when anything at all drives into it.

#include "engine/component.h"
#include "engine/node.h"
#include "engine/ref.h"

namespace game {

class CheckPoint_Trigger : public eng::Component {
public:
    eng::Ref<eng::Node> Next_check;  // optional
    eng::Ref<eng::Node> AuidoPick;   // optional; carries an audio source
    bool Last = false;

    void onBodyEnter(eng::Collider& other) override;
};

}  // namespace game
