#include "ads/Adsintialization.h"

#include "engine/engine.h"
#include "engine/registry.h"
#include "packages/videoads.h"

namespace game {

void Adsintialization::onFirstFrame() {
    instance = this;
    // Once per run: later scenes with this component find the network up.
    if (!eng::videoAds().initialized()) eng::videoAds().initialize(gameId, testMode);
}

void Adsintialization::Loading() { engine().loadScene(1); }

REGISTER_COMPONENT(Adsintialization) {
    t.field("gameId", &Adsintialization::gameId);
    t.field("testMode", &Adsintialization::testMode);
    t.op("Loading", &Adsintialization::Loading);
}

}  // namespace game
