#pragma once
// The vehicle package: the controller that drives the player's bus, its
// shared settings, the on-screen pedal and brake buttons and the follow
// camera. The controller turns throttle, brake, steering and reverse into
// the velocity and turning rate of the bus's rigid body; physics moves it.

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

class VehicleController : public Component {
public:
    float maxSpeed = 14;         // units per second, forward
    float maxReverseSpeed = 5;   // units per second, backward
    float acceleration = 5;      // units per second squared at full throttle
    float brakeDeceleration = 14;
    float rollingDeceleration = 1.5f;
    float maxSteerAngle = 35;    // degrees at full lock
    float wheelBase = 6;
    bool keyboardControl = true;  // W/S/A/D or arrows, space brakes
    // Wheel models (child objects): all spin with the speed, the front ones
    // also turn with the steering. `wheelRadius` sets how fast they spin.
    std::vector<Ref<Node>> frontWheels;
    std::vector<Ref<Node>> rearWheels;
    float wheelRadius = 0.5f;

    // ---- engine ----
    void StartEngine();
    void StopEngine() { engineRunning_ = false; }
    bool engineRunning() const { return engineRunning_; }

    // ---- driver input (0..1, steering -1..1) ----
    void setThrottle(float t) { throttle_ = clamp01(t); }
    void setBrake(float b) { brake_ = clamp01(b); }
    void setSteer(float s) { steer_ = std::clamp(s, -1.0f, 1.0f); }
    void setReverse(bool r) { reverse_ = r; }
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

    // Signed speed along the bus's forward axis.
    float speed() const { return speed_; }
    // The wheels' roll (degrees, growing while driving forward) and the front
    // wheels' steering angle (degrees, positive to the right), for models.
    float wheelSpin() const { return wheelSpin_; }
    float steerAngle() const { return steer_ * maxSteerAngle; }

    void onFirstFrame() override;
    void onFrame() override;
    void onPhysicsStep() override;

private:
    void runAutopilot(Vec3 pos, Vec3 fwd, float dt);
    void poseWheels();
    float wheelSpin_ = 0;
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
    Vec3 target_{};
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
    Ref<Node> target;        // empty: the scene's vehicle
    float height = 10;       // above the target
    float distance = 16;     // behind the target
    float damping = 6;       // per second; 0 snaps
    // The player's view while this camera drives: behind and above, the
    // driver's seat, or from above; C cycles them.
    enum View { Behind = 0, DriverSeat = 1, Above = 2 };
    int view = Behind;
    void SetHeight(float h) { height = h; }
    void onLateFrame() override;

private:
    Ref<Node> found_;  // the scene's vehicle, while `target` is unset
};

}  // namespace eng
