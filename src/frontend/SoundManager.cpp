#include "frontend/SoundManager.h"

#include "platform/engine.h"
#include "platform/node.h"
#include "platform/registry.h"

namespace game {

void SoundManager::onCreate() {
    eng::ProgressStore& s = eng::store();
    if (!s.hasKey("SoundOnOrOff")) s.writeInt("SoundOnOrOff", 1);
    eng::engine().listener().paused = s.readInt("SoundOnOrOff") != 1;

    if (SoundInstance) {
        node().destroy();
        return;
    }
    SoundInstance = this;
    node().keepAcrossLoads();
}

REGISTER_COMPONENT(SoundManager) {}

}  // namespace game
