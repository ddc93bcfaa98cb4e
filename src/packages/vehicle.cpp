// A kinematic bicycle model: the speed follows throttle, brake and rolling
// resistance; the turning rate is speed / wheel base x tan(steering angle).
// The controller writes the body's velocity and turning rate in each physics
// step, before the bodies move. A kinematic body (a frozen bus) stops dead.
//
// Autopilot: steers towards the target with a proportional controller and
// slows down in the last stretch so that it can stop within its radius; it
// drives forward only, so content lays out approaches a forward drive can make.

#include "packages/vehicle.h"

#include <cmath>

#include "engine/engine.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/registry.h"

namespace eng {

namespace {
constexpr float kDeg2Rad = 3.14159265f / 180.0f;
}

void VehicleController::StartEngine() { engineRunning_ = true; }

float VehicleController::brake() const { return brakeHeld_ ? 1.0f : brake_; }

void VehicleController::onFirstFrame() {
    auto* settings = engine().findComponent<VehicleSettings>();
    if (!settings || settings->startEngineOnCreate) StartEngine();
}

void VehicleController::poseWheels() {
    for (auto& w : frontWheels)
        if (Node* n = w.get()) n->setLocalRotation(Quat::euler({wheelSpin_, steerAngle(), 0}));
    for (auto& w : rearWheels)
        if (Node* n = w.get()) n->setLocalRotation(Quat::euler({wheelSpin_, 0, 0}));
}

void VehicleController::onFrame() {
    if (wheelRadius > 0) {
        constexpr float kDegPerRad = 57.2957795f;
        wheelSpin_ = std::fmod(wheelSpin_ + speed_ * engine().time().deltaTime / wheelRadius * kDegPerRad, 360.0f);
    }
    poseWheels();
    if (!keyboardControl) return;
    Input& in = engine().input();
    bool fwd = in.keyHeld(Key::W) || in.keyHeld(Key::Up);
    bool back = in.keyHeld(Key::S) || in.keyHeld(Key::Down);
    bool left = in.keyHeld(Key::A) || in.keyHeld(Key::Left);
    bool right = in.keyHeld(Key::D) || in.keyHeld(Key::Right);
    bool hand = in.keyHeld(Key::Space);
    const float stick = in.axis(Axis::Steer);  // a pad steers in proportion
    bool any = fwd || back || left || right || hand || stick != 0;
    if (any) {
        autopilot_ = false;
        keyDriving_ = true;
        reverse_ = back && !fwd;
        throttle_ = (fwd || back) ? 1.0f : 0.0f;
        steer_ = left || right ? (right ? 1.0f : 0.0f) - (left ? 1.0f : 0.0f) : stick;
        brake_ = hand ? 1.0f : 0.0f;
    } else if (keyDriving_) {
        keyDriving_ = false;
        throttle_ = 0;
        steer_ = 0;
        brake_ = 0;
    }
}

void VehicleController::DriveTo(Vec3 target, float radius) {
    target_ = target;
    radius_ = radius > 0.05f ? radius : 0.05f;
    autopilot_ = true;
    arrived_ = false;
    if (!engineRunning_) StartEngine();
}

void VehicleController::runAutopilot(Vec3 pos, Vec3 fwd, float dt) {
    Vec3 to = target_ - pos;
    to.y = 0;
    float dist = to.length();
    if (dist <= radius_) {
        // Arrived: stop dead on the spot.
        throttle_ = 0;
        steer_ = 0;
        brake_ = 1;
        if (std::fabs(speed_) < 0.05f) {
            speed_ = 0;
            autopilot_ = false;
            arrived_ = true;
        }
        return;
    }
    Vec3 f{fwd.x, 0, fwd.z};
    f = f.normalized();
    Vec3 d = to / dist;
    float cross = f.z * d.x - f.x * d.z;  // > 0: target to the right
    float dot = Vec3::dot(f, d);
    float angle = std::atan2(cross, dot) / kDeg2Rad;
    steer_ = std::clamp(angle / maxSteerAngle, -1.0f, 1.0f);
    // A target inside the tightest turning circle cannot be reached by
    // turning towards it: back up, turning the other way, until it can.
    float turnRadius = wheelBase / std::tan(maxSteerAngle * kDeg2Rad);
    Vec3 side{f.z, 0, -f.x};  // the bus's right
    Vec3 centre = pos + side * (cross >= 0 ? turnRadius : -turnRadius);
    Vec3 toCentre = target_ - centre;
    toCentre.y = 0;
    float reach = toCentre.length();
    if (!backing_ && std::fabs(angle) > 5 && reach < turnRadius * 0.97f) backing_ = true;
    if (backing_ && (reach > turnRadius * 1.15f || std::fabs(angle) < 3)) backing_ = false;
    if (backing_) {
        reverse_ = true;
        steer_ = cross >= 0 ? -1.0f : 1.0f;
        if (speed_ > 0.05f) {
            throttle_ = 0;
            brake_ = 1;
        } else {
            throttle_ = speed_ > -3 ? 0.6f : 0.0f;
            brake_ = 0;
        }
        return;
    }
    // Speed that still lets the bus stop within the remaining distance.
    float stopSpeed = std::sqrt(std::max(0.0f, 2 * brakeDeceleration * 0.5f * (dist - radius_ * 0.5f)));
    float want = std::min({maxSpeed * 0.6f, stopSpeed, 1.0f + dist});
    if (std::fabs(angle) > 60) want = std::min(want, 3.0f);
    if (speed_ < -0.05f) {  // still rolling back: stop first
        reverse_ = true;
        throttle_ = 0;
        brake_ = 1;
        return;
    }
    reverse_ = false;
    if (speed_ < want - 0.1f) {
        throttle_ = 1;
        brake_ = 0;
    } else if (speed_ > want + 0.3f) {
        throttle_ = 0;
        brake_ = 1;
    } else {
        throttle_ = 0.3f;
        brake_ = 0;
    }
    (void)dt;
}

void VehicleController::onPhysicsStep() {
    RigidBody* body = node().get<RigidBody>();
    if (!body) return;
    if (body->isKinematic()) {
        speed_ = 0;
        return;
    }
    float dt = engine().time().deltaTime;
    Node& n = node();
    if (autopilot_) runAutopilot(n.position(), n.forward(), dt);
    float thr = engineRunning_ ? throttle_ : 0.0f;
    float brk = brake();
    if (thr > 0) {
        if (reverse_) {
            speed_ -= acceleration * thr * dt;
            if (speed_ < -maxReverseSpeed) speed_ = -maxReverseSpeed;
        } else {
            speed_ += acceleration * thr * dt;
            if (speed_ > maxSpeed) speed_ = maxSpeed;
        }
    }
    float decel = brk * brakeDeceleration + (thr > 0 ? 0 : rollingDeceleration);
    if (speed_ > 0)
        speed_ = std::max(0.0f, speed_ - decel * dt);
    else if (speed_ < 0)
        speed_ = std::min(0.0f, speed_ + decel * dt);
    float steerAngle = steer_ * maxSteerAngle * kDeg2Rad;
    float yawRate = wheelBase > 0 ? speed_ / wheelBase * std::tan(steerAngle) / kDeg2Rad : 0;
    Vec3 f = n.forward();
    f.y = 0;
    body->velocity = f.normalized() * speed_;
    body->yawRate = yawRate;
}

VehicleController* BrakeButton::target() {
    if (auto* v = vehicle.get()) return v;
    return engine().findComponent<VehicleController>();
}

void BrakeButton::HoldPressed() {
    held_ = true;
    locked_ = true;
    if (auto* v = target()) v->setBrakeHeld(true);
}

void BrakeButton::onPointerDown() {
    held_ = true;
    if (auto* v = target()) v->setBrakeHeld(true);
}

void BrakeButton::onPointerUp() {
    if (locked_) return;
    held_ = false;
    if (auto* v = target()) v->setBrakeHeld(false);
}

VehicleController* PedalButton::target() {
    if (auto* v = vehicle.get()) return v;
    return engine().findComponent<VehicleController>();
}

void PedalButton::onPointerDown() {
    VehicleController* v = target();
    if (!v) return;
    switch (kind) {
        case Throttle: v->setReverse(false), v->setThrottle(1); break;
        case Reverse: v->setReverse(true), v->setThrottle(1); break;
        case SteerLeft: v->setSteer(-1); break;
        case SteerRight: v->setSteer(1); break;
        default: break;
    }
}

void PedalButton::onPointerUp() {
    VehicleController* v = target();
    if (!v) return;
    if (kind == Throttle || kind == Reverse)
        v->setThrottle(0);
    else
        v->setSteer(0);
}

void FollowCamera::onLateFrame() {
    Node* t = target.get();
    if (!t) {
        // Without a set target, follow the scene's vehicle; searching the
        // scene every frame would cost more than the rest of the frame.
        Node* cached = found_.get();
        if (!cached || !cached->activeInTree()) {
            auto* v = engine().findComponent<VehicleController>();
            found_ = v ? &v->node() : nullptr;
        }
        t = found_.get();
    }
    if (engine().input().keyWentDown(Key::C)) view = (view + 1) % 3;
    if (!t) return;
    Vec3 back = t->forward();
    back.y = 0;
    back = back.normalized();
    Node& n = node();
    if (view == DriverSeat) {
        // Over the dashboard, looking down the road; a seat does not lag.
        n.setPosition(t->position() + back * 4.6f + Vec3{0, 2.6f, 0});
        n.lookAt(t->position() + back * 30.0f + Vec3{0, 1.2f, 0});
        return;
    }
    Vec3 want = view == Above ? t->position() - back * 3.0f + Vec3{0, 32, 0}
                              : t->position() - back * distance + Vec3{0, height, 0};
    float dt = engine().time().realDeltaTime;
    float k = damping > 0 ? clamp01(damping * dt) : 1.0f;
    n.setPosition(Vec3::lerp(n.position(), want, k));
    n.lookAt(t->position() + Vec3{0, 1.5f, 0});
}

REGISTER_COMPONENT(VehicleSettings) { t.field("startEngineOnCreate", &VehicleSettings::startEngineOnCreate); }
REGISTER_COMPONENT(VehicleController) {
    t.field("maxSpeed", &VehicleController::maxSpeed);
    t.field("maxReverseSpeed", &VehicleController::maxReverseSpeed);
    t.field("acceleration", &VehicleController::acceleration);
    t.field("brakeDeceleration", &VehicleController::brakeDeceleration);
    t.field("maxSteerAngle", &VehicleController::maxSteerAngle);
    t.field("wheelBase", &VehicleController::wheelBase);
    t.field("keyboardControl", &VehicleController::keyboardControl);
    t.field("frontWheels", &VehicleController::frontWheels);
    t.field("rearWheels", &VehicleController::rearWheels);
    t.field("wheelRadius", &VehicleController::wheelRadius);
    t.op("StartEngine", &VehicleController::StartEngine);
    t.op("StopEngine", &VehicleController::StopEngine);
    t.op("SwitchOnAllIndicators", &VehicleController::SwitchOnAllIndicators);
}
REGISTER_COMPONENT(BrakeButton) {
    t.field("vehicle", &BrakeButton::vehicle);
    t.op("HoldPressed", &BrakeButton::HoldPressed);
}
REGISTER_COMPONENT(PedalButton) {
    t.field("kind", &PedalButton::kind);
    t.field("vehicle", &PedalButton::vehicle);
}
REGISTER_COMPONENT(FollowCamera) {
    t.field("target", &FollowCamera::target);
    t.field("height", &FollowCamera::height);
    t.field("distance", &FollowCamera::distance);
    t.field("damping", &FollowCamera::damping);
    t.field("view", &FollowCamera::view);
    t.op("SetHeight", &FollowCamera::SetHeight);
}

}  // namespace eng
