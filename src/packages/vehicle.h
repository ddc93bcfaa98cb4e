#pragma once
// The vehicle package: the controller that drives the player's bus, its
// shared settings, the on-screen pedal and brake buttons and the follow
// camera. The controller drives a raycast vehicle on the bus's rigid body in
// the solid world: engine force through a small gearbox, brakes, a
// handbrake and steering on the front wheels; the world moves the bus.

#include <cstdint>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/ref.h"
#include "engine/ui.h"

namespace eng {

class RigidBody;

// Settings shared by every vehicle of the scene.
class VehicleSettings : public Component {
public:
    // Start a vehicle's engine as soon as it is created.
    bool startEngineOnCreate = true;
};

struct VehicleRig;

// The player's bus. Its object's origin sits on the ground between the
// axles; the solid colliders of its rigid body are the chassis, trimmed to
// ride `clearance` above the ground, and the wheels hang below on springs.
class VehicleController : public Component {
public:
    float maxSpeed = 17;             // metres per second forward: the engine gives nothing beyond
    float maxReverseSpeed = 5;       // metres per second backward
    float acceleration = 1.35f;      // m/s^2 in first gear on flat ground
    float brakeDeceleration = 6.5f;  // m/s^2 at full brake
    float rollingDeceleration = 0.3f;
    float maxSteerAngle = 35;   // degrees at full lock, standing
    float steerAtSpeed = 0.4f;  // share of full lock left at top speed
    float steerSpeed = 70;      // degrees per second the front wheels turn
    float wheelBase = 6;        // metres between the front and rear axle
    float trackWidth = 2.1f;    // metres between left and right wheels
    int rearAxles = 1;          // 2: six wheels, a tandem rear axle
    float mass = 8000;          // kilograms; set on the rigid body
    float clearance = 0.45f;    // chassis height above the ground
    float suspensionRest = 0.35f;
    float suspensionStiffness = 25;  // per kilogram of the bus
    float tyreGrip = 1.0f;           // friction of the tyres
    bool keyboardControl = true;     // W/S/A/D or arrows, space is the handbrake
    // Wheel models (child objects): all spin with the raycast wheels, the
    // front ones also turn with the steering.
    std::vector<Ref<Node>> frontWheels;
    std::vector<Ref<Node>> rearWheels;
    float wheelRadius = 0.5f;
    // Lamp objects shown when the state they stand for begins and hidden when
    // it ends (braking by any means, reverse gear, all indicators on). Only the
    // changes are applied, so a game that shows or hides the same lamps itself
    // keeps the last word until the state changes again.
    std::vector<Ref<Node>> brakeLamps;
    std::vector<Ref<Node>> reverseLamps;
    std::vector<Ref<Node>> indicatorLamps;

    // ---- engine ----
    void StartEngine();
    void StopEngine() { engineRunning_ = false; }
    bool engineRunning() const { return engineRunning_; }

    // ---- driver input (0..1, steering -1..1) ----
    void setThrottle(float t) { throttle_ = clamp01(t); }
    void setBrake(float b) { brake_ = clamp01(b); }
    void setSteer(float s) { steer_ = std::clamp(s, -1.0f, 1.0f); }
    void setReverse(bool r) { reverse_ = r; }
    void setHandbrake(bool on) { handbrake_ = on; }
    bool handbrake() const { return handbrake_; }
    float throttle() const { return throttle_; }
    float brake() const;
    float steer() const { return steer_; }
    bool reverse() const { return reverse_; }
    // Held by a brake button (see BrakeButton).
    void setBrakeHeld(bool held) { brakeHeld_ = held; }
    bool brakeHeld() const { return brakeHeld_; }

    // ---- lamps ----
    void SwitchOnAllIndicators() { indicators_ = true; }
    void SwitchOffIndicators() { indicators_ = false; }
    bool allIndicatorsOn() const { return indicators_; }

    // ---- autopilot ----
    // Drives to `target` by itself and stops within `radius` of it, arriving
    // along the line from where it started (playtests and the demo use it).
    void DriveTo(Vec3 target, float radius = 0.3f);
    void CancelAutopilot() { autopilot_ = false; }
    bool autopilotActive() const { return autopilot_; }
    bool autopilotArrived() const { return arrived_; }

    // Signed speed along the bus's forward axis (metres per second).
    float speed() const { return speed_; }
    // The wheels' roll (degrees, growing while driving forward) and the front
    // wheels' steering angle (degrees, positive to the right), as the raycast
    // wheels have them after the last physics step, for models.
    float wheelSpin() const { return wheelSpin_; }
    float steerAngle() const { return steerAngle_; }
    // The gear the gearbox is in (1..3; -1 reversing; 0 no drive).
    int gear() const { return gear_; }
    // Wheels touching the ground after the last physics step.
    int wheelsOnGround() const { return onGround_; }

    void onFirstFrame() override;
    void onFrame() override;
    void onPhysicsStep() override;
    void onShow() override;
    void onHide() override;

private:
    void runAutopilot(Vec3 pos, Vec3 fwd);
    void poseWheels();
    void updateLamps();
    bool braking_ = false, reversing_ = false, hazards_ = false;
    VehicleRig* rig();
    void drive(float dt);
    void readWheels();
    float steering_ = 0;  // the wheels' angle being steered to, degrees
    // The rig is owned by the solid world and valid while the chassis body's
    // generation matches; a copied controller starts without one.
    struct RigHandle {
        VehicleRig* rig = nullptr;
        std::uint64_t generation = 0;
        RigHandle() = default;
        RigHandle(const RigHandle&) {}
        RigHandle& operator=(const RigHandle&) { return *this = RigHandle(); }
        RigHandle& operator=(RigHandle&&) = default;
    } rig_;
    float wheelSpin_ = 0;
    float steerAngle_ = 0;
    int gear_ = 0;
    int onGround_ = 0;
    bool handbrake_ = false;
    bool engineRunning_ = false;
    float throttle_ = 0, brake_ = 0, steer_ = 0;
    bool reverse_ = false;
    bool brakeHeld_ = false;
    bool indicators_ = false;
    float speed_ = 0;
    bool keyDriving_ = false;
    bool autopilot_ = false;
    bool arrived_ = false;
    bool backing_ = false;
    Vec3 target_{}, from_{};
    float radius_ = 0.3f;
};

// The on-screen brake button. Pressing holds the brake; HoldPressed keeps it
// held whatever the pointer does (the parking completion uses it).
class BrakeButton : public Component, public PointerHandler {
public:
    Ref<VehicleController> vehicle;  // empty: the scene's vehicle
    void HoldPressed();
    bool held() const { return held_; }
    void onPointerDown() override;
    void onPointerUp() override;

private:
    VehicleController* target();
    bool held_ = false;
    bool locked_ = false;
};

// An on-screen pedal or steering button: held while the pointer is down.
class PedalButton : public Component, public PointerHandler {
public:
    enum Kind { Throttle = 0, Reverse = 1, SteerLeft = 2, SteerRight = 3 };
    int kind = Throttle;
    Ref<VehicleController> vehicle;
    void onPointerDown() override;
    void onPointerUp() override;

private:
    VehicleController* target();
};

// Follows a target from behind and above, looking at it.
class FollowCamera : public Component {
public:
    Ref<Node> target;     // empty: the scene's vehicle
    float height = 10;    // above the target
    float distance = 16;  // behind the target
    float damping = 6;    // per second; 0 snaps
    void SetHeight(float h) { height = h; }
    void onLateFrame() override;

private:
    Ref<Node> found_;  // the scene's vehicle, while `target` is unset
};

}  // namespace eng
