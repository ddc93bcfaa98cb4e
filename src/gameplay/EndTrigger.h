#pragma once
// Colour feedback of a parking spot: white while idle, red once the bus
// drives in, green when the bus lies wholly inside; ready to watch again
// 7.2 seconds after turning green.

#include "engine/component.h"
#include "engine/physics.h"
#include "engine/ref.h"
#include "engine/render.h"
#include "engine/routine.h"

namespace game {

class EndTrigger : public eng::Component {
public:
    eng::RoutineHandle boundsRoutine;    // the running watcher of this spot
    eng::Material* ParkingMat = nullptr;  // the spot marking, recoloured
    eng::Ref<eng::Collider> spotPosition;  // the spot's own collider

    void DisableParkingSymbol();

    void onFirstFrame() override;
    void onBodyEnter(eng::Collider& other) override;

private:
    eng::Routine WatchBody(eng::Ref<eng::Collider> body);
    void paint(eng::Color c);
};

}  // namespace game
