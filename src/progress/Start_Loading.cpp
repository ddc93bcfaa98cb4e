/*
 * Restores normal time scale, then stores the flag before requesting the menu, so the menu can
 * find it on creation.
 */
#include "progress/Start_Loading.h"

#include "engine/engine.h"
#include "engine/registry.h"
#include "packages/sceneloader.h"

namespace game {

void Start_Loading::onFirstFrame() {
    eng::engine().setTimeScale(1);
    eng::store().writeInt("MainLoading", 1);
    eng::sceneLoader().load("MainMenu");
}

REGISTER_COMPONENT(Start_Loading) { t.op("ShowVideoAds", &Start_Loading::ShowVideoAds); }

}  // namespace game
