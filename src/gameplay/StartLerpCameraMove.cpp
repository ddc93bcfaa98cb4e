// Legs are timed in game time with a rate fixed when the leg starts, so a
// change of `speed` during a leg only affects the next one. A leg whose
// duration is not positive has no meaningful rate: it lands on its target.

#include "gameplay/StartLerpCameraMove.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/registry.h"
#include "engine/render.h"

namespace game {

namespace {
eng::Node* tagged(const char* tag) {
    eng::Node* n = eng::engine().findByTag(tag);
    if (!n) eng::Log::error(std::string("StartLerpCameraMove: no object tagged \"") + tag + "\"");
    return n;
}
}  // namespace

// Marker lookups overwrite both ends of the leg, even with nothing when a tag is missing. Player
// is different: it keeps its earlier value unless a tagged object is found.
void StartLerpCameraMove::onFirstFrame() {
    eng::hide(Controls, "Controls");
    setfollow_cam = false;
    startPos = tagged("StartCamPos1");
    endPos = tagged("StartCamPos2");
    if (eng::Node* p = tagged("Player")) Player = p->get<eng::RigidBody>();
    if (auto* body = eng::need(Player, "Player rigid body")) body->setKinematic(true);
    // This first leg runs only if `repeatable` is already true, as set on the component. If it is
    // false, moveCam has nothing to move and onFrame goes straight to the second leg.
    startRoutine(moveCam());
}

// Works as a small state machine: while `repeatable` is true a leg is running and nothing happens
// here; once it drops, `setfollow_cam` tells whether the second leg is still to be started or the
// handover is due.
void StartLerpCameraMove::onFrame() {
    if (repeatable) return;
    if (!setfollow_cam) {
        SetCams();
        return;
    }
    eng::show(FadeImage, "FadeImage");
    if (auto* cam = eng::need(follow_cam, "follow_cam")) cam->setEnabled(true);
    node().hide();
    eng::show(Controls, "Controls");
    if (auto* body = eng::need(Player, "Player rigid body")) body->setKinematic(false);
}

void StartLerpCameraMove::SetPositions(eng::Ref<eng::Node> Pos1, eng::Ref<eng::Node> Pos2) {
    startPos = Pos1;
    endPos = Pos2;
    startRoutine(moveCam());
}

void StartLerpCameraMove::SetPositions() { startRoutine(moveCam()); }

void StartLerpCameraMove::SetCams() {
    repeatable = true;
    startPos = endPos;
    // The second leg begins at the marker where the first ended. With no follow camera the end is
    // cleared on purpose: moveCam then lowers `repeatable`, and onFrame can go on to the handover.
    if (auto* cam = eng::need(follow_cam, "follow_cam"))
        endPos = &cam->node();
    else
        endPos.reset();
    startRoutine(moveCam());
    setfollow_cam = true;
    // At the default duration of 3, speed 1 gives a leg of 3 s and speed 0.1 one of 30 s.
    speed = 0.1f;
}

// Moves nothing unless `repeatable` is true beforehand. The loop normally makes one pass, because
// RepeatLerp clears the flag when its leg ends.
eng::Routine StartLerpCameraMove::moveCam() {
    while (repeatable) {
        eng::Node* a = startPos.get();
        eng::Node* b = endPos.get();
        if (!a || !b) {
            eng::Log::error("StartLerpCameraMove: a leg has no start or end");
            repeatable = false;
            break;
        }
        co_await RepeatLerp(a->position(), b->position(), duration);
    }
    co_await eng::WaitFrame{};
}

// Positions are copied when the leg starts, while rotations are read from the two nodes each
// frame, so a target that turns is followed but one that moves is not. A timed leg needs a
// positive speed to end.
eng::Routine StartLerpCameraMove::RepeatLerp(eng::Vec3 a, eng::Vec3 b, float time) {
    const bool timed = time > 0;
    const float rate = timed ? (1.0f / time) * speed : 0;
    float i = 0;
    do {
        i = timed ? i + engine().time().deltaTime * rate : 1;
        // The last frame usually overshoots 1; the clamp makes the camera land exactly on the
        // target.
        const float t = std::min(i, 1.0f);
        node().setPosition(a + (b - a) * t);
        if (eng::Node* s = startPos.get())
            if (eng::Node* e = endPos.get()) node().setRotation(eng::Quat::slerp(s->rotation(), e->rotation(), t));
        co_await eng::WaitFrame{};
    } while (i < 1);
    repeatable = false;
}

REGISTER_COMPONENT(StartLerpCameraMove) {
    t.field("startPos", &StartLerpCameraMove::startPos);
    t.field("endPos", &StartLerpCameraMove::endPos);
    t.field("repeatable", &StartLerpCameraMove::repeatable);
    t.field("speed", &StartLerpCameraMove::speed);
    t.field("duration", &StartLerpCameraMove::duration);
    t.field("Player", &StartLerpCameraMove::Player);
    t.field("follow_cam", &StartLerpCameraMove::follow_cam);
    t.field("setfollow_cam", &StartLerpCameraMove::setfollow_cam);
    t.field("FadeImage", &StartLerpCameraMove::FadeImage);
    t.field("Controls", &StartLerpCameraMove::Controls);
    // The cast picks the two-argument overload, since the bare name would be ambiguous.
    t.op("SetPositions", static_cast<void (StartLerpCameraMove::*)(eng::Ref<eng::Node>, eng::Ref<eng::Node>)>(
                             &StartLerpCameraMove::SetPositions));
    t.op("SetCams", &StartLerpCameraMove::SetCams);
}

}  // namespace game
