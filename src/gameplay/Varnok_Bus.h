#pragma once
// Holder of a bus's close-up camera, reachable through `instance`.

#include "engine/component.h"
#include "engine/node.h"
#include "engine/ref.h"

namespace game {

class Varnok_Bus : public eng::Component {
public:
    static inline eng::Ref<Varnok_Bus> instance;  // set before its first frame
    eng::Ref<eng::Node> Cam2;

    void onFirstFrame() override;
};

}  // namespace game
