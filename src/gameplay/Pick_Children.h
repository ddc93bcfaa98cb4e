#pragma once
// A school-bus stop of the older career scenes: the bus waits while a gauge
// fills (about 100 frames), is then set at the stop's exact pose with its
// indicators on and the door open, and the children walk aboard; when the
// scene says boarding is over (Child_Picked) the door closes and the bus is
// given back. The stop pays 30 into "coins" through GetcOins.

#include <vector>

#include "engine/component.h"
#include "engine/node.h"
#include "engine/ref.h"
#include "engine/routine.h"

namespace eng {
class Animator;
class UiImage;
}  // namespace eng

namespace game {

class Pick_Children : public eng::Component {
public:
    eng::Ref<eng::Animator> Bus_door_anim;
    std::vector<eng::Ref<eng::Node>> Childs;  // each with an animator and a path mover
    eng::Ref<eng::Node> MainCam;
    eng::Ref<eng::Node> Bus_Cam2;
    eng::Ref<eng::Node> Player_Bus;
    eng::Ref<eng::Node> Fade;
    eng::Ref<eng::Node> coinsText;
    eng::Ref<eng::Node> get_Coins;
    eng::Ref<eng::Node> Drop_Point;
    eng::Ref<eng::Node> parking;
    eng::Ref<eng::Node> ZoomIn;
    eng::Ref<eng::UiImage> ParkingImage;  // the waiting gauge
    eng::Ref<eng::Node> Bus_Parking_Pos;
    int Bus_Iteration = 0;
    bool IsDrop = false;  // show the children walking; otherwise only restart their walk

    void onFirstFrame() override;
    void onBodyEnter(eng::Collider& other) override;

    void Child_Picked();
    void GetcOins();

private:
    eng::Routine PickWait();
    eng::Routine PickedWait();
    eng::Routine CoinsShown();
};

}  // namespace game
