#pragma once
// The solid world on Bullet, installed as the engine's SolidWorld backend at
// start-up. Solid colliders without a rigid body are static bodies; each
// rigid body with solid colliders is one body of their compound shape,
// dynamic or kinematic after its flag. The vehicle hangs its raycast rig on
// a body here; the world owns the rig and drops it with the body.

#include <cstdint>
#include <memory>

#include "engine/physics.h"

class btActionInterface;
class btDiscreteDynamicsWorld;
class btRigidBody;

namespace eng {

class BulletWorld : public SolidWorld {
public:
    BulletWorld();
    ~BulletWorld() override;
    void step(Engine& e, float dt) override;
    void clear() override;

    // The backend of `e`'s physics, or nullptr when another one is installed.
    static BulletWorld* of(Engine& e);
    btDiscreteDynamicsWorld& world();

    // The Bullet body that stands for `rb`, or nullptr before the first step
    // that saw it (or when it has no solid collider). `generation` changes
    // whenever the body was made anew; anything kept that points into it is
    // valid only while the generation stays the same.
    btRigidBody* bodyOf(const RigidBody& rb, std::uint64_t* generation = nullptr) const;
    // Hangs `action` (a vehicle rig) on the body of `rb`: it steps with the
    // world and goes with the body. Returns false when there is no body yet.
    bool attach(const RigidBody& rb, std::unique_ptr<btActionInterface> action);
    // Solid parts of `rb` below this height (its object's up) are left out
    // of its shape: the chassis of a vehicle rides above its wheels.
    void setClearance(const RigidBody& rb, float height);

    // Where the body of `rb` has its centre of mass, in its object's frame
    // (the middle of its solid parts); the Bullet body's frame sits there.
    Vec3 centreOfMass(const RigidBody& rb) const;

    std::size_t staticCount() const;
    std::size_t bodyCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Installs BulletWorld as the backend of every later engine. Done at
// start-up already; calling it again is harmless.
void registerBulletWorld();

}  // namespace eng
