#pragma once
// Holder of a bus's close-up camera, reachable through `instance`.

#include "platform/component.h"
#include "platform/node.h"
#include "platform/ref.h"

namespace game {

class Varnok_Bus : public eng::Component {
public:
    static inline eng::Ref<Varnok_Bus> instance;  // set before its first frame
    eng::Ref<eng::Node> Cam2;

    void onFirstFrame() override;
};

}  // namespace game
