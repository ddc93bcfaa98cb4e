/*
 * Checks once per frame whether the body's own collider box lies inside the box of a volume it
 * entered, and logs a line when it does. The handle boundsRoutine lets one watch run at a time,
 * and WatchVolume clears it when it ends.
 */
#include "gameplay/ColliderBounds.h"

#include "gameplay/Boundsxtension.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/registry.h"

namespace game {

void ColliderBounds::onFirstFrame() { playerCollider = get<eng::Collider>(); }

void ColliderBounds::onBodyEnter(eng::Collider& other) {
    // A volume entered during a watch is ignored, not queued.
    if (!boundsRoutine || !routineRunning(boundsRoutine)) boundsRoutine = startRoutine(WatchVolume(&other));
}

eng::Routine ColliderBounds::WatchVolume(eng::Ref<eng::Collider> volume) {
    for (;;) {
        eng::Collider* v = eng::need(volume, "ColliderBounds: the entered volume");
        eng::Collider* own = eng::need(playerCollider, "ColliderBounds.playerCollider");
        if (!v || !own) break;
        if (Boundsxtension::ContainBounds(v->bounds(), own->bounds())) {
            eng::Log::error("Object in bounds");
            break;
        }
        co_await eng::WaitFrame{};
    }
    boundsRoutine = {};
}

REGISTER_COMPONENT(ColliderBounds) { t.field("playerCollider", &ColliderBounds::playerCollider); }

}  // namespace game
