/*
 * Copies the stored setting into the listener's pause flag, first storing 1 (sound on) if there is
 * none, and then settles which object stays.
 */
#include "frontend/SoundManager.h"

#include "engine/engine.h"
#include "engine/node.h"
#include "engine/registry.h"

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
