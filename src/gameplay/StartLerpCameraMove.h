#pragma once
// A two-leg intro: the camera glides from one marker to another, then on to
// the follow camera, while the bus is held still; then the follow camera and
// the driving controls take over.

#include "engine/component.h"
#include "engine/math.h"
#include "engine/node.h"
#include "engine/ref.h"
#include "engine/routine.h"

namespace eng {
class RigidBody;
class Camera;
}  // namespace eng

namespace game {

class StartLerpCameraMove : public eng::Component {
public:
    eng::Ref<eng::Node> startPos;
    eng::Ref<eng::Node> endPos;
    bool repeatable = false;
    float speed = 1;
    float duration = 3;
    eng::Ref<eng::RigidBody> Player;
    eng::Ref<eng::Camera> follow_cam;
    bool setfollow_cam = false;
    eng::Ref<eng::Node> FadeImage;
    eng::Ref<eng::Node> Controls;

    void onFirstFrame() override;
    void onFrame() override;

    void SetPositions(eng::Ref<eng::Node> Pos1, eng::Ref<eng::Node> Pos2);
    void SetPositions();
    void SetCams();

    eng::Routine moveCam();
    eng::Routine RepeatLerp(eng::Vec3 a, eng::Vec3 b, float time);
};

}  // namespace game
