#pragma once
// One target of the route arrow: while it is the current target the arrow
// turns towards it and a marker sits on it; reached by the bus, it passes
// both on to the next target and flashes a picture for two seconds.

#include "engine/component.h"
#include "engine/node.h"
#include "engine/ref.h"

namespace game {

class Direction_Arrow : public eng::Component {
public:
    eng::Ref<eng::Node> Arrow;
    eng::Ref<eng::Node> Next_Direction;
    eng::Ref<eng::Node> Look;
    eng::Ref<eng::Node> Flash_Img;

    void onFirstFrame() override;
    void onFrame() override;
    void onBodyEnter(eng::Collider& other) override;

    // The end of the flash; a delayed call, so it runs although this target is hidden by then.
    void HideFlash();

private:
    bool reported_ = false;
};

}  // namespace game
