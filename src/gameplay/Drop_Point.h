#pragma once
// The child drop that completes a level of the older career scenes: the bus
// stops with its door open and the children get off; when the scene says
// they are out (Level_Complete) the level reward, 833 coins and 30 "coins"
// are paid, the sound is muted and the completion panel comes up.

#include <vector>

#include "engine/component.h"
#include "engine/node.h"
#include "engine/ref.h"
#include "engine/routine.h"

namespace eng {
class Animator;
class UiText;
}  // namespace eng

namespace game {

class Drop_Point : public eng::Component {
public:
    eng::Ref<eng::Animator> Bus_Door;
    std::vector<eng::Ref<eng::Node>> Drop_Childs;
    eng::Ref<eng::Node> MainCam;
    eng::Ref<eng::Node> Bus_Cam2;
    eng::Ref<eng::Node> Player_Bus;
    eng::Ref<eng::Node> Fade;
    eng::Ref<eng::Node> Complete_Penal;
    eng::Ref<eng::Node> BUS_UI;
    eng::Ref<eng::Node> coinsText;
    eng::Ref<eng::Node> get_Coins;
    eng::Ref<eng::Node> DropParking;
    eng::Ref<eng::Node> ZoomIn;
    eng::Ref<eng::UiText> total_Coins_Text;

    void onBodyEnter(eng::Collider& other) override;

    void Level_Complete();

private:
    eng::Routine dropwait();
    eng::Routine CompleteWait();
};

}  // namespace game
