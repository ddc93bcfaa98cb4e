// The bus on a Bullet raycast vehicle. The chassis is the bus's rigid body
// in the solid world; each wheel is a ray down from the chassis with a
// spring, a damper and tyre friction. The controller turns the driver's
// input into engine force (a three-speed gearbox curve: strong in first,
// nothing beyond the top speed), brake impulses and a steering angle that
// follows the wheel at a limited rate and locks less at speed. Asking for
// the other direction while rolling brakes first, as an automatic does.
// A kinematic chassis (a frozen bus) is left alone: it does not move and
// the rig does nothing.
//
// Autopilot: steers towards the target with a proportional controller and
// slows down in the last stretch so that it can stop within its radius; a
// target inside the tightest turning circle is reached by backing up first.

#include "packages/vehicle.h"

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>

#include "engine/engine.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/registry.h"
#include "packages/bulletworld.h"

namespace eng {

namespace {
constexpr float kDeg2Rad = 3.14159265f / 180.0f;
constexpr float kGravity = 9.81f;

// Wheel rays see what does not move by itself (the ground, kerbs, other
// static and kinematic bodies), never the chassis: a wheel rolls over a
// cone rather than climbing it, and the chassis knocks it away.
struct WheelRays : btVehicleRaycaster {
    btCollisionWorld& world;
    const btCollisionObject* self;
    WheelRays(btCollisionWorld& w, const btCollisionObject* me) : world(w), self(me) {}
    void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override {
        struct Hit : btCollisionWorld::ClosestRayResultCallback {
            const btCollisionObject* self;
            Hit(const btVector3& a, const btVector3& b, const btCollisionObject* me)
                : ClosestRayResultCallback(a, b), self(me) {}
            bool needsCollision(btBroadphaseProxy* proxy) const override {
                auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
                if (o == self || !o->isStaticOrKinematicObject()) return false;
                return ClosestRayResultCallback::needsCollision(proxy);
            }
        } hit(from, to, self);
        world.rayTest(from, to, hit);
        if (!hit.hasHit()) return nullptr;
        result.m_hitPointInWorld = hit.m_hitPointWorld;
        result.m_hitNormalInWorld = hit.m_hitNormalWorld.normalized();
        result.m_distFraction = hit.m_closestHitFraction;
        return const_cast<btCollisionObject*>(hit.m_collisionObject);
    }
};
}  // namespace

struct VehicleRig : btActionInterface {
    WheelRays rays;
    btRaycastVehicle vehicle;
    btRigidBody* chassis;
    int frontCount = 0;
    VehicleRig(btDiscreteDynamicsWorld& w, btRigidBody* body, const btRaycastVehicle::btVehicleTuning& t)
        : rays(w, body), vehicle(t, body, &rays), chassis(body) {}
    void updateAction(btCollisionWorld* w, btScalar dt) override {
        if (chassis->isStaticOrKinematicObject()) return;  // frozen: nothing pushes it
        vehicle.updateAction(w, dt);
    }
    void debugDraw(btIDebugDraw*) override {}
};

void VehicleController::StartEngine() { engineRunning_ = true; }

float VehicleController::brake() const { return brakeHeld_ ? 1.0f : brake_; }

void VehicleController::onFirstFrame() {
    auto* settings = engine().findComponent<VehicleSettings>();
    if (!settings || settings->startEngineOnCreate) StartEngine();
}

void VehicleController::poseWheels() {
    for (auto& w : frontWheels)
        if (Node* n = w.get()) n->setLocalRotation(Quat::euler({wheelSpin_, steerAngle_, 0}));
    for (auto& w : rearWheels)
        if (Node* n = w.get()) n->setLocalRotation(Quat::euler({wheelSpin_, 0, 0}));
}

void VehicleController::updateLamps() {
    // Asking for the other direction while rolling brakes first: the lamps say so.
    const bool against = throttle_ > 0 && ((reverse_ && speed_ > 0.3f) || (!reverse_ && speed_ < -0.3f));
    const bool braking = brake() > 0.05f || handbrake_ || against;
    const bool reversing = reverse_ && engineRunning_;
    auto apply = [](std::vector<Ref<Node>>& lamps, bool& was, bool now) {
        if (was == now) return;
        was = now;
        for (auto& l : lamps)
            if (Node* n = l.get()) n->setShown(now);
    };
    apply(brakeLamps, braking_, braking);
    apply(reverseLamps, reversing_, reversing);
    apply(indicatorLamps, hazards_, indicators_);
}

void VehicleController::onFrame() {
    readWheels();
    poseWheels();
    updateLamps();
    if (!keyboardControl) return;
    Input& in = engine().input();
    bool fwd = in.keyHeld(Key::W) || in.keyHeld(Key::Up);
    bool back = in.keyHeld(Key::S) || in.keyHeld(Key::Down);
    bool left = in.keyHeld(Key::A) || in.keyHeld(Key::Left);
    bool right = in.keyHeld(Key::D) || in.keyHeld(Key::Right);
    bool hand = in.keyHeld(Key::Space);
    bool any = fwd || back || left || right || hand;
    if (any) {
        autopilot_ = false;
        keyDriving_ = true;
        reverse_ = back && !fwd;
        throttle_ = (fwd || back) ? 1.0f : 0.0f;
        steer_ = (right ? 1.0f : 0.0f) - (left ? 1.0f : 0.0f);
        brake_ = 0;
        handbrake_ = hand;
    } else if (keyDriving_) {
        keyDriving_ = false;
        throttle_ = 0;
        steer_ = 0;
        brake_ = 0;
        handbrake_ = false;
    }
}

void VehicleController::DriveTo(Vec3 target, float radius) {
    target_ = target;
    from_ = node().position();
    radius_ = radius > 0.05f ? radius : 0.05f;
    autopilot_ = true;
    arrived_ = false;
    backing_ = false;
    if (!engineRunning_) StartEngine();
}

void VehicleController::runAutopilot(Vec3 pos, Vec3 fwd) {
    Vec3 to = target_ - pos;
    to.y = 0;
    float dist = to.length();
    if (dist <= radius_) {
        // Arrived: stop on the spot.
        throttle_ = 0;
        steer_ = 0;
        brake_ = 1;
        if (std::fabs(speed_) < 0.05f) {
            autopilot_ = false;
            arrived_ = true;
        }
        return;
    }
    Vec3 f{fwd.x, 0, fwd.z};
    f = f.normalized();
    // Aim a little ahead on the line from where the drive began, so the bus
    // comes onto that line and arrives along it.
    Vec3 line = target_ - from_;
    line.y = 0;
    float len = line.length();
    Vec3 aim = target_;
    if (len > 1e-3f) {
        Vec3 u = line / len;
        float along = Vec3::dot(pos - from_, u);
        float ahead = std::max(6.0f, std::fabs(speed_) * 1.2f);
        if (len - along > ahead) aim = from_ + u * std::max(0.0f, along + ahead);
    }
    Vec3 toAim = aim - pos;
    toAim.y = 0;
    Vec3 d = toAim.length() > 1e-3f ? toAim.normalized() : to / dist;
    float cross = f.z * d.x - f.x * d.z;  // > 0: target to the right
    float dot = Vec3::dot(f, d);
    float angle = std::atan2(cross, dot) / kDeg2Rad;
    steer_ = std::clamp(angle / maxSteerAngle * 1.5f, -1.0f, 1.0f);
    // A target inside the tightest turning circle cannot be reached by
    // turning towards it: back up, turning the other way, until it can.
    float turnRadius = wheelBase / std::tan(std::max(maxSteerAngle, 5.0f) * kDeg2Rad) * 1.05f;
    Vec3 dt = to / dist;  // the target itself, for the turning-circle test
    cross = f.z * dt.x - f.x * dt.z;
    float targetAngle = std::atan2(cross, Vec3::dot(f, dt)) / kDeg2Rad;
    Vec3 side{f.z, 0, -f.x};  // the bus's right
    Vec3 centre = pos + side * (cross >= 0 ? turnRadius : -turnRadius);
    Vec3 toCentre = target_ - centre;
    toCentre.y = 0;
    float reach = toCentre.length();
    if (!backing_ && std::fabs(targetAngle) > 5 && reach < turnRadius * 0.97f) backing_ = true;
    if (backing_ && (reach > turnRadius * 1.15f || std::fabs(targetAngle) < 3)) backing_ = false;
    if (backing_) {
        reverse_ = true;
        steer_ = cross >= 0 ? -1.0f : 1.0f;
        if (speed_ > 0.05f) {
            throttle_ = 0;
            brake_ = 1;
        } else {
            throttle_ = speed_ > -3 ? 0.8f : 0.0f;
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
        brake_ = std::clamp((speed_ - want) * 0.5f, 0.2f, 1.0f);
    } else {
        throttle_ = 0.2f;
        brake_ = 0;
    }
}

VehicleRig* VehicleController::rig() {
    RigidBody* body = node().get<RigidBody>();
    BulletWorld* world = BulletWorld::of(engine());
    if (!body || !world) return nullptr;
    body->mass = mass;
    world->setClearance(*body, clearance);
    std::uint64_t gen = 0;
    btRigidBody* chassis = world->bodyOf(*body, &gen);
    if (!chassis) {
        rig_ = RigHandle();
        return nullptr;
    }
    if (rig_.rig && rig_.generation == gen) return rig_.rig;
    btRaycastVehicle::btVehicleTuning t;
    t.m_suspensionStiffness = suspensionStiffness;
    // A share of critical damping: firm on the way up, softer on bumps.
    float critical = 2 * std::sqrt(std::max(suspensionStiffness, 1.0f));
    t.m_suspensionCompression = 0.3f * critical;
    t.m_suspensionDamping = 0.5f * critical;
    t.m_maxSuspensionTravelCm = suspensionRest * 100;
    t.m_frictionSlip = tyreGrip;
    t.m_maxSuspensionForce = mass * kGravity * 2;
    auto made = std::make_unique<VehicleRig>(world->world(), chassis, t);
    VehicleRig& r = *made;
    r.vehicle.setCoordinateSystem(0, 1, 2);
    chassis->setActivationState(DISABLE_DEACTIVATION);
    int wheels = 2 + 2 * std::clamp(rearAxles, 1, 2);
    // The ground meets the wheels where the object's origin is, once the springs have settled.
    float settle = kGravity / (wheels * std::max(suspensionStiffness, 1.0f));
    float hang = wheelRadius + suspensionRest - settle;
    float half = trackWidth * 0.5f;
    std::vector<float> axles = {wheelBase * 0.5f};
    if (rearAxles >= 2) {
        axles.push_back(-wheelBase * 0.5f + 0.7f);
        axles.push_back(-wheelBase * 0.5f - 0.7f);
    } else {
        axles.push_back(-wheelBase * 0.5f);
    }
    Vec3 com = world->centreOfMass(*body);  // the chassis's frame
    for (std::size_t a = 0; a < axles.size(); ++a)
        for (float x : {-half, half}) {
            btVector3 at(x - com.x, hang - com.y, axles[a] - com.z);
            btWheelInfo& w = r.vehicle.addWheel(at, btVector3(0, -1, 0), btVector3(-1, 0, 0), suspensionRest,
                                                wheelRadius, t, a == 0);
            w.m_rollInfluence = 0.3f;  // keeps a bus on its wheels in tight turns
        }
    r.frontCount = 2;
    rig_.rig = &r;
    rig_.generation = gen;
    if (!world->attach(*body, std::move(made))) {
        rig_ = RigHandle();
        return nullptr;
    }
    return rig_.rig;
}

void VehicleController::onShow() {
    // Before the first physics step, so the chassis never starts on the ground.
    RigidBody* body = node().get<RigidBody>();
    if (BulletWorld* world = BulletWorld::of(engine()); body && world) world->setClearance(*body, clearance);
}

void VehicleController::onHide() {
    // A rig left behind would go on pulling with the last input.
    if (!rig_.rig) return;
    if (VehicleRig* r = rig()) {
        for (int i = 0; i < r->vehicle.getNumWheels(); ++i) {
            r->vehicle.applyEngineForce(0, i);
            r->vehicle.setBrake(mass * brakeDeceleration * engine().time().fixedDeltaTime, i);
        }
    }
}

void VehicleController::drive(float dt) {
    VehicleRig* r = rig();
    RigidBody* body = node().get<RigidBody>();
    if (!r || !body) {
        speed_ = 0;
        return;
    }
    Node& n = node();
    btVector3 v = r->chassis->getLinearVelocity();
    Vec3 f = n.forward();
    speed_ = v.x() * f.x + v.y() * f.y + v.z() * f.z;
    btRaycastVehicle& rv = r->vehicle;
    const int count = rv.getNumWheels();
    // A resting body falls asleep, and a sleeping one ignores the engine.
    if (r->chassis->getActivationState() != DISABLE_DEACTIVATION)
        r->chassis->forceActivationState(DISABLE_DEACTIVATION);
    if (body->isKinematic()) {
        speed_ = 0;
        gear_ = 0;
        return;
    }
    if (autopilot_) runAutopilot(n.position(), f);

    // Steering: less lock at speed, and the wheel turns at a limited rate.
    float fast = clamp01(std::fabs(speed_) / std::max(maxSpeed, 0.1f));
    float lock = maxSteerAngle * (1 - (1 - steerAtSpeed) * fast);
    float want = steer_ * lock;
    float stepDeg = steerSpeed * dt;
    steering_ += std::clamp(want - steering_, -stepDeg, stepDeg);

    // Drive and brakes, as forces in newtons.
    float thr = engineRunning_ ? throttle_ : 0.0f;
    float brk = brake();
    float dir = reverse_ ? -1.0f : 1.0f;
    float engineForce = 0, brakeForce = brk * mass * brakeDeceleration;
    gear_ = 0;
    if (thr > 0 && brk <= 0 && !handbrake_) {
        if (speed_ * dir < -0.3f) {
            brakeForce = thr * mass * brakeDeceleration;  // rolling the other way: brake first
        } else {
            float top = reverse_ ? maxReverseSpeed : maxSpeed;
            float u = std::fabs(speed_) / std::max(top, 0.1f);
            // Three gears: each pulls less than the one below, and nothing at the top.
            float pull = u < 0.25f ? 1.0f : u < 0.55f ? 0.8f : 0.6f;
            gear_ = reverse_ ? -1 : (u < 0.25f ? 1 : u < 0.55f ? 2 : 3);
            float taper = std::max(0.0f, 1 - u * u * u);
            float rolling = mass * rollingDeceleration;
            engineForce = dir * std::max(0.0f, thr * mass * acceleration * pull * taper + rolling * taper);
        }
    }
    if (engineForce == 0) brakeForce = std::max(brakeForce, mass * rollingDeceleration);
    // Bullet takes a wheel's brake as the most impulse it may use in a step.
    float brakeImpulse = brakeForce * dt / count;
    const int rearCount = count - r->frontCount;
    for (int i = 0; i < count; ++i) {
        bool rear = i >= r->frontCount;
        rv.setSteeringValue(rear ? 0 : steering_ * kDeg2Rad, i);
        rv.applyEngineForce(rear ? engineForce / rearCount : 0, i);
        float b = brakeImpulse;
        if (handbrake_ && rear) b = std::max(b, mass * brakeDeceleration * 1.5f * dt / rearCount);
        // The driven wheels ignore their brake while they pull.
        rv.setBrake(rear && engineForce != 0 ? 0 : b, i);
    }
}

void VehicleController::onPhysicsStep() { drive(engine().time().deltaTime); }

void VehicleController::readWheels() {
    // The rig is only looked at while its chassis is the one it was made for.
    RigidBody* body = node().get<RigidBody>();
    BulletWorld* world = BulletWorld::of(engine());
    std::uint64_t gen = 0;
    if (!rig_.rig || !body || !world || !world->bodyOf(*body, &gen) || gen != rig_.generation) return;
    const btRaycastVehicle& rv = rig_.rig->vehicle;
    int ground = 0;
    for (int i = 0; i < rv.getNumWheels(); ++i)
        if (rv.getWheelInfo(i).m_raycastInfo.m_isInContact) ++ground;
    onGround_ = ground;
    constexpr float kDegPerRad = 57.2957795f;
    float roll = std::fmod(rv.getWheelInfo(rv.getNumWheels() - 1).m_rotation * kDegPerRad, 360.0f);
    wheelSpin_ = roll < 0 ? roll + 360.0f : roll;
    steerAngle_ = rv.getSteeringValue(0) * kDegPerRad;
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
        case Throttle:
            v->setReverse(false), v->setThrottle(1);
            break;
        case Reverse:
            v->setReverse(true), v->setThrottle(1);
            break;
        case SteerLeft:
            v->setSteer(-1);
            break;
        case SteerRight:
            v->setSteer(1);
            break;
        default:
            break;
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
    if (!t) return;
    Vec3 back = t->forward();
    back.y = 0;
    back = back.normalized();
    Vec3 want = t->position() - back * distance + Vec3{0, height, 0};
    Node& n = node();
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
    t.field("rollingDeceleration", &VehicleController::rollingDeceleration);
    t.field("steerAtSpeed", &VehicleController::steerAtSpeed);
    t.field("steerSpeed", &VehicleController::steerSpeed);
    t.field("wheelBase", &VehicleController::wheelBase);
    t.field("trackWidth", &VehicleController::trackWidth);
    t.field("rearAxles", &VehicleController::rearAxles);
    t.field("mass", &VehicleController::mass);
    t.field("clearance", &VehicleController::clearance);
    t.field("suspensionRest", &VehicleController::suspensionRest);
    t.field("suspensionStiffness", &VehicleController::suspensionStiffness);
    t.field("tyreGrip", &VehicleController::tyreGrip);
    t.field("keyboardControl", &VehicleController::keyboardControl);
    t.field("frontWheels", &VehicleController::frontWheels);
    t.field("rearWheels", &VehicleController::rearWheels);
    t.field("wheelRadius", &VehicleController::wheelRadius);
    t.field("brakeLamps", &VehicleController::brakeLamps);
    t.field("reverseLamps", &VehicleController::reverseLamps);
    t.field("indicatorLamps", &VehicleController::indicatorLamps);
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
    t.op("SetHeight", &FollowCamera::SetHeight);
}

}  // namespace eng
