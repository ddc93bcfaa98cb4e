#pragma once
// The plainer variant of the school-bus stop: the same gauge, boarding and
// coins as Pick_Children, but it leaves the indicators and the driving
// buttons alone, logs each gauge step, and always hides the children
// once they are aboard.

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

class Pick_Children2 : public eng::Component {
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
    eng::Ref<eng::UiImage> ParkingImage;
    eng::Ref<eng::Node> Bus_Parking_Pos;
    int Bus_Iteration = 0;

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
