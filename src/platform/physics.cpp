// Trigger pass. Each fixed step moves the non-kinematic bodies, then tests
// every collider that belongs to a body against every other collider (the
// bodies are few: the bus, passengers, traffic), so a step costs
// O(body colliders x colliders) box tests. The collider and body lists come
// from the engine, cached until the scene's structure changes. Overlaps are
// kept by pair; a pair whose collider was switched off or whose object went
// inactive is dropped silently, so it reports an enter again if it comes
// back. A pair entry whose collider has gone is stale even when a new
// collider now sits at the same address.

#include "platform/physics.h"

#include <algorithm>

#include "platform/engine.h"
#include "platform/node.h"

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

void RigidBody::setKinematic(bool k) {
    kinematic_ = k;
    if (k) {
        velocity = {};
        yawRate = 0;
    }
}

void Physics::step(Engine& e, float dt) {
    // Bodies move first.
    for (RigidBody* b : e.activeBodies()) {
        if (!b->activeAndEnabled() || b->isKinematic()) continue;
        Node& n = b->node();
        if (b->velocity.sqrLength() > 0) n.setPosition(n.position() + b->velocity * dt);
        if (b->yawRate != 0) n.setRotation(Quat::axisAngle(Vec3::up(), b->yawRate * dt) * n.rotation());
    }

    colliders_.clear();
    bodies_.clear();
    for (Collider* c : e.activeColliders()) {
        if (!c->activeAndEnabled() || c->node().destroyPending()) continue;
        colliders_.push_back(c);
    }
    bounds_.resize(colliders_.size());
    owners_.resize(colliders_.size());
    for (std::size_t i = 0; i < colliders_.size(); ++i) {
        bounds_[i] = colliders_[i]->bounds();
        owners_[i] = colliders_[i]->body();
    }

    ++pass_;
    std::vector<Event>& events = events_;
    events.clear();
    for (std::size_t i = 0; i < colliders_.size(); ++i) {
        if (!owners_[i]) continue;
        for (std::size_t j = 0; j < colliders_.size(); ++j) {
            if (i == j) continue;
            if (owners_[j] && j < i) continue;  // each body pair once
            Collider* a = colliders_[i];
            Collider* b = colliders_[j];
            if (!a->isTrigger && !b->isTrigger) continue;
            if (owners_[i] == owners_[j]) continue;  // parts of one body
            if (!bounds_[i].overlaps(bounds_[j])) continue;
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
    }
    // Pairs no longer overlapping: a leave only when both are still on and active.
    for (auto it = overlaps_.begin(); it != overlaps_.end();) {
        if (it->second.seen == pass_) {
            ++it;
            continue;
        }
        Collider* a = it->second.a.get();
        Collider* b = it->second.b.get();
        if (a && b && a->activeAndEnabled() && b->activeAndEnabled()) events.push_back({it->second.a, it->second.b, false});
        it = overlaps_.erase(it);
    }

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
