#pragma once
// Colliders, rigid bodies and the trigger pass. Colliders report world-space
// axis-aligned bounds (a turned box reports the larger box that holds it); a
// collider's on/off switch is its enabled flag. Trigger enters and leaves are
// reported for pairs of which at least one is a trigger and at least one
// belongs to an object with a rigid body.

#include <cstdint>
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
};

class CapsuleCollider : public Collider {
public:
    float radius = 0.5f;
    float height = 2.0f;
    int direction = 1;  // 0 x, 1 y, 2 z
    Bounds bounds() const override;
};

// A mesh's collider; the mesh is represented by its local box.
class MeshCollider : public Collider {
public:
    Vec3 size{1, 1, 1};
    Bounds bounds() const override { return boxBounds(size * 0.5f); }
};

class RigidBody : public Component {
public:
    static constexpr std::uint32_t kEngineRole = Component::kBody;
    Vec3 velocity{};
    float yawRate = 0;  // degrees per second about the world's vertical axis
    bool isKinematic() const { return kinematic_; }
    // Setting it stops the body dead; physics then no longer moves it.
    void setKinematic(bool k);

private:
    bool kinematic_ = false;
};

// The trigger pass, run by the engine after each fixed step's motion.
class Physics {
public:
    void step(Engine& e, float dt);
    void clear() { overlaps_.clear(); }
    std::size_t overlapCount() const { return overlaps_.size(); }

private:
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
