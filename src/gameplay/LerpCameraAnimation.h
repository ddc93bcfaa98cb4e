#pragma once
// The waypoint fly-through run once at the start of its scene part. In
// parking mode it concludes a won level: unlocks the next level of the
// mode, pays the reward and shows the level-complete panel.

#include <vector>

#include "engine/component.h"
#include "engine/node.h"
#include "engine/ref.h"
#include "engine/routine.h"

namespace game {

class LerpCameraAnimation : public eng::Component {
public:
    std::vector<eng::Ref<eng::Node>> waypoints;
    eng::Ref<eng::Node> StartEngineButton;
    eng::Ref<eng::Node> followCam;
    eng::Ref<eng::Node> Fade;
    float animSpeedd = 1;
    eng::Ref<eng::Node> Bus;
    float minStopDistance = 0.1f;
    eng::Ref<eng::Node> finalPosition;
    bool isParkingMode = false;

    void onFirstFrame() override;

    void SetFollowCam();

    eng::Routine StartCamAnimation();
    eng::Routine FinalAnimation();

private:
    void endOfFlight();
};

}  // namespace game
