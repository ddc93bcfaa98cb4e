#pragma once
// One straight camera move between two given transforms, started by a call.

#include "engine/component.h"
#include "engine/math.h"
#include "engine/node.h"
#include "engine/ref.h"
#include "engine/routine.h"

namespace game {

class LerpCameraMove : public eng::Component {
public:
    eng::Ref<eng::Node> startPos;
    eng::Ref<eng::Node> endPos;
    bool repeatable = false;
    float speed = 1;
    float duration = 3;

    void SetPositions(eng::Ref<eng::Node> Pos1, eng::Ref<eng::Node> Pos2);

    eng::Routine moveCam();
    eng::Routine RepeatLerp(eng::Vec3 a, eng::Vec3 b, float time);
};

}  // namespace game
