#pragma once
// The player's bus in a parking level: notices when it lies wholly inside
// the first spot it drove into and plays the closing sequence that hands
// over to the end-of-level camera; reports obstacle hits to the level
// controller and owns the bus's indicator, brake and reverse lamps.

#include <vector>

#include "packages/camshake.h"
#include "engine/component.h"
#include "engine/node.h"
#include "engine/physics.h"
#include "engine/ref.h"
#include "engine/routine.h"

namespace game {

class Player_Bus_Script : public eng::Component {
public:
    static inline eng::Ref<Player_Bus_Script> instance;  // set before the bus's first frame
    eng::Ref<eng::CameraShaker> _shakeInstance;
    std::vector<eng::Ref<eng::Node>> LeftIndicatorLights;
    std::vector<eng::Ref<eng::Node>> RightIndicatorLights;
    std::vector<eng::Ref<eng::Node>> BreakeLights;
    std::vector<eng::Ref<eng::Node>> ReverseLights;
    eng::Ref<eng::Node> EndAnimCam;      // showing it starts the end-of-level camera
    eng::Ref<eng::Node> LogoParking;
    eng::Ref<eng::Node> BrakeBtn;        // carries the vehicle package's BrakeButton
    eng::Ref<eng::Node> BusParkingLogo;  // found by tag one second after the first frame
    eng::RoutineHandle boundsRoutine;    // the parking watcher; one per level, never cleared
    eng::Ref<eng::BoxCollider> BusCollider;

    void ParkLightOn();   // every indicator lamp on
    void ParkLightOff();  // every indicator lamp off

    void onFirstFrame() override;
    void onBodyEnter(eng::Collider& other) override;

private:
    eng::Routine FindParkingLogo();
    eng::Routine WatchParking(eng::Ref<eng::Collider> spot);
    eng::Routine ParkingMissionComplete();
};

}  // namespace game
