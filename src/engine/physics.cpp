// Trigger pass. Each fixed step moves the non-kinematic bodies, then finds
// the overlapping pairs with a uniform grid over x and z (the levels are
// flat and wide): cells twice the median collider's size, hashed, so a step
// costs about O(colliders) however the level is laid out. Colliders too big
// for a few cells (terrain, level-wide zones) are tested against all others
// instead. A pair is taken only in the cell holding the corner where the two
// boxes start to overlap, so no pair is found twice. The collider and body
// lists come from the engine, cached until the scene's structure changes.
// Overlaps are kept by pair; a pair whose collider was switched off, whose
// object went inactive or is being destroyed is dropped silently, so it
// reports an enter again if it comes back. A pair entry whose collider has
// gone is stale even when a new collider now sits at the same address.
// Events go out in scene order of the colliders (enters, then leaves), so
// runs repeat exactly. The solid world (a backend) may move bodies before
// the pass; the rules of reporting are the same whoever moved them. Planes
// are the ground and are left out of the pass: every trigger would
// otherwise overlap them.

#include "engine/physics.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "engine/node.h"

namespace eng {

RigidBody* Collider::body() const {
    // Capability bits, not dynamic_cast: this runs for every collider every step.
    for (Node* n = &node(); n; n = n->parent())
        if (Component* c = n->firstWithCaps(Component::kBody)) return static_cast<RigidBody*>(c);
    return nullptr;
}

Bounds Collider::boxBounds(Vec3 h) const {
    const Node& n = node();
    if (cachedAt_ != 0 && n.worldPoseStamp() <= cachedAt_ && center == cachedCenter_ && h == cachedHalf_)
        return cached_;
    cachedAt_ = Node::poseClock();
    cachedCenter_ = center;
    cachedHalf_ = h;
    cached_ = worldBox(n, h);
    return cached_;
}

Bounds Collider::worldBox(const Node& n, Vec3 h) const {
    Vec3 s = n.lossyScale();
    Vec3 hs{std::abs(h.x * s.x), std::abs(h.y * s.y), std::abs(h.z * s.z)};
    Vec3 c = n.toWorld(center);
    Quat q = n.rotation();
    // Extent of a turned box: |R| * half size, R the rotation matrix of q.
    float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z, wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    float m00 = 1 - 2 * (yy + zz), m01 = 2 * (xy - wz), m02 = 2 * (xz + wy);
    float m10 = 2 * (xy + wz), m11 = 1 - 2 * (xx + zz), m12 = 2 * (yz - wx);
    float m20 = 2 * (xz - wy), m21 = 2 * (yz + wx), m22 = 1 - 2 * (xx + yy);
    Vec3 e{std::abs(m00) * hs.x + std::abs(m01) * hs.y + std::abs(m02) * hs.z,
           std::abs(m10) * hs.x + std::abs(m11) * hs.y + std::abs(m12) * hs.z,
           std::abs(m20) * hs.x + std::abs(m21) * hs.y + std::abs(m22) * hs.z};
    return {c - e, c + e};
}

Bounds CapsuleCollider::bounds() const {
    float half = std::max(height * 0.5f, radius);
    Vec3 h{radius, radius, radius};
    if (direction == 0) h.x = half;
    if (direction == 1) h.y = half;
    if (direction == 2) h.z = half;
    return boxBounds(h);
}

Bounds PlaneCollider::bounds() const {
    constexpr float kFar = 1e6f;
    Vec3 c = node().toWorld(center);
    return {{-kFar, c.y - kFar, -kFar}, {kFar, c.y, kFar}};
}

void RigidBody::setKinematic(bool k) {
    kinematic_ = k;
    if (k) {
        velocity = {};
        yawRate = 0;
        ++stops_;
    }
}

namespace {
Physics::SolidWorldFactory& factory() {
    static Physics::SolidWorldFactory f = nullptr;
    return f;
}
}  // namespace

void Physics::setSolidWorldFactory(SolidWorldFactory f) { factory() = f; }
Physics::SolidWorldFactory Physics::solidWorldFactory() { return factory(); }

Physics::Physics() {
    if (factory()) solids_ = factory()();
}
Physics::~Physics() = default;

void Physics::setSolidsEnabled(bool on) {
    if (!on) {
        solids_.reset();
    } else if (!solids_ && factory()) {
        solids_ = factory()();
    }
}

void Physics::clear() {
    overlaps_.clear();
    if (solids_) solids_->clear();
}

bool Physics::pairs(std::uint32_t i, std::uint32_t j) const {
    // At least one trigger, at least one body, and not two parts of one body.
    if (!colliders_[i]->isTrigger && !colliders_[j]->isTrigger) return false;
    if (owners_[i] == owners_[j]) return false;  // also: neither has a body
    return bounds_[i].overlaps(bounds_[j]);
}

void Physics::findPairs() {
    found_.clear();
    large_.clear();
    const std::size_t n = colliders_.size();
    if (n < 2) return;
    // Cell size from the typical collider, robust against a few huge ones.
    extents_.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        Vec3 s = bounds_[i].size();
        extents_[i] = std::max(s.x, s.z);
    }
    auto mid = extents_.begin() + static_cast<std::ptrdiff_t>(n / 2);
    std::nth_element(extents_.begin(), mid, extents_.end());
    float cellSize = 2 * *mid;
    if (!(cellSize > 1e-3f) || !std::isfinite(cellSize)) cellSize = 1;
    const float inv = 1 / cellSize;
    constexpr float kFar = 1e9f;  // cells beyond this are treated as large
    constexpr std::int64_t kMaxSpan = 4;
    auto cellOf = [inv](float v) { return static_cast<std::int32_t>(std::floor(v * inv)); };

    entries_.clear();
    inGrid_.assign(n, 0);
    for (std::uint32_t i = 0; i < n; ++i) {
        const Bounds& b = bounds_[i];
        float lo = std::min(b.min.x * inv, b.min.z * inv), hi = std::max(b.max.x * inv, b.max.z * inv);
        if (!(lo > -kFar && hi < kFar)) {  // also NaN
            large_.push_back(i);
            continue;
        }
        std::int32_t x0 = cellOf(b.min.x), x1 = cellOf(b.max.x), z0 = cellOf(b.min.z), z1 = cellOf(b.max.z);
        if (std::int64_t{x1} - x0 >= kMaxSpan || std::int64_t{z1} - z0 >= kMaxSpan) {
            large_.push_back(i);
            continue;
        }
        inGrid_[i] = 1;
        for (std::int32_t x = x0; x <= x1; ++x)
            for (std::int32_t z = z0; z <= z1; ++z) entries_.push_back({x, z, i});
    }

    // Counting sort of the entries by hashed cell.
    std::size_t buckets = 16;
    while (buckets < entries_.size() * 2) buckets *= 2;
    const std::uint32_t mask = static_cast<std::uint32_t>(buckets - 1);
    auto bucketOf = [mask](std::int32_t x, std::int32_t z) {
        return (static_cast<std::uint32_t>(x) * 73856093u ^ static_cast<std::uint32_t>(z) * 19349663u) & mask;
    };
    bucketStart_.assign(buckets + 1, 0);
    for (const CellEntry& c : entries_) ++bucketStart_[bucketOf(c.x, c.z) + 1];
    for (std::size_t k = 1; k <= buckets; ++k) bucketStart_[k] += bucketStart_[k - 1];
    sorted_.resize(entries_.size());
    for (const CellEntry& c : entries_) sorted_[bucketStart_[bucketOf(c.x, c.z)]++] = c;
    // bucketStart_[k] now holds the end of bucket k; bucket k begins where k-1 ends.
    std::uint32_t begin = 0;
    for (std::size_t k = 0; k < buckets; ++k) {
        std::uint32_t end = bucketStart_[k];
        for (std::uint32_t p = begin; p + 1 < end; ++p) {
            const CellEntry& u = sorted_[p];
            for (std::uint32_t q = p + 1; q < end; ++q) {
                const CellEntry& v = sorted_[q];
                if (u.x != v.x || u.z != v.z) continue;  // another cell in the same bucket
                if (!pairs(u.index, v.index)) continue;
                const Bounds &a = bounds_[u.index], &b = bounds_[v.index];
                if (cellOf(std::max(a.min.x, b.min.x)) != u.x || cellOf(std::max(a.min.z, b.min.z)) != u.z) continue;
                found_.emplace_back(std::min(u.index, v.index), std::max(u.index, v.index));
            }
        }
        begin = end;
    }
    // Large colliders against everything; two large ones once.
    for (std::uint32_t i : large_)
        for (std::uint32_t j = 0; j < n; ++j) {
            if (j == i || (!inGrid_[j] && j < i)) continue;
            if (pairs(i, j)) found_.emplace_back(std::min(i, j), std::max(i, j));
        }
    std::sort(found_.begin(), found_.end());
}

void Physics::step(Engine& e, float dt) {
    // Bodies move first: the solid world's, then the rest by their velocity.
    // The backend marks anew, every step, the bodies it moved.
    for (RigidBody* b : e.activeBodies()) b->setSimulated(false);
    if (solids_) solids_->step(e, dt);
    for (RigidBody* b : e.activeBodies()) {
        if (!b->activeAndEnabled() || b->isKinematic() || b->simulated()) continue;
        Node& n = b->node();
        if (b->velocity.sqrLength() > 0) n.setPosition(n.position() + b->velocity * dt);
        if (b->yawRate != 0) n.setRotation(Quat::axisAngle(Vec3::up(), b->yawRate * dt) * n.rotation());
    }
    triggerPass(e);
}

void Physics::triggerPass(Engine& e) {
    ++pass_;
    colliders_.clear();
    for (Collider* c : e.activeColliders()) {
        if (!c->activeAndEnabled() || c->node().destroyPending()) continue;
        if (c->isPlane()) continue;
        c->passStamp_ = pass_;
        c->passIndex_ = static_cast<std::uint32_t>(colliders_.size());
        colliders_.push_back(c);
    }
    bounds_.resize(colliders_.size());
    owners_.resize(colliders_.size());
    for (std::size_t i = 0; i < colliders_.size(); ++i) {
        bounds_[i] = colliders_[i]->bounds();
        owners_[i] = colliders_[i]->body();
    }
    findPairs();

    std::vector<Event>& events = events_;
    events.clear();
    for (auto [i, j] : found_) {
        Collider* a = colliders_[i];
        Collider* b = colliders_[j];
        PairKey key{std::min(a, b), std::max(a, b)};
        auto it = overlaps_.find(key);
        if (it != overlaps_.end() && (!it->second.a || !it->second.b)) {
            overlaps_.erase(it);  // stale: a collider went and another took its address
            it = overlaps_.end();
        }
        if (it == overlaps_.end()) {
            overlaps_.emplace(key, Overlap{Ref<Collider>(a), Ref<Collider>(b), pass_});
            events.push_back({Ref<Collider>(a), Ref<Collider>(b), true});
        } else {
            it->second.seen = pass_;
        }
    }
    // Pairs no longer overlapping: a leave only when both still take part
    // (on, active and not being destroyed).
    leaves_.clear();
    for (auto it = overlaps_.begin(); it != overlaps_.end();) {
        if (it->second.seen == pass_) {
            ++it;
            continue;
        }
        Collider* a = it->second.a.get();
        Collider* b = it->second.b.get();
        if (a && b && a->passStamp_ == pass_ && b->passStamp_ == pass_)
            leaves_.emplace_back(std::min(a->passIndex_, b->passIndex_), std::max(a->passIndex_, b->passIndex_));
        it = overlaps_.erase(it);
    }
    std::sort(leaves_.begin(), leaves_.end());
    for (auto [i, j] : leaves_) events.push_back({Ref<Collider>(colliders_[i]), Ref<Collider>(colliders_[j]), false});

    auto tell = [this](Collider* self, Collider* other, bool enter) {
        // The collider's own object, and the body's object when that is an ancestor.
        Node* targets[2] = {&self->node(), nullptr};
        if (RigidBody* rb = self->body())
            if (&rb->node() != &self->node()) targets[1] = &rb->node();
        for (Node* n : targets) {
            if (!n || !n->activeInTree()) continue;
            // A snapshot: a callback may add or remove components.
            std::vector<Component*>& comps = tellScratch_;
            comps.clear();
            n->eachComponent([&](Component* c) { comps.push_back(c); });
            for (Component* c : comps) {
                if (c->removed()) continue;
                if (enter)
                    c->onBodyEnter(*other);
                else
                    c->onBodyLeave(*other);
            }
        }
    };
    for (auto& ev : events) {
        Collider* a = ev.a.get();
        Collider* b = ev.b.get();
        if (!a || !b) continue;
        tell(a, b, ev.enter);
        a = ev.a.get();
        b = ev.b.get();
        if (!a || !b) continue;
        tell(b, a, ev.enter);
    }
    events.clear();
}

}  // namespace eng
