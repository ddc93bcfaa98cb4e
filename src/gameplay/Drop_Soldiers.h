#pragma once
// The soldier drop that completes a career level of the multi-bus scene:
// the bus stops and the soldiers walk off; when the scene says the walk is
// over (Soldiers_Droped) the level reward is paid, the career unlock counter
// rises and the completion panel comes up. The stop pays 499 coins through
// GetcOins.

#include <vector>

#include "engine/component.h"
#include "engine/node.h"
#include "engine/ref.h"
#include "engine/routine.h"

namespace game {

class Drop_Soldiers : public eng::Component {
public:
    std::vector<eng::Ref<eng::Node>> Soldiers;  // each with a capsule collider, an animator and a path mover
    eng::Ref<eng::Node> MainCam;
    eng::Ref<eng::Node> DestroyCam;  // copied to the bus when the drop ends
    eng::Ref<eng::Node> Player_Bus;  // the object of Bus_Colliders.instance, taken before the first frame
    eng::Ref<eng::Node> Fade;
    eng::Ref<eng::Node> coinsText;
    eng::Ref<eng::Node> get_Coins;
    eng::Ref<eng::Node> Drop_Point;
    eng::Ref<eng::Node> CompletePenal;

    void onFirstFrame() override;
    void onBodyEnter(eng::Collider& other) override;

    void Soldiers_Droped();
    void GetcOins();

private:
    eng::Routine DropWait();
    eng::Routine DropedWait();
    eng::Routine CoinsShown();
};

}  // namespace game
