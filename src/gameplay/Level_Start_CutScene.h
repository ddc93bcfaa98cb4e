#pragma once
// A level's intro flight: whenever its object is shown, the camera on this
// object flies through the waypoints while looking at the bus, then hands
// the view to the follow camera and shows the start-engine button. Skippable.

#include <vector>

#include "engine/component.h"
#include "engine/node.h"
#include "engine/ref.h"
#include "engine/routine.h"

namespace game {

class Level_Start_CutScene : public eng::Component {
public:
    std::vector<eng::Ref<eng::Node>> waypoints;
    eng::Ref<eng::Node> StartEngineButton;
    eng::Ref<eng::Node> followCam;
    eng::Ref<eng::Node> Fade;
    eng::Ref<eng::Node> CutSceneObj;
    float animSpeedd = 1;
    eng::Ref<eng::Node> Bus;
    float minStopDistance = 0.1f;
    eng::Ref<eng::Node> finalPosition;

    // The intro shown last; the level controller forwards the skip button to it.
    static inline eng::Ref<Level_Start_CutScene> instance;

    void onShow() override;

    void SkipCutScene();
    void SetFollowCam();

    eng::Routine StartCamAnimation();
    eng::Routine FinalAnimation();

private:
    void endOfFlight();
};

}  // namespace game
