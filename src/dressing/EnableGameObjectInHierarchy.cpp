/*
 * Showing starts a real-time wait and the first frame schedules a game-time call, both lasting
 * Delay seconds. The real-time path always removes the component afterwards; the game-time path
 * does so only when Next is unset.
 */
#include "dressing/EnableGameObjectInHierarchy.h"

#include "engine/log.h"
#include "engine/registry.h"

namespace game {

void EnableGameObjectInHierarchy::onShow() {
    eng::Log::info("Yes its working");
    startRoutine(revealInRealTime());
}

eng::Routine EnableGameObjectInHierarchy::revealInRealTime() {
    co_await eng::WaitRealSeconds{Delay};
    if (eng::Node* n = Next.get()) n->show();
    remove();  // also cancels the game-time call
}

void EnableGameObjectInHierarchy::onFirstFrame() { callLater("GameObjectToEnable", Delay); }

void EnableGameObjectInHierarchy::GameObjectToEnable() {
    // After showing Next the component stays, so the real-time routine can still finish and remove
    // it.
    if (eng::Node* n = Next.get())
        n->show();
    else
        remove();
}

REGISTER_COMPONENT(EnableGameObjectInHierarchy) {
    t.field("Next", &EnableGameObjectInHierarchy::Next);
    t.field("Delay", &EnableGameObjectInHierarchy::Delay);
    t.op("GameObjectToEnable", &EnableGameObjectInHierarchy::GameObjectToEnable);
}

}  // namespace game
