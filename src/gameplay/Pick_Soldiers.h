#pragma once
// A soldier pickup: the bus stops, the view moves to the bus's close-up
// camera and the soldiers walk aboard along their paths; when the scene says
// the walk is over (Soldiers_Picked) the bus is given back and the drop
// point appears. The stop pays 499 coins through GetcOins.

#include <vector>

#include "engine/component.h"
#include "engine/node.h"
#include "engine/ref.h"
#include "engine/routine.h"

namespace eng {
class Animator;
}

namespace game {

class Pick_Soldiers : public eng::Component {
public:
    eng::Ref<eng::Animator> Bus_anim;
    std::vector<eng::Ref<eng::Node>> Soldiers;  // each with a capsule collider, an animator and a path mover
    eng::Ref<eng::Node> MainCam;
    eng::Ref<eng::Node> Player_Bus;  // the object of Bus_Colliders.instance, taken before the first frame
    eng::Ref<eng::Node> Fade;
    eng::Ref<eng::Node> coinsText;
    eng::Ref<eng::Node> get_Coins;
    eng::Ref<eng::Node> Drop_Point;
    eng::Ref<eng::Node> CheckPoint;  // optional
    int Bus_Iteration = 0;           // 1 once the stop's coins are paid

    void onFirstFrame() override;
    void onBodyEnter(eng::Collider& other) override;

    void Soldiers_Picked();
    void GetcOins();

private:
    eng::Routine PickWait();
    eng::Routine PickedWait();
    eng::Routine CoinsShown();
};

}  // namespace game
