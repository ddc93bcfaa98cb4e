#pragma once
// Lowers the rendering resolution once per run, remembering the screen's own
// size in the store. Its object is kept across scene loads.

#include "engine/component.h"
#include "engine/ref.h"

namespace game {

class ResolutionScaler : public eng::Component {
public:
    static inline eng::Ref<ResolutionScaler> instance;
    float resolutionScale = 0.75f;

    void onCreate() override;
};

}  // namespace game
