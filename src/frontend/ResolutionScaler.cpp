#include "frontend/ResolutionScaler.h"

#include "engine/engine.h"
#include "engine/node.h"
#include "engine/registry.h"

namespace game {

void ResolutionScaler::onCreate() {
    if (!instance) {
        eng::App& app = eng::engine().app();
        const eng::Resolution r = app.currentResolution();
        eng::store().writeInt("ScreenWidth", r.width);
        eng::store().writeInt("ScreenHeight", r.height);
        instance = this;
        app.setResolution(static_cast<int>(static_cast<float>(r.width) * resolutionScale),
                          static_cast<int>(static_cast<float>(r.height) * resolutionScale), true);
        app.setTargetFrameRate(r.refreshRate);
    }
    // Later copies are kept too; they only do nothing.
    node().keepAcrossLoads();
}

// The scale multiplies the screen size and is cast to whole pixels.
REGISTER_COMPONENT(ResolutionScaler) { t.field("resolutionScale", &ResolutionScaler::resolutionScale, 0.1, 4); }

}  // namespace game
