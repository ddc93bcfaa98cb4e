#pragma once
// A mine on the route: the bus that drives over it is blown up and the
// level fails, with the blast, a shake of the view, a camera on the wreck,
// the narrator's two lines and finally the failure panel.

#include "engine/component.h"
#include "engine/node.h"
#include "engine/ref.h"
#include "engine/routine.h"

namespace eng {
class CameraShaker;
}

namespace game {

class Bomb_Blast : public eng::Component {
public:
    eng::Ref<eng::Node> DestroyCam;
    eng::Ref<eng::Node> Blast_Particels;
    eng::Ref<eng::Node> Bus;  // the object that drove over the mine
    eng::Ref<eng::Node> Fail_Penal;
    eng::Ref<eng::Node> Main_Cam;
    eng::Ref<eng::CameraShaker> CamShake;

    void onBodyEnter(eng::Collider& other) override;

private:
    eng::Routine FailWait();
};

}  // namespace game
