#pragma once
// A checkpoint the route arrow points at: the arrow turns towards it every
// frame; reached by the bus, it hands the arrow on to the next checkpoint,
// or removes the arrow at the end of the route.

#include "engine/component.h"
#include "engine/node.h"
#include "engine/ref.h"

namespace game {

class GetCheckPointPosition : public eng::Component {
public:
    eng::Ref<eng::Node> DirectionArrow;
    eng::Ref<eng::Node> NextCheck;  // optional

    void onFrame() override;
    void onBodyEnter(eng::Collider& other) override;

private:
    bool reported_ = false;  // the missing arrow is logged once, not every frame
};

}  // namespace game
