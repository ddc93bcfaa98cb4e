#pragma once
// Colliders, rigid bodies, the solid world and the trigger pass. Colliders
// report world-space axis-aligned bounds (a turned box reports the larger box
// that holds it); a collider's on/off switch is its enabled flag. Trigger
// enters and leaves are reported for pairs of which at least one is a trigger
// and at least one belongs to an object with a rigid body.
//
// Non-trigger colliders are solid: a backend (SolidWorld, installed at
// start-up by the packages layer) makes them static bodies, or one dynamic
// body per non-kinematic rigid body, and moves the dynamic ones. Without a
// backend, bodies move by their velocity and nothing is solid.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"

namespace eng {

class RigidBody;

class Collider : public Component {
public:
    static constexpr std::uint32_t kEngineRole = Component::kCollider;
    bool isTrigger = false;
    Vec3 center{};
    // World-space bounds.
    virtual Bounds bounds() const = 0;
    // What the solid world builds for it (a mesh stands in as its box).
    enum class Shape { Box, Capsule, Plane };
    virtual Shape shape() const { return Shape::Box; }
    bool isPlane() const { return shape() == Shape::Plane; }
    // Local size of a box shape (boxes and meshes).
    virtual Vec3 boxSize() const { return {}; }
    // The rigid body this collider belongs to (on its object or an ancestor).
    RigidBody* body() const;

protected:
    // Cached until the object's world pose or the shape changes: most
    // colliders never move, and every fixed step asks for every bounds.
    Bounds boxBounds(Vec3 halfExtents) const;

private:
    Bounds worldBox(const Node& n, Vec3 halfExtents) const;
    mutable Bounds cached_{};
    mutable std::uint64_t cachedAt_ = 0;
    mutable Vec3 cachedCenter_{}, cachedHalf_{};
    // Position in the current trigger pass (scene order), valid when
    // passStamp_ is that pass: orders events and tells who takes part.
    friend class Physics;
    std::uint64_t passStamp_ = 0;
    std::uint32_t passIndex_ = 0;
};

class BoxCollider : public Collider {
public:
    Vec3 size{1, 1, 1};
    Bounds bounds() const override { return boxBounds(size * 0.5f); }
    Vec3 boxSize() const override { return size; }
};

class CapsuleCollider : public Collider {
public:
    float radius = 0.5f;
    float height = 2.0f;
    int direction = 1;  // 0 x, 1 y, 2 z
    Bounds bounds() const override;
    Shape shape() const override { return Shape::Capsule; }
};

// A mesh's collider; the mesh is represented by its local box.
class MeshCollider : public Collider {
public:
    Vec3 size{1, 1, 1};
    Bounds bounds() const override { return boxBounds(size * 0.5f); }
    Vec3 boxSize() const override { return size; }
};

// The ground: an endless plane through its object, facing the object's up.
// It is solid only and takes no part in triggers.
class PlaneCollider : public Collider {
public:
    Bounds bounds() const override;
    Shape shape() const override { return Shape::Plane; }
};

class RigidBody : public Component {
public:
    static constexpr std::uint32_t kEngineRole = Component::kBody;
    // World velocity; a solid world writes it back after each step, and a
    // value set from outside is taken up in the next step.
    Vec3 velocity{};
    float yawRate = 0;  // degrees per second about the world's vertical axis
    float mass = 1;     // kilograms
    float drag = 0;     // share of linear speed lost per second (0..1)
    float angularDrag = 0.05f;
    bool isKinematic() const { return kinematic_; }
    // Setting it stops the body dead; physics then no longer moves it, its
    // owner does, and it pushes dynamic bodies without being pushed.
    void setKinematic(bool k);
    // Grows each time the body is stopped dead (a solid world reads it, so a
    // freeze and release within one step still stops it).
    std::uint32_t stops() const { return stops_; }
    // Moved by the solid world in this step (set by the backend each step).
    bool simulated() const { return simulated_; }
    void setSimulated(bool s) { simulated_ = s; }

private:
    bool kinematic_ = false;
    bool simulated_ = false;
    std::uint32_t stops_ = 0;
};

// The solid part of physics, implemented by a backend. Contract: step()
// runs once per fixed step, before the trigger pass; it takes up every
// change the game made to colliders, bodies and poses since the last step
// (kinematic and static ones follow their objects), simulates dt seconds and
// writes the dynamic bodies' poses and velocities back to their objects,
// marking them simulated. The same inputs give the same results. clear()
// forgets everything (a scene change); bodies are rebuilt on the next step.
class SolidWorld {
public:
    virtual ~SolidWorld() = default;
    virtual void step(Engine& e, float dt) = 0;
    virtual void clear() = 0;
};

// Colliders, bodies and the trigger pass; the engine runs step() in each fixed step.
class Physics {
public:
    Physics();
    ~Physics();
    Physics(const Physics&) = delete;
    Physics& operator=(const Physics&) = delete;

    // Moves the bodies (the solid world, then bodies it does not hold by
    // their velocity), then reports trigger enters and leaves.
    void step(Engine& e, float dt);
    void clear();
    std::size_t overlapCount() const { return overlaps_.size(); }
    // The trigger pass alone (benchmarks compare it with the solid step).
    void triggerPass(Engine& e);

    // The solid world of this engine, or nullptr without a backend.
    SolidWorld* solids() const { return solids_.get(); }
    // Switches the solid world of this engine off (bodies then move by
    // their velocity only and nothing collides; tests of trigger-driven
    // rules use it) or on again, empty, with the installed backend.
    void setSolidsEnabled(bool on);
    // Installs the backend that every later Physics creates (start-up).
    using SolidWorldFactory = std::unique_ptr<SolidWorld> (*)();
    static void setSolidWorldFactory(SolidWorldFactory f);
    static SolidWorldFactory solidWorldFactory();

private:
    std::unique_ptr<SolidWorld> solids_;
    struct PairKey {
        const Collider* a;
        const Collider* b;
        bool operator==(const PairKey& o) const { return a == o.a && b == o.b; }
    };
    struct PairHash {
        std::size_t operator()(const PairKey& k) const {
            return std::hash<const void*>()(k.a) * 31u ^ std::hash<const void*>()(k.b);
        }
    };
    struct Overlap {
        Ref<Collider> a, b;
        std::uint64_t seen;
    };
    std::unordered_map<PairKey, Overlap, PairHash> overlaps_;
    std::uint64_t pass_ = 0;
    std::vector<Collider*> colliders_;
    std::vector<Bounds> bounds_;
    std::vector<RigidBody*> owners_;  // body of each collider, or nullptr
    struct Event {
        Ref<Collider> a, b;
        bool enter;
    };
    std::vector<Event> events_;
    std::vector<Component*> tellScratch_;

    // Broadphase: a uniform grid over x and z, hashed, rebuilt every step.
    struct CellEntry {
        std::int32_t x, z;
        std::uint32_t index;
    };
    void findPairs();
    bool pairs(std::uint32_t i, std::uint32_t j) const;
    std::vector<float> extents_;
    std::vector<CellEntry> entries_, sorted_;
    std::vector<std::uint32_t> bucketStart_;
    std::vector<std::uint32_t> large_;  // too big (or not finite) for the grid
    std::vector<std::uint8_t> inGrid_;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> found_, leaves_;
};

}  // namespace eng
