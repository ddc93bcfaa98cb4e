// Objects: hierarchy bookkeeping and poses. World poses are computed on
// demand from the local ones up the parent chain (trees are shallow); every
// change of a local pose or of the parent takes a fresh stamp from one global
// clock, so whatever is derived from a world pose (collider bounds) can tell
// cheaply whether it is still valid: the largest stamp on the chain has not
// passed the time it was computed.
#include "engine/node.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/registry.h"

namespace eng {

// Keeps an object's place in the tree, converts between local and world poses, and attaches
// components. World setters turn their argument into a local value through the parent chain, then
// stamp the change. Changes of parent or of the shown flag work out whether the object is now
// active and hand any difference to the engine, which is skipped while the engine is building.
// Components are stored in order, and those marked removed stay in the list but are passed over by
// the lookups.
Node::Node(Engine& engine, std::string name) : engine_(&engine), name_(std::move(name)) {}

// Holders of the shared token can still read it after this object is gone, so they learn of its
// death from the flag.
Node::~Node() { token_->alive = false; }

void* Node::operator new(std::size_t size) {
    // Only blocks of exactly this size fit the pool's slots. The delete below makes the same test,
    // so a block goes back to where it came from.
    return size == sizeof(Node) ? SlotPool::of<Node>().take() : ::operator new(size);
}

void Node::operator delete(void* p, std::size_t size) {
    if (size == sizeof(Node))
        SlotPool::free(p);
    else
        ::operator delete(p);
}

int Node::siblingIndex() const {
    // Kept roots live in a list of their own, so a root's index counts only roots of the same
    // kind. The result is -1 if the object is not in its list.
    const auto& list = parent_ ? parent_->children_ : (kept_ ? engine_->keptRoots() : engine_->roots());
    auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

bool Node::isDescendantOf(const Node* ancestor) const {
    for (const Node* p = parent_; p; p = p->parent_)
        if (p == ancestor) return true;
    return false;
}

void Node::setParent(Node* parent, bool keepWorldPose) {
    // An unchanged parent returns early, so the call does not move the object to the end of its
    // siblings.
    if (parent == parent_ || dying_ || (parent && parent->dying_)) return;
    // isDescendantOf() does not count the object itself, hence the separate test. A cycle would
    // make every walk up the parents endless.
    if (parent == this || (parent && parent->isDescendantOf(this))) {
        Log::error("Cannot make \"" + name_ + "\" a child of its own descendant");
        return;
    }
    // Read the world pose before relinking, as these calls go through the current parent.
    Vec3 wp = position();
    Quat wr = rotation();
    Vec3 ws = lossyScale();
    bool wasActive = active_;
    Node* old = parent_;
    if (old) {
        auto& sib = old->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    }
    parent_ = parent;
    // Needed even when the local pose stays: the new ancestors may all carry old stamps, and
    // cached bounds would then pass as valid.
    touchPose();
    if (parent) parent->children_.push_back(this);
    engine_->onSceneChildrenChanged(this, old);
    if (keepWorldPose) {
        setPosition(wp);
        setRotation(wr);
        if (parent) {
            Vec3 ps = parent->lossyScale();
            // Undoes the product in lossyScale(): world scale 2 under a parent scale of 4 gives
            // 0.5. A zero parent axis cannot be divided out, so the world value is taken.
            // setRotation() has just taken a stamp, so none is needed here.
            localScale_ = {ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y,
                           ps.z != 0 ? ws.z / ps.z : ws.z};
        } else {
            localScale_ = ws;
        }
    }
    bool nowActive = shown_ && (!parent || parent->active_);
    if (engine_->building()) return;
    if (nowActive != wasActive) engine_->activate(this, nowActive);
}

Node* Node::findChild(const std::string& nameOrPath) const {
    std::size_t slash = nameOrPath.find('/');
    if (slash != std::string::npos) {
        std::string head = nameOrPath.substr(0, slash);
        // The head must name a direct child, but the last part may lie at any depth below it.
        // Siblings may share a name, so a failed branch moves on to the next match.
        for (Node* c : children_)
            if (c->name_ == head)
                if (Node* f = c->findChild(nameOrPath.substr(slash + 1))) return f;
        return nullptr;
    }
    // Direct children win over deeper objects of the same name.
    for (Node* c : children_)
        if (c->name_ == nameOrPath) return c;
    for (Node* c : children_)
        if (Node* f = c->findChild(nameOrPath)) return f;
    return nullptr;
}

void Node::setShown(bool on) {
    if (shown_ == on) return;
    shown_ = on;
    bool parentActive = !parent_ || parent_->active_;
    bool nowActive = on && parentActive;
    // The per-frame lists hold active components only: activate() marks them
    // stale when something becomes active or inactive.
    if (engine_->building()) return;
    // Under an inactive parent both sides are false, so only the flag changes.
    if (nowActive != active_) engine_->activate(this, nowActive);
}

// ---- pose ----

Vec3 Node::position() const {
    if (!parent_) return localPos_;
    return parent_->toWorld(localPos_);
}

Vec3 Node::toWorld(Vec3 local) const {
    Vec3 s = localScale_;
    Vec3 scaled{local.x * s.x, local.y * s.y, local.z * s.z};
    // Scale, then turn, then shift; toLocal() undoes these in reverse, starting from the outermost
    // ancestor.
    Vec3 p = localRot_ * scaled + localPos_;
    return parent_ ? parent_->toWorld(p) : p;
}

Quat Node::rotation() const { return parent_ ? parent_->rotation() * localRot_ : localRot_; }

Vec3 Node::lossyScale() const {
    Vec3 s = localScale_;
    if (parent_) {
        Vec3 p = parent_->lossyScale();
        s = {s.x * p.x, s.y * p.y, s.z * p.z};
    }
    return s;
}

Vec3 Node::toLocal(Vec3 world) const {
    Vec3 p = parent_ ? parent_->toLocal(world) : world;
    // inverse() only negates x, y and z, which is right for unit quaternions only, hence
    // normalized() first.
    Vec3 r = localRot_.normalized().inverse() * (p - localPos_);
    Vec3 s = localScale_;
    return {s.x != 0 ? r.x / s.x : r.x, s.y != 0 ? r.y / s.y : r.y, s.z != 0 ? r.z / s.z : r.z};
}

void Node::setPosition(Vec3 world) {
    // Through the exact inverse of the parent chain, so that a parent's
    // non-uniform scale under a turned ancestor does not skew the result.
    localPos_ = parent_ ? parent_->toLocal(world) : world;
    touchPose();
}

void Node::setRotation(Quat world) {
    // World is parent * local, so local is inverse(parent) * world: a yaw of 120 under a parent
    // yaw of 90 gives 30.
    localRot_ = parent_ ? (parent_->rotation().inverse() * world).normalized() : world.normalized();
    touchPose();
}

void Node::lookAt(Vec3 target, Vec3 worldUp) {
    Vec3 d = target - position();
    // A target at the object's own position gives no direction, so the rotation is left alone.
    if (d.sqrLength() < 1e-12f) return;
    setRotation(Quat::lookRotation(d, worldUp));
}

void Node::turnLocal(Vec3 eulerDegrees) {
    // Multiplying on the right turns about the object's own axes; turnAround() multiplies on the
    // left for world axes.
    localRot_ = (localRot_ * Quat::euler(eulerDegrees)).normalized();
    touchPose();
}

void Node::turnAround(Vec3 point, Vec3 axis, float degrees) {
    Quat q = Quat::axisAngle(axis, degrees);
    Vec3 p = position();
    // With point at the origin, axis up and 90 degrees, (1, 0, 0) moves to (0, 0, -1).
    setPosition(point + q * (p - point));
    setRotation(q * rotation());
}

void Node::moveTowards(Vec3 target, float maxStep) { setPosition(Vec3::moveTowards(position(), target, maxStep)); }

// ---- components ----

Component* Node::attach(std::unique_ptr<Component> c, const TypeInfo* type, std::uint32_t caps,
                        const std::function<void(Component&)>& init) {
    Component* raw = c.get();
    initComponent(*raw, *this, type, caps);
    // Runs before the component joins the list, so get() on this object does not find it yet.
    if (init) init(*raw);
    components_.push_back(std::move(c));
    engine_->markDirty();
    if (active_ && !engine_->building()) {
        raw->created_ = true;
        raw->onCreate();
        // onCreate() may have hidden the object or disabled, shown or removed the component, so
        // its state is read again. The same goes for visible_ after onShow().
        if (active_ && raw->enabled_ && !raw->visible_ && !raw->removed_) {
            raw->visible_ = true;
            raw->onShow();
            if (raw->visible_) engine_->queueStart(raw);
        }
    }
    return raw;
}

Component* Node::addByName(const std::string& type) {
    const TypeInfo* t = Registry::get().byName(type);
    if (!t || !t->create) {
        Log::error("Unknown component type \"" + type + "\"");
        return nullptr;
    }
    return attach(t->create(), t, t->caps, {});
}

std::vector<Component*> Node::components() const {
    std::vector<Component*> out;
    for (auto& c : components_)
        if (!c->removed_) out.push_back(c.get());
    return out;
}

int Node::componentIndex(const Component* c) const {
    int i = 0;
    for (auto& p : components_) {
        // Skipped without counting, so the index matches components(): with the first of three
        // removed, the last has index 1.
        if (p->removed_) continue;
        if (p.get() == c) return i;
        ++i;
    }
    return -1;
}

void Node::destroy() { engine_->requestDestroy(this); }

void Node::keepAcrossLoads() { engine_->keep(this); }

const TypeInfo* typeInfoFor(const std::type_info& t) { return Registry::get().byType(std::type_index(t)); }

}  // namespace eng
