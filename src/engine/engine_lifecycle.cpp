// Lifecycle: creating, keeping, copying, showing and hiding objects, first-frame
// callbacks, the per-frame lists, and batched destruction.

#include "engine/engine.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <unordered_map>

#include "engine/engine_internal.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/registry.h"
#include "engine/render.h"

namespace eng {

using namespace detail;

// ---------------------------------------------------------------- objects

Node* Engine::createNode(const std::string& name, Node* parent) {
    nodes_.push_back(std::make_unique<Node>(*this, name));
    Node* n = nodes_.back().get();
    if (parent) {
        n->parent_ = parent;
        parent->children_.push_back(n);
        n->active_ = !building() && parent->active_ && n->shown_;
        // Made during a build under a live active object: finishBuild activates it.
        if (building() && parent->active_) builtRoots_.push_back(n);
    } else {
        roots_.push_back(n);
        n->active_ = !building() && n->shown_;
        if (building()) builtRoots_.push_back(n);
    }
    markDirty();
    return n;
}

void Engine::finishBuild(const std::vector<Node*>& newRoots) {
    // Creation order: scene order, depth-first; creation then shown, per
    // component. `newRoots` are the tops of what was built: roots, and objects
    // made under live active objects.
    for (Node* r : newRoots)
        if (r->shown_ && !r->destroyPending_ && !r->dying_ && !r->active_ && (!r->parent_ || r->parent_->active_))
            activate(r, true);
}

void Engine::keep(Node* n) {
    if (n->parent_) {
        Log::warning("Only root objects can be kept across scene loads: " + n->name());
        return;
    }
    auto it = std::find(roots_.begin(), roots_.end(), n);
    if (it != roots_.end()) {
        roots_.erase(it);
        keptRoots_.push_back(n);
        builtRoots_.erase(std::remove(builtRoots_.begin(), builtRoots_.end(), n), builtRoots_.end());
        // Still to be activated when kept during a build.
        if (building()) builtRoots_.push_back(n);
    }
    n->kept_ = true;
    markDirty();
}

void Engine::onSceneChildrenChanged(Node* n, Node* oldParent) {
    // Root bookkeeping after setParent.
    auto& list = n->kept_ ? keptRoots_ : roots_;
    if (oldParent == nullptr && n->parent_ != nullptr) {
        list.erase(std::remove(list.begin(), list.end(), n), list.end());
        n->kept_ = false;
    } else if (oldParent != nullptr && n->parent_ == nullptr) {
        roots_.push_back(n);
    }
    if (building()) {
        // setParent does not activate while building: keep the tops of the
        // build right so that finishBuild activates exactly them.
        builtRoots_.erase(std::remove(builtRoots_.begin(), builtRoots_.end(), n), builtRoots_.end());
        if (!n->active_ && (!n->parent_ || n->parent_->active_)) builtRoots_.push_back(n);
    }
    markDirty();
}

// Copying ------------------------------------------------------------------
//
// A copy is built like a scene (building mode, no callbacks), its registered
// reference fields are remapped onto the copies, then it is activated — or,
// when made during a scene build, left to that build's finishBuild.

struct Engine::CopyMap {
    std::unordered_map<const Node*, Node*> nodes;
    std::unordered_map<const Component*, Component*> comps;
};

namespace {
class CopyRemap : public RefRemap {
public:
    explicit CopyRemap(const Engine::CopyMap& m) : m_(m) {}
    Node* map(Node* n) const override {
        auto it = m_.nodes.find(n);
        return it == m_.nodes.end() ? n : it->second;
    }
    Component* map(Component* c) const override {
        auto it = m_.comps.find(c);
        return it == m_.comps.end() ? c : it->second;
    }

private:
    const Engine::CopyMap& m_;
};
}  // namespace

Node* Engine::copyTree(const Node& src, Node* parent, CopyMap& map) {
    // The whole source subtree first: the copy may be made inside it.
    std::vector<std::pair<const Node*, int>> order;  // node, index of its parent in `order`
    std::vector<std::pair<const Node*, int>> stack{{&src, -1}};
    while (!stack.empty()) {
        auto [x, up] = stack.back();
        stack.pop_back();
        int me = static_cast<int>(order.size());
        order.emplace_back(x, up);
        for (auto it = x->children_.rbegin(); it != x->children_.rend(); ++it) stack.emplace_back(*it, me);
    }
    std::vector<Node*> made(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        const Node& from = *order[i].first;
        Node* n = createNode(from.name_, order[i].second < 0 ? parent : made[static_cast<std::size_t>(order[i].second)]);
        made[i] = n;
        n->tag_ = from.tag_;
        n->localPos_ = from.localPos_;
        n->localRot_ = from.localRot_;
        n->localScale_ = from.localScale_;
        n->touchPose();
        n->shown_ = from.shown_;
        map.nodes.emplace(&from, n);
        for (auto& c : from.components_) {
            if (c->removed_) continue;
            const TypeInfo* t = c->type_;
            if (!t || !t->clone) {
                Log::error("Cannot copy component " + (t ? t->name : std::string("(unregistered)")) + " of " +
                           from.name_);
                continue;
            }
            auto copy = t->clone(*c);
            initComponent(*copy, *n, t, t->caps);
            map.comps.emplace(c.get(), copy.get());
            n->components_.push_back(std::move(copy));
        }
    }
    return made.front();
}

Node* Engine::copyWithPose(const Node& original, Node* parent, const Vec3* position, const Quat* rotation) {
    std::vector<Node*> outer;
    outer.swap(builtRoots_);
    ++building_;
    CopyMap map;
    Node* root = copyTree(original, parent, map);
    // Placed before activation so creation callbacks see the final pose.
    if (position) root->setPosition(*position);
    if (rotation) root->setRotation(*rotation);
    CopyRemap remap(map);
    for (auto& [from, to] : map.comps) {
        Component* c = to;
        if (!c->type_) continue;
        std::vector<const TypeInfo*> chain{c->type_};
        for (std::size_t i = 0; i < chain.size() && i < 32; ++i) {
            for (auto& f : chain[i]->fields)
                if (f.remap) f.remap(*c, remap);
            for (auto& b : chain[i]->baseTypes)
                if (auto* bt = Registry::get().byType(b)) chain.push_back(bt);
        }
    }
    --building_;
    std::vector<Node*> mine;
    mine.swap(builtRoots_);
    builtRoots_ = std::move(outer);
    if (building())
        builtRoots_.insert(builtRoots_.end(), mine.begin(), mine.end());
    else
        finishBuild(mine);
    markDirty();
    return root;
}

Node* Engine::copy(const Node& original, Node* parent) { return copyWithPose(original, parent, nullptr, nullptr); }

Node* Engine::copy(const Node& original, Vec3 position, Quat rotation, Node* parent) {
    return copyWithPose(original, parent, &position, &rotation);
}

// Lifecycle ------------------------------------------------------------------

void Engine::activate(Node* root, bool active) {
    if (building()) return;  // finishBuild() activates the scene once it exists
    // Snapshot the nodes whose state changes: root and the shown descendants
    // below it, depth-first.
    Lease<Node*> affectedLease(nodePool_), stackLease(nodePool_);
    std::vector<Node*>& affected = affectedLease.v;
    std::vector<Node*>& stack = stackLease.v;
    stack.push_back(root);
    bool listed = false;  // whether a listed component may come or go
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        if (n != root && !n->shown_) continue;
        if (n->active_ == active && n != root) continue;
        affected.push_back(n);
        for (auto& c : n->components_)
            if (c->caps_) listed = true;
        for (auto it = n->children_.rbegin(); it != n->children_.rend(); ++it) stack.push_back(*it);
    }
    for (Node* n : affected) n->active_ = active;
    if (listed) markDirty();
    for (Node* n : affected) {
        if (n->active_ != active) continue;  // changed again by a callback
        if (n->components_.empty()) continue;
        Lease<Component*> compsLease(compPool_);
        std::vector<Component*>& comps = compsLease.v;
        for (auto& c : n->components_) comps.push_back(c.get());
        for (Component* c : comps) {
            if (n->active_ != active) break;
            if (c->removed_) continue;
            if (active) {
                if (!c->created_) {
                    c->created_ = true;
                    c->onCreate();
                }
                if (c->enableOnShow_ && n->active_ && !c->removed_) {
                    c->enableOnShow_ = false;
                    c->enabled_ = true;
                    if (c->caps_) markDirty();
                }
                if (n->active_ && c->enabled_ && !c->visible_ && !c->removed_) {
                    c->visible_ = true;
                    c->onShow();
                    if (c->visible_ && !c->started_) queueStart(c);
                }
            } else {
                if (c->visible_) {
                    c->visible_ = false;
                    c->onHide();
                }
                stopRoutinesOf(c);
            }
        }
    }
}

void Engine::queueStart(Component* c) {
    if (c->queuedStart_ || c->started_) return;
    c->queuedStart_ = true;
    startQueue_.push_back(c);
}

void Engine::runStarts() {
    if (startQueue_.empty()) return;
    Lease<Component*> lease(compPool_);
    std::vector<Component*>& batch = lease.v;
    batch.swap(startQueue_);
    for (Component* c : batch) c->queuedStart_ = false;
    for (Component* c : batch) {
        if (c->started_ || c->removed_ || !c->visible_) continue;
        c->started_ = true;  // the lists do not depend on it: no rebuild
        c->onFirstFrame();
    }
}

void Engine::rebuildLists() {
    frameList_.clear();
    lateList_.clear();
    physicsList_.clear();
    overlayList_.clear();
    resumeList_.clear();
    colliderList_.clear();
    bodyList_.clear();
    std::vector<Node*>& stack = walkStack_;
    stack.clear();
    auto walk = [&](const std::vector<Node*>& roots) {
        for (auto it = roots.rbegin(); it != roots.rend(); ++it) stack.push_back(*it);
        while (!stack.empty()) {
            Node* n = stack.back();
            stack.pop_back();
            if (!n->active_) continue;
            for (auto& cp : n->components_) {
                Component* c = cp.get();
                if (!c->visible_ || c->removed_) continue;
                std::uint32_t caps = c->caps_;
                if (caps & Component::kFrame) frameList_.push_back(c);
                if (caps & Component::kLateFrame) lateList_.push_back(c);
                if (caps & Component::kPhysicsStep) physicsList_.push_back(c);
                if (caps & Component::kOverlay) overlayList_.push_back(c);
                if (caps & Component::kAppResume) resumeList_.push_back(c);
                if (caps & Component::kCollider) colliderList_.push_back(static_cast<Collider*>(c));
                if (caps & Component::kBody) bodyList_.push_back(static_cast<RigidBody*>(c));
            }
            for (auto it = n->children_.rbegin(); it != n->children_.rend(); ++it) stack.push_back(*it);
        }
    };
    walk(roots_);
    walk(keptRoots_);
    listsVersion_ = structureVersion_;
}

const std::vector<Collider*>& Engine::activeColliders() {
    if (listsVersion_ != structureVersion_) rebuildLists();
    return colliderList_;
}

const std::vector<RigidBody*>& Engine::activeBodies() {
    if (listsVersion_ != structureVersion_) rebuildLists();
    return bodyList_;
}

// Destruction ------------------------------------------------------------------

void Engine::requestDestroy(Node* n) {
    if (n->destroyPending_) return;
    n->destroyPending_ = true;
    destroyQueue_.push_back(n);
}

void Engine::requestRemove(Component* c) { removeQueue_.push_back(c); }

void Engine::runDestructions() {
    while (!destroyQueue_.empty() || !removeQueue_.empty()) {
        if (!destroyQueue_.empty()) {
            // Every queued object is still alive: destroyTrees drops the queue
            // entries of what it frees.
            std::vector<Node*> tops;
            tops.swap(destroyQueue_);
            destroyTrees(tops);
        }
        std::vector<Component*> comps;
        comps.swap(removeQueue_);
        for (Component* c : comps) {
            Node* owner = c->node_;
            auto& list = owner->components_;
            auto it = std::find_if(list.begin(), list.end(), [c](auto& p) { return p.get() == c; });
            if (it == list.end()) continue;
            purgeRoutines();
            if (c->created_) c->onDestroyed();
            c->token_->alive = false;
            // Find again: onDestroyed may have changed the list.
            it = std::find_if(list.begin(), list.end(), [c](auto& p) { return p.get() == c; });
            if (it != list.end()) list.erase(it);
            markDirty();
        }
    }
}

void Engine::destroyNow(Node* n) { destroyTrees({n}); }

void Engine::destroyTrees(const std::vector<Node*>& tops) {
    // Hide with callbacks first (active objects), then destroyed callbacks
    // depth-first, then release — in one batch, so that unloading a scene
    // costs one pass over the objects rather than one per root.
    for (Node* n : tops)
        if (n->active_ && !n->dying_) {
            n->shown_ = false;
            activate(n, false);
        }
    std::vector<Node*> subtree;
    std::vector<Node*> stack;
    for (Node* top : tops) {
        stack.push_back(top);
        while (!stack.empty()) {
            Node* x = stack.back();
            stack.pop_back();
            if (x->dying_) continue;  // listed twice, or inside another top
            x->dying_ = true;
            subtree.push_back(x);
            for (auto it = x->children_.rbegin(); it != x->children_.rend(); ++it) stack.push_back(*it);
        }
    }
    if (subtree.empty()) return;
    for (auto& s : routines_)
        if (!s->done && !s->cancelled && s->owner->node_->dying_) {
            cancelChain(s.get());
            routinesNeedPurge_ = true;
        }
    for (auto& d : calls_)
        if (!d.cancelled && d.token->alive && d.owner->node_->dying_) d.cancelled = true;
    purgeRoutines();
    // A removed component still waiting for step 9 gets its destroyed callback here.
    for (Node* x : subtree)
        for (auto& c : x->components_)
            if (c->created_) c->onDestroyed();
    // Objects made under the dying ones by those callbacks go with them.
    for (std::size_t i = 0; i < subtree.size(); ++i)
        for (Node* ch : subtree[i]->children_)
            if (!ch->dying_) {
                ch->dying_ = true;
                subtree.push_back(ch);
            }
    for (Node* x : subtree) {
        x->token_->alive = false;
        for (auto& c : x->components_) c->token_->alive = false;
    }
    // Unlink the tops from what lives on.
    auto dying = [](Node* x) { return x->dying_; };
    auto ownerDying = [](Component* c) { return c->node_->dying_; };
    bool rootsTouched = false;
    for (Node* top : tops) {
        if (Node* p = top->parent_) {
            if (!p->dying_) p->children_.erase(std::remove(p->children_.begin(), p->children_.end(), top), p->children_.end());
        } else {
            rootsTouched = true;
        }
    }
    if (rootsTouched) {
        roots_.erase(std::remove_if(roots_.begin(), roots_.end(), dying), roots_.end());
        keptRoots_.erase(std::remove_if(keptRoots_.begin(), keptRoots_.end(), dying), keptRoots_.end());
    }
    // Drop queued work that points into the subtree.
    startQueue_.erase(std::remove_if(startQueue_.begin(), startQueue_.end(), ownerDying), startQueue_.end());
    removeQueue_.erase(std::remove_if(removeQueue_.begin(), removeQueue_.end(), ownerDying), removeQueue_.end());
    destroyQueue_.erase(std::remove_if(destroyQueue_.begin(), destroyQueue_.end(), dying), destroyQueue_.end());
    builtRoots_.erase(std::remove_if(builtRoots_.begin(), builtRoots_.end(), dying), builtRoots_.end());
    nodes_.erase(std::remove_if(nodes_.begin(), nodes_.end(), [](auto& up) { return up->dying_; }), nodes_.end());
    markDirty();
}

}  // namespace eng
