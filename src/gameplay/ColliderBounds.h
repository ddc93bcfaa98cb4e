#pragma once
// A generic watcher on a body: reports once the body lies wholly inside a
// trigger volume it has entered.

#include "engine/component.h"
#include "engine/physics.h"
#include "engine/ref.h"
#include "engine/routine.h"

namespace game {

class ColliderBounds : public eng::Component {
public:
    eng::Ref<eng::Collider> playerCollider;  // its own collider
    eng::RoutineHandle boundsRoutine;

    void onFirstFrame() override;
    void onBodyEnter(eng::Collider& other) override;

private:
    eng::Routine WatchVolume(eng::Ref<eng::Collider> volume);
};

}  // namespace game
