// The frame loop and the lifecycle dispatch.
//
// One frame (step) runs, in this order:
//  1. a scene request of the previous frame is carried out (last wins);
//  2. real time advances by the frame's duration, game time by duration x
//     scale (capped at maxDeltaTime);
//  3. fixed physics steps of 0.02 s of game time until physics has caught up:
//     physics-step callbacks, body motion, trigger enters and leaves;
//  4. queued input becomes current;
//  5. first-frame callbacks of components ready and not yet started;
//  6. per-frame callbacks in scene order (a snapshot: components created or
//     shown during the pass are not visited);
//  7. due routines resume, then due delayed calls run;
//  8. first-frame callbacks of components that became ready in 6 and 7, then
//     late per-frame callbacks;
//  9. requested destructions and removals take effect;
// 10. drawing, then the immediate-mode overlay;
// 11. end-of-frame waits resume; the progress store commits the frame.
//
// Lifecycle changes (show, hide, enable, create) all go through activate()
// and Component::setEnabled. Every pass iterates a snapshot and re-checks
// each component before calling it, so callbacks may change the tree freely.
// Memory of removed components and destroyed objects is released only in
// step 9 or on scene change, so snapshots never hold dangling pointers.
//
// Routines: a coroutine frame is destroyed only when no routine is running
// (resumeDepth_ == 0); stopping a running routine marks it cancelled and it
// is never resumed again.

#include "platform/engine.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>

#include "platform/log.h"
#include "platform/physics.h"
#include "platform/registry.h"
#include "platform/render.h"

namespace eng {

struct RoutineState {
    enum class Wait { None, Frame, Game, Real, EndOfFrame, Child };
    Routine::Handle h;
    Component* owner = nullptr;
    std::uint64_t id = 0;
    Wait wait = Wait::None;
    double until = 0;
    std::uint64_t waitFrame = 0;
    RoutineState* parent = nullptr;  // waiting on this routine
    RoutineState* child = nullptr;   // this routine waits on it
    bool done = false;
    bool cancelled = false;
    bool firstStep = false;  // inside the first step of a nested start
};

namespace {
thread_local Engine* gCurrent = nullptr;
Engine::FileLoader& fileLoader() {
    static Engine::FileLoader f;
    return f;
}
constexpr double kEps = 1e-9;
}  // namespace

// ---------------------------------------------------------------- engine

Engine::Engine()
    : assets_(std::make_unique<Assets>()), physics_(std::make_unique<Physics>()), store_(ProgressStore::inMemory()) {
    previous_ = gCurrent;
    gCurrent = this;
}

Engine::~Engine() {
    // Unload everything, kept objects included, with the usual callbacks.
    unloadScene();
    for (Node* r : std::vector<Node*>(keptRoots_)) destroyNow(r);
    keptRoots_.clear();
    purgeRoutines();
    for (auto& s : routines_)
        if (s->h) s->h.destroy();
    routines_.clear();
    nodes_.clear();
    if (store_) store_->commitFrame();
    if (gCurrent == this) gCurrent = previous_;
}

Engine& Engine::current() {
    assert(gCurrent && "no engine");
    return *gCurrent;
}
Engine* Engine::currentOrNull() { return gCurrent; }

void Engine::setFileLoader(FileLoader f) { fileLoader() = std::move(f); }

void Engine::setStore(std::unique_ptr<ProgressStore> s) {
    if (store_) store_->commitFrame();
    store_ = std::move(s);
}

void Engine::stepSeconds(double seconds, double frame) {
    double target = time_.realTime + seconds - kEps;
    while (time_.realTime < target) step(frame);
}

void Engine::step(double realSeconds) {
    if (realSeconds < 0) realSeconds = 0;
    ++time_.frame;
    Engine* prev = gCurrent;
    gCurrent = this;

    // 1. scene request
    carryOutSceneRequest();
    if (!frameHooks_.empty()) {
        auto hooks = std::move(frameHooks_);
        frameHooks_.clear();
        for (auto& [key, fn] : hooks) fn();
    }

    // 2. clocks
    time_.realDeltaTime = static_cast<float>(realSeconds);
    time_.realTime += realSeconds;
    double gameDt = std::min(realSeconds, static_cast<double>(time_.maxDeltaTime)) * time_.timeScale;
    time_.deltaTime = static_cast<float>(gameDt);
    double physicsFrom = time_.gameTime;
    time_.gameTime += gameDt;

    if (listsVersion_ != structureVersion_) rebuildLists();

    // 3. fixed physics steps
    physicsAccumulator_ += time_.gameTime - physicsFrom;
    float fixedDt = time_.fixedDeltaTime;
    float savedDelta = time_.deltaTime;
    int guard = 0;
    while (physicsAccumulator_ + kEps >= fixedDt && guard < 50) {
        physicsAccumulator_ -= fixedDt;
        ++guard;
        time_.deltaTime = fixedDt;
        if (listsVersion_ != structureVersion_) rebuildLists();
        scratch_ = physicsList_;
        for (Component* c : scratch_)
            if (c->visible_ && c->started_) c->onPhysicsStep();
        physics_->step(*this, fixedDt);
    }
    if (guard >= 50) physicsAccumulator_ = 0;  // far behind: drop the backlog
    time_.deltaTime = savedDelta;

    // 4. input
    input_.beginFrame();

    // 5. first-frame callbacks
    runStarts();

    // app resumed from the background
    if (app_.takeResume()) {
        if (listsVersion_ != structureVersion_) rebuildLists();
        scratch_ = resumeList_;
        for (Component* c : scratch_)
            if (c->visible_) c->onAppResume();
    }

    // 6. per-frame callbacks
    if (listsVersion_ != structureVersion_) rebuildLists();
    scratch_ = frameList_;
    for (Component* c : scratch_)
        if (c->visible_ && c->started_) c->onFrame();

    // 7. routines, then delayed calls
    runRoutines();
    runDelayedCalls();

    // 8. starts of components that became ready, then late callbacks
    runStarts();
    if (listsVersion_ != structureVersion_) rebuildLists();
    scratch_ = lateList_;
    for (Component* c : scratch_)
        if (c->visible_ && c->started_) c->onLateFrame();

    // 9. destructions
    runDestructions();

    // 10. drawing, overlay
    if (onDraw) onDraw(*this);
    if (listsVersion_ != structureVersion_) rebuildLists();
    scratch_ = overlayList_;
    for (Component* c : scratch_)
        if (c->visible_ && c->started_) c->onOverlay();

    // 11. end of frame
    runEndOfFrame();
    purgeRoutines();
    if (store_) store_->commitFrame();
    gCurrent = prev ? prev : this;
}

// ---------------------------------------------------------------- scenes

int Engine::addScene(SceneSource s) {
    scenes_.push_back(std::move(s));
    return static_cast<int>(scenes_.size()) - 1;
}

int Engine::scenePosition(const std::string& name) const {
    for (std::size_t i = 0; i < scenes_.size(); ++i)
        if (scenes_[i].name == name) return static_cast<int>(i);
    return -1;
}

void Engine::loadScene(const std::string& name) {
    int pos = scenePosition(name);
    if (pos < 0) {
        Log::error("Scene \"" + name + "\" is not in the scene list");
        return;
    }
    loadScene(pos);
}

void Engine::loadScene(int position) {
    if (position < 0 || position >= static_cast<int>(scenes_.size())) {
        Log::error("No scene at build position " + std::to_string(position));
        return;
    }
    if (requestedScene_)
        Log::info("Scene request \"" + scenes_[static_cast<std::size_t>(*requestedScene_)].name +
                  "\" replaced by \"" + scenes_[static_cast<std::size_t>(position)].name + "\"");
    else
        Log::info("Scene requested: \"" + scenes_[static_cast<std::size_t>(position)].name + "\"");
    requestedScene_ = position;
}

std::optional<std::string> Engine::pendingScene() const {
    if (!requestedScene_) return std::nullopt;
    return scenes_[static_cast<std::size_t>(*requestedScene_)].name;
}

std::shared_ptr<BackgroundLoad> Engine::loadSceneInBackground(const std::string& name) {
    int pos = scenePosition(name);
    if (pos < 0) {
        Log::error("Scene \"" + name + "\" is not in the scene list");
        return nullptr;
    }
    background_ = std::make_shared<BackgroundLoad>();
    background_->scene = name;
    backgroundPos_ = pos;
    return background_;
}

void Engine::carryOutSceneRequest() {
    // A background load advances a step per frame, holds at 0.9, and switches
    // at the start of the frame after activation is allowed.
    if (background_ && !background_->done) {
        if (background_->progress >= 0.9f && background_->allowActivation) {
            auto bg = background_;
            background_.reset();
            requestedScene_.reset();
            loadNow(backgroundPos_);
            bg->progress = 1;
            bg->done = true;
            return;
        }
        background_->progress = std::min(0.9f, background_->progress + 0.3f);
    }
    if (requestedScene_) {
        int pos = *requestedScene_;
        requestedScene_.reset();
        loadNow(pos);
    }
}

bool Engine::openScene(const std::string& name) {
    int pos = scenePosition(name);
    if (pos < 0) {
        Log::error("Scene \"" + name + "\" is not in the scene list");
        return false;
    }
    return openScene(pos);
}

bool Engine::openScene(int position) {
    if (position < 0 || position >= static_cast<int>(scenes_.size())) {
        Log::error("No scene at build position " + std::to_string(position));
        return false;
    }
    Engine* prev = gCurrent;
    gCurrent = this;
    bool ok = loadNow(position);
    gCurrent = prev ? prev : this;
    return ok;
}

void Engine::openScene(const std::string& name, const std::function<void(Engine&)>& build) {
    Engine* prev = gCurrent;
    gCurrent = this;
    unloadScene();
    sceneName_ = name;
    scenePos_ = scenePosition(name);
    sceneHistory_.push_back(name);
    ++building_;
    builtRoots_.clear();
    build(*this);
    --building_;
    finishBuild(builtRoots_);
    gCurrent = prev ? prev : this;
}

bool Engine::loadNow(int position) {
    const SceneSource& src = scenes_[static_cast<std::size_t>(position)];
    unloadScene();
    if (store_) store_->checkpoint();  // a natural pause
    sceneName_ = src.name;
    scenePos_ = position;
    sceneHistory_.push_back(src.name);
    Log::info("Scene loaded: \"" + src.name + "\"");
    ++building_;
    builtRoots_.clear();
    bool ok = true;
    if (src.build) {
        src.build(*this);
    } else if (!src.file.empty()) {
        std::string error;
        if (!fileLoader()) {
            error = "no scene file loader";
            ok = false;
        } else {
            ok = fileLoader()(*this, src.file, error);
        }
        if (!ok) {
            lastSceneError_ = error;
            Log::error("Scene \"" + src.name + "\" could not be loaded: " + error);
        }
    }
    --building_;
    finishBuild(builtRoots_);
    return ok;
}

void Engine::unloadScene() {
    for (Node* r : std::vector<Node*>(roots_)) destroyNow(r);
    roots_.clear();
    // Pending requests of the old scene go with it.
    destroyQueue_.clear();
    // Removals of components on kept objects still happen.
    runDestructions();
    calls_.erase(std::remove_if(calls_.begin(), calls_.end(), [](const DelayedCall& c) { return !c.token->alive; }),
                 calls_.end());
    physics_->clear();
    markDirty();
}

// ---------------------------------------------------------------- objects

Node* Engine::createNode(const std::string& name, Node* parent) {
    nodes_.push_back(std::make_unique<Node>(*this, name));
    Node* n = nodes_.back().get();
    if (parent) {
        n->parent_ = parent;
        parent->children_.push_back(n);
        n->active_ = !building() && parent->active_ && n->shown_;
    } else {
        roots_.push_back(n);
        n->active_ = !building() && n->shown_;
        if (building()) builtRoots_.push_back(n);
    }
    markDirty();
    return n;
}

void Engine::finishBuild(const std::vector<Node*>& newRoots) {
    // Creation order: scene order, depth-first; creation then shown, per component.
    for (Node* r : newRoots)
        if (r->shown_ && !r->destroyPending_) activate(r, true);
}

std::vector<Node*> Engine::allNodes() const {
    std::vector<Node*> out;
    std::function<void(Node*)> walk = [&](Node* n) {
        out.push_back(n);
        for (Node* c : n->children_) walk(c);
    };
    for (Node* r : roots_) walk(r);
    for (Node* r : keptRoots_) walk(r);
    return out;
}

namespace {
Node* findIn(const std::vector<Node*>& roots, const std::function<bool(Node*)>& pred) {
    std::vector<Node*> stack;
    for (auto it = roots.rbegin(); it != roots.rend(); ++it) stack.push_back(*it);
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        if (!n->activeInTree()) continue;
        if (pred(n)) return n;
        const auto& ch = n->children();
        for (auto it = ch.rbegin(); it != ch.rend(); ++it) stack.push_back(*it);
    }
    return nullptr;
}
}  // namespace

Node* Engine::findByName(const std::string& name) const {
    auto pred = [&](Node* n) { return n->name() == name; };
    if (Node* n = findIn(roots_, pred)) return n;
    return findIn(keptRoots_, pred);
}

Node* Engine::findByTag(const std::string& tag) const {
    auto pred = [&](Node* n) { return n->tag() == tag; };
    if (Node* n = findIn(roots_, pred)) return n;
    return findIn(keptRoots_, pred);
}

std::vector<Node*> Engine::findAllByTag(const std::string& tag) const {
    std::vector<Node*> out;
    for (Node* n : allNodes())
        if (n->activeInTree() && n->tag() == tag) out.push_back(n);
    return out;
}

Node* Engine::findByPath(const std::string& path) const {
    std::size_t slash = path.find('/');
    std::string head = path.substr(0, slash);
    auto search = [&](const std::vector<Node*>& roots) -> Node* {
        for (Node* r : roots)
            if (r->name() == head) {
                if (slash == std::string::npos) return r;
                if (Node* f = r->findChild(path.substr(slash + 1))) return f;
            }
        return nullptr;
    };
    if (Node* n = search(roots_)) return n;
    return search(keptRoots_);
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
    markDirty();
}

// Copying ------------------------------------------------------------------

namespace {
class CopyRemap : public RefRemap {
public:
    std::vector<std::pair<const Node*, Node*>>* map_ = nullptr;
    Node* map(Node* n) const override {
        for (auto& [from, to] : *map_)
            if (from == n) return to;
        return n;
    }
    Component* map(Component* c) const override {
        if (!c) return c;
        Node* owner = &c->node();
        Node* to = map(owner);
        if (to == owner) return c;
        int idx = owner->componentIndex(c);
        auto comps = to->components();
        return idx >= 0 && idx < static_cast<int>(comps.size()) ? comps[static_cast<std::size_t>(idx)] : c;
    }
};
}  // namespace

Node* Engine::copyTree(const Node& src, Node* parent, std::vector<std::pair<const Node*, Node*>>& map) {
    Node* n = createNode(src.name_, parent);
    n->tag_ = src.tag_;
    n->localPos_ = src.localPos_;
    n->localRot_ = src.localRot_;
    n->localScale_ = src.localScale_;
    n->shown_ = src.shown_;
    map.emplace_back(&src, n);
    for (auto& c : src.components_) {
        if (c->removed_) continue;
        const TypeInfo* t = c->type_;
        if (!t || !t->clone) {
            Log::error("Cannot copy component " + (t ? t->name : std::string("(unregistered)")) + " of " + src.name_);
            continue;
        }
        auto copy = t->clone(*c);
        initComponent(*copy, *n, t, t->caps);
        n->components_.push_back(std::move(copy));
    }
    for (Node* ch : src.children_) copyTree(*ch, n, map);
    return n;
}

Node* Engine::copy(const Node& original, Node* parent) {
    ++building_;
    builtRoots_.clear();
    std::vector<std::pair<const Node*, Node*>> map;
    Node* root = copyTree(original, parent, map);
    CopyRemap remap;
    remap.map_ = &map;
    for (auto& [from, to] : map)
        for (Component* c : to->components())
            if (c->type_) {
                std::vector<const TypeInfo*> chain{c->type_};
                for (std::size_t i = 0; i < chain.size(); ++i) {
                    for (auto& f : chain[i]->fields)
                        if (f.remap) f.remap(*c, remap);
                    for (auto& b : chain[i]->baseTypes)
                        if (auto* bt = Registry::get().byType(b)) chain.push_back(bt);
                }
            }
    --building_;
    builtRoots_.clear();
    // Activate the copy now (it is not part of a scene build).
    bool parentActive = parent ? parent->active_ : true;
    if (parentActive && root->shown_) activate(root, true);
    markDirty();
    return root;
}

Node* Engine::copy(const Node& original, Vec3 position, Quat rotation, Node* parent) {
    // Place before activation so creation callbacks see the final pose.
    ++building_;
    builtRoots_.clear();
    std::vector<std::pair<const Node*, Node*>> map;
    Node* root = copyTree(original, parent, map);
    root->setPosition(position);
    root->setRotation(rotation);
    CopyRemap remap;
    remap.map_ = &map;
    for (auto& [from, to] : map)
        for (Component* c : to->components())
            if (c->type_) {
                std::vector<const TypeInfo*> chain{c->type_};
                for (std::size_t i = 0; i < chain.size(); ++i) {
                    for (auto& f : chain[i]->fields)
                        if (f.remap) f.remap(*c, remap);
                    for (auto& b : chain[i]->baseTypes)
                        if (auto* bt = Registry::get().byType(b)) chain.push_back(bt);
                }
            }
    --building_;
    builtRoots_.clear();
    bool parentActive = parent ? parent->active_ : true;
    if (parentActive && root->shown_) activate(root, true);
    markDirty();
    return root;
}

// Lifecycle ------------------------------------------------------------------

void Engine::activate(Node* root, bool active) {
    if (building()) return;  // finishBuild() activates the scene once it exists
    // Snapshot the nodes whose state changes: root and the shown descendants
    // below it, depth-first.
    std::vector<Node*> affected;
    std::vector<Node*> stack{root};
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        if (n != root && !n->shown_) continue;
        if (n->active_ == active && n != root) continue;
        affected.push_back(n);
        for (auto it = n->children_.rbegin(); it != n->children_.rend(); ++it) stack.push_back(*it);
    }
    for (Node* n : affected) n->active_ = active;
    markDirty();
    for (Node* n : affected) {
        if (n->active_ != active) continue;  // changed again by a callback
        std::vector<Component*> comps;
        comps.reserve(n->components_.size());
        for (auto& c : n->components_) comps.push_back(c.get());
        for (Component* c : comps) {
            if (n->active_ != active) break;
            if (c->removed_) continue;
            if (active) {
                if (!c->created_) {
                    c->created_ = true;
                    c->onCreate();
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
    std::vector<Component*> batch;
    batch.swap(startQueue_);
    for (Component* c : batch) c->queuedStart_ = false;
    for (Component* c : batch) {
        if (c->started_ || c->removed_ || !c->visible_) continue;
        c->started_ = true;
        markDirty();
        c->onFirstFrame();
    }
}

void Engine::rebuildLists() {
    frameList_.clear();
    lateList_.clear();
    physicsList_.clear();
    overlayList_.clear();
    resumeList_.clear();
    std::vector<Node*> stack;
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
            }
            for (auto it = n->children_.rbegin(); it != n->children_.rend(); ++it) stack.push_back(*it);
        }
    };
    walk(roots_);
    walk(keptRoots_);
    listsVersion_ = structureVersion_;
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
        std::vector<Node*> nodes;
        nodes.swap(destroyQueue_);
        for (Node* n : nodes) {
            // A child may already have gone with its destroyed parent.
            bool alive = false;
            for (auto& up : nodes_)
                if (up.get() == n) {
                    alive = true;
                    break;
                }
            if (alive) destroyNow(n);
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

void Engine::destroyNow(Node* n) {
    // Hide with callbacks first (active components), then destroyed callbacks
    // depth-first, then release.
    if (n->active_) {
        n->shown_ = false;
        activate(n, false);
    }
    std::vector<Node*> subtree;
    std::vector<Node*> stack{n};
    while (!stack.empty()) {
        Node* x = stack.back();
        stack.pop_back();
        subtree.push_back(x);
        for (auto it = x->children_.rbegin(); it != x->children_.rend(); ++it) stack.push_back(*it);
    }
    for (Node* x : subtree) {
        for (auto& c : x->components_) {
            stopRoutinesOf(c.get());
            cancelCalls(c.get(), {});
        }
    }
    purgeRoutines();
    for (Node* x : subtree)
        for (auto& c : x->components_)
            if (c->created_ && !c->removed_) c->onDestroyed();
    for (Node* x : subtree) {
        x->token_->alive = false;
        for (auto& c : x->components_) c->token_->alive = false;
    }
    // Unlink.
    if (n->parent_) {
        auto& sib = n->parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), n), sib.end());
    } else {
        roots_.erase(std::remove(roots_.begin(), roots_.end(), n), roots_.end());
        keptRoots_.erase(std::remove(keptRoots_.begin(), keptRoots_.end(), n), keptRoots_.end());
    }
    // Drop queued work that points into the subtree.
    auto inSubtree = [&](Node* x) { return std::find(subtree.begin(), subtree.end(), x) != subtree.end(); };
    startQueue_.erase(std::remove_if(startQueue_.begin(), startQueue_.end(),
                                     [&](Component* c) { return inSubtree(c->node_); }),
                      startQueue_.end());
    removeQueue_.erase(std::remove_if(removeQueue_.begin(), removeQueue_.end(),
                                      [&](Component* c) { return inSubtree(c->node_); }),
                       removeQueue_.end());
    destroyQueue_.erase(std::remove_if(destroyQueue_.begin(), destroyQueue_.end(), inSubtree), destroyQueue_.end());
    nodes_.erase(std::remove_if(nodes_.begin(), nodes_.end(), [&](auto& up) { return inSubtree(up.get()); }),
                 nodes_.end());
    markDirty();
}

// Delayed calls ------------------------------------------------------------------

void Engine::scheduleCall(Component* c, std::string op, double seconds) {
    if (seconds < 0) seconds = 0;
    calls_.push_back(DelayedCall{c, c->token_, std::move(op), time_.gameTime + seconds, time_.frame});
}

void Engine::cancelCalls(Component* c, std::string_view op) {
    for (auto& d : calls_)
        if (d.owner == c && (op.empty() || d.op == op)) d.cancelled = true;
}

void Engine::runDelayedCalls() {
    if (calls_.empty()) return;
    // Calls scheduled while running wait for a later frame.
    std::size_t n = calls_.size();
    for (std::size_t i = 0; i < n; ++i) {
        DelayedCall d = calls_[i];
        if (d.cancelled || !d.token->alive || d.owner->removed_) {
            calls_[i].cancelled = true;
            continue;
        }
        if (d.frame >= time_.frame || time_.gameTime + kEps < d.due) continue;
        calls_[i].cancelled = true;
        invoke(*d.owner, d.op);
    }
    calls_.erase(std::remove_if(calls_.begin(), calls_.end(), [](const DelayedCall& c) { return c.cancelled; }),
                 calls_.end());
}

// Routines ------------------------------------------------------------------

RoutineHandle Engine::startRoutine(Component* owner, Routine r) {
    Routine::Handle h = r.release();
    if (!h) return {};
    if (!owner->node_ || !owner->node_->active_ || owner->removed_) {
        Log::error("Routine not started: object \"" + (owner->node_ ? owner->node_->name() : std::string()) +
                   "\" is not active");
        h.destroy();
        return {};
    }
    auto st = std::make_unique<RoutineState>();
    st->h = h;
    st->owner = owner;
    st->id = nextRoutineId_++;
    h.promise().state = st.get();
    RoutineState* s = st.get();
    routines_.push_back(std::move(st));
    resume(s);
    return RoutineHandle{s->id};
}

void Engine::resume(RoutineState* s) {
    if (s->cancelled || s->done) return;
    s->wait = RoutineState::Wait::None;
    ++resumeDepth_;
    s->h.resume();
    --resumeDepth_;
}

namespace {
void cancelChain(RoutineState* s) {
    while (s) {
        s->cancelled = true;
        s = s->child;
    }
}
}  // namespace

void Engine::stopRoutine(RoutineHandle h) {
    if (!h) return;
    for (auto& s : routines_)
        if (s->id == h.id) {
            cancelChain(s.get());
            routinesNeedPurge_ = true;
            break;
        }
    if (resumeDepth_ == 0) purgeRoutines();
}

void Engine::stopRoutinesOf(Component* c) {
    bool any = false;
    for (auto& s : routines_)
        if (s->owner == c && !s->cancelled && !s->done) {
            cancelChain(s.get());
            any = true;
        }
    if (any) {
        routinesNeedPurge_ = true;
        if (resumeDepth_ == 0) purgeRoutines();
    }
}

bool Engine::routineRunning(RoutineHandle h) const {
    if (!h) return false;
    for (auto& s : routines_)
        if (s->id == h.id) return !s->done && !s->cancelled;
    return false;
}

std::size_t Engine::routineCount() const {
    std::size_t n = 0;
    for (auto& s : routines_)
        if (!s->done && !s->cancelled) ++n;
    return n;
}

void Engine::purgeRoutines() {
    if (resumeDepth_ != 0) return;
    bool any = false;
    for (auto& s : routines_)
        if (s->done || s->cancelled) {
            any = true;
            break;
        }
    if (!any) return;
    // Destroy children before parents so no frame outlives what it awaits.
    std::vector<std::unique_ptr<RoutineState>> keep;
    std::vector<std::unique_ptr<RoutineState>> dead;
    for (auto& s : routines_) (s->done || s->cancelled ? dead : keep).push_back(std::move(s));
    routines_ = std::move(keep);
    ++resumeDepth_;  // a destructor of a local must not purge re-entrantly
    for (auto it = dead.rbegin(); it != dead.rend(); ++it)
        if ((*it)->h) {
            (*it)->h.destroy();
            (*it)->h = {};
        }
    --resumeDepth_;
    routinesNeedPurge_ = false;
}

void Engine::runRoutines() {
    std::size_t n = routines_.size();
    for (std::size_t i = 0; i < n && i < routines_.size(); ++i) {
        RoutineState* s = routines_[i].get();
        if (s->done || s->cancelled) continue;
        bool due = false;
        switch (s->wait) {
            case RoutineState::Wait::Frame: due = s->waitFrame < time_.frame; break;
            case RoutineState::Wait::Game: due = s->waitFrame < time_.frame && time_.gameTime + kEps >= s->until; break;
            case RoutineState::Wait::Real: due = s->waitFrame < time_.frame && time_.realTime + kEps >= s->until; break;
            default: break;
        }
        if (due) resume(s);
    }
    purgeRoutines();
}

void Engine::runEndOfFrame() {
    endOfFrameScratch_.clear();
    for (auto& s : routines_)
        if (!s->done && !s->cancelled && s->wait == RoutineState::Wait::EndOfFrame) endOfFrameScratch_.push_back(s.get());
    for (RoutineState* s : endOfFrameScratch_)
        if (!s->done && !s->cancelled && s->wait == RoutineState::Wait::EndOfFrame) resume(s);
}

// ---------------------------------------------------------------- awaitables

void Routine::promise_type::unhandled_exception() {
    Log::error("A routine threw an exception; it has been stopped");
    if (state) state->cancelled = true;
}

std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(
    std::coroutine_handle<promise_type> h) noexcept {
    RoutineState* s = h.promise().state;
    s->done = true;
    RoutineState* p = s->parent;
    if (p && !s->firstStep) {
        p->child = nullptr;
        s->parent = nullptr;
        if (!p->cancelled && !p->done) {
            p->wait = RoutineState::Wait::None;
            return p->h;  // the parent goes on in the same frame
        }
    }
    return std::noop_coroutine();
}

bool Routine::await_suspend(Handle parentHandle) {
    RoutineState* parent = parentHandle.promise().state;
    Engine& e = Engine::current();
    Handle h = release();
    if (!h) return false;
    auto st = std::make_unique<RoutineState>();
    st->h = h;
    st->owner = parent->owner;
    st->id = e.nextRoutineId_++;
    h.promise().state = st.get();
    RoutineState* child = st.get();
    e.routines_.push_back(std::move(st));
    child->parent = parent;
    child->firstStep = true;
    parent->child = child;
    parent->wait = RoutineState::Wait::Child;
    e.resume(child);
    child->firstStep = false;
    if (child->done || child->cancelled) {
        parent->child = nullptr;
        child->parent = nullptr;
        if (parent->cancelled) return true;  // stays suspended; purged later
        parent->wait = RoutineState::Wait::None;
        return false;  // go on at once
    }
    return true;
}

void WaitSeconds::await_suspend(Routine::Handle h) noexcept {
    Engine& e = Engine::current();
    RoutineState* s = h.promise().state;
    s->wait = RoutineState::Wait::Game;
    s->until = e.time().gameTime + (seconds > 0 ? seconds : 0);
    s->waitFrame = e.time().frame;
}

void WaitRealSeconds::await_suspend(Routine::Handle h) noexcept {
    Engine& e = Engine::current();
    RoutineState* s = h.promise().state;
    s->wait = RoutineState::Wait::Real;
    s->until = e.time().realTime + (seconds > 0 ? seconds : 0);
    s->waitFrame = e.time().frame;
}

void WaitFrame::await_suspend(Routine::Handle h) noexcept {
    Engine& e = Engine::current();
    RoutineState* s = h.promise().state;
    s->wait = RoutineState::Wait::Frame;
    s->waitFrame = e.time().frame;
}

void WaitEndOfFrame::await_suspend(Routine::Handle h) noexcept {
    Engine& e = Engine::current();
    RoutineState* s = h.promise().state;
    s->wait = RoutineState::Wait::EndOfFrame;
    s->waitFrame = e.time().frame;
}

// ---------------------------------------------------------------- helpers

void Engine::addFrameHook(const void* key, std::function<void()> fn) {
    for (auto& [k, f] : frameHooks_)
        if (k == key) return;
    frameHooks_.emplace_back(key, std::move(fn));
}

void logMissing(const char* what) { Log::error(std::string("Missing reference: ") + what); }

void setShown(const Ref<Node>& n, bool on, const char* what) {
    if (Node* p = n.get())
        p->setShown(on);
    else
        logMissing(what);
}

}  // namespace eng
