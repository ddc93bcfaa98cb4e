// One leg, as in the two-leg intro but without turning. `repeatable` arms
// the move; the leg clears it, so a second call finds it disarmed.

#include "gameplay/LerpCameraMove.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/registry.h"

namespace game {

// Both ends are stored before the routine starts because moveCam reads them from the fields.
// Nothing here arms the move: repeatable must already be true.
void LerpCameraMove::SetPositions(eng::Ref<eng::Node> Pos1, eng::Ref<eng::Node> Pos2) {
    startPos = Pos1;
    endPos = Pos2;
    startRoutine(moveCam());
}

eng::Routine LerpCameraMove::moveCam() {
    while (repeatable) {
        eng::Node* a = startPos.get();
        eng::Node* b = endPos.get();
        if (!a || !b) {
            eng::Log::error("LerpCameraMove: the move has no start or end");
            repeatable = false;
            break;
        }
        // The positions are read once per leg, so a node that moves meanwhile does not bend the
        // path.
        co_await RepeatLerp(a->position(), b->position(), duration);
    }
    co_await eng::WaitFrame{};
}

eng::Routine LerpCameraMove::RepeatLerp(eng::Vec3 a, eng::Vec3 b, float time) {
    const bool timed = time > 0;
    // With time 3 and speed 1 the rate is 1/3, so i reaches 1 after about 3 seconds; speed 2
    // halves that. A time of zero or less avoids the division and jumps to b at once.
    const float rate = timed ? (1.0f / time) * speed : 0;
    float i = 0;
    do {
        i = timed ? i + engine().time().deltaTime * rate : 1;
        // A last step that overshoots, say to i = 1.03, is cut to 1 so that the camera stops at b.
        node().setPosition(a + (b - a) * std::min(i, 1.0f));
        co_await eng::WaitFrame{};
    } while (i < 1);
    repeatable = false;
}

REGISTER_COMPONENT(LerpCameraMove) {
    t.field("startPos", &LerpCameraMove::startPos);
    t.field("endPos", &LerpCameraMove::endPos);
    t.field("repeatable", &LerpCameraMove::repeatable);
    t.field("speed", &LerpCameraMove::speed);
    t.field("duration", &LerpCameraMove::duration);
    t.op("SetPositions", &LerpCameraMove::SetPositions);
}

}  // namespace game
