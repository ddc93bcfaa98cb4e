/*
 * Showing the object fills a handler list from its flags, each frame runs that list, and hiding
 * empties it. Flags changed while the object is shown take effect at the next show, whereas the
 * speeds are read every frame.
 */
#include "dressing/AnimatedObject.h"

#include "engine/engine.h"
#include "engine/registry.h"

namespace game {

void AnimatedObject::onShow() {
    if (isRotating) OnAnimate.add([this] { Rotating(); });
    if (isMoving) {
        // The current position becomes the start on each show, so an object hidden partway
        // measures its offset from where it stopped.
        startPosition = node().position();
        newPosition = startPosition + moveDistance;
        targetPosition = newPosition;
        OnAnimate.add([this] { Moving(); });
        // Added after Moving, so the distance check sees the position this frame's step has just
        // reached.
        if (isPingPong) OnAnimate.add([this] { PingPong(); });
    }
}

void AnimatedObject::onHide() { OnAnimate.clear(); }

void AnimatedObject::onFrame() { OnAnimate(); }

void AnimatedObject::Rotating() { node().turnLocal(rotationSpeed); }

void AnimatedObject::Moving() { node().moveTowards(targetPosition, speed * eng::engine().time().deltaTime); }

void AnimatedObject::PingPong() {
    if (eng::Vec3::distance(node().position(), targetPosition) < 0.1f)
        targetPosition = targetPosition == startPosition ? newPosition : startPosition;
}

REGISTER_COMPONENT(AnimatedObject) {
    t.field("isRotating", &AnimatedObject::isRotating);
    t.field("rotationSpeed", &AnimatedObject::rotationSpeed);
    t.field("isMoving", &AnimatedObject::isMoving);
    t.field("isPingPong", &AnimatedObject::isPingPong);
    t.field("moveDistance", &AnimatedObject::moveDistance);
    t.field("speed", &AnimatedObject::speed);
    t.field("startPosition", &AnimatedObject::startPosition);
    t.field("newPosition", &AnimatedObject::newPosition);
    t.field("targetPosition", &AnimatedObject::targetPosition);
}

}  // namespace game
