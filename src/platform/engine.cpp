// The frame loop and the lifecycle dispatch.
//
// One frame (step) runs, in this order:
//  1. a scene request of the previous frame is carried out (last wins);
//  2. real time advances by the frame's duration, game time by duration x
//     scale (the product capped at maxDeltaTime, whatever the scale);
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
// step 9 or on scene change, so snapshots never hold dangling pointers; for
// the same reason openScene() called inside a frame becomes a request.
//
// Per-frame lists (frame, late, physics step, overlay, resume, colliders,
// bodies) are rebuilt from one tree walk when the structure version changed;
// only changes that can add or drop a listed component (one with capability
// bits) bump it, so blinking a lamp does not rebuild them. Scratch vectors
// come from pools (Lease) so that a settled frame allocates nothing.
//
// Scene files are built aside (replaceScene): the new objects are made in
// building mode, where no callback runs, while the old scene is untouched; a
// failed build is discarded silently and the old scene goes on. Destruction
// is batched (destroyTrees): one pass over the objects however many roots go.
//
// Routines: a coroutine frame is destroyed only when no routine is running
// (resumeDepth_ == 0); stopping a running routine marks it cancelled and it
// is never resumed again.

#include "platform/engine.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <unordered_map>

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
void cancelChain(RoutineState* s) {
    while (s) {
        s->cancelled = true;
        s = s->child;
    }
}
// A scratch vector borrowed from a pool for the length of a scope, so that
// re-entrant passes (a callback showing another object) need no allocation.
template <class T>
struct Lease {
    std::vector<std::vector<T>>& pool;
    std::vector<T> v;
    explicit Lease(std::vector<std::vector<T>>& p) : pool(p) {
        if (!p.empty()) {
            v = std::move(p.back());
            p.pop_back();
        }
    }
    ~Lease() {
        v.clear();
        pool.push_back(std::move(v));
    }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
};
// One callback pass over a snapshot of `list`. The components lie scattered
// among their objects, so each visit would wait on memory; fetching a few
// ahead lets those waits overlap.
template <class F>
inline void dispatch(std::vector<Component*>& snapshot, const std::vector<Component*>& list, F&& call) {
    snapshot = list;
    Component* const* p = snapshot.data();
    const std::size_t n = snapshot.size();
    constexpr std::size_t kAhead = 8;
    for (std::size_t i = 0; i < n; ++i) {
        if (i + kAhead < n) __builtin_prefetch(p[i + kAhead]);
        call(p[i]);
    }
}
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
    if (!keptRoots_.empty()) destroyTrees(std::vector<Node*>(keptRoots_));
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
    if (!(realSeconds > 0)) realSeconds = 0;  // also NaN
    ++time_.frame;
    ++inStep_;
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
    // The cap applies to the frame's game time, whatever the scale.
    double gameDt = std::min(realSeconds * time_.timeScale, static_cast<double>(time_.maxDeltaTime));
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
        dispatch(scratch_, physicsList_, [](Component* c) {
            if (c->visible_ && c->started_) c->onPhysicsStep();
        });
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
        dispatch(scratch_, resumeList_, [](Component* c) {
            if (c->visible_) c->onAppResume();
        });
    }

    // 6. per-frame callbacks
    if (listsVersion_ != structureVersion_) rebuildLists();
    dispatch(scratch_, frameList_, [](Component* c) {
        if (c->visible_ && c->started_) c->onFrame();
    });

    // 7. routines, then delayed calls
    runRoutines();
    runDelayedCalls();

    // 8. starts of components that became ready, then late callbacks
    runStarts();
    if (listsVersion_ != structureVersion_) rebuildLists();
    dispatch(scratch_, lateList_, [](Component* c) {
        if (c->visible_ && c->started_) c->onLateFrame();
    });

    // 9. destructions
    runDestructions();

    // 10. drawing, overlay
    if (onDraw) onDraw(*this);
    if (listsVersion_ != structureVersion_) rebuildLists();
    dispatch(scratch_, overlayList_, [](Component* c) {
        if (c->visible_ && c->started_) c->onOverlay();
    });

    // 11. end of frame
    runEndOfFrame();
    purgeRoutines();
    if (store_) store_->commitFrame();
    --inStep_;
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
    if (inStep_ > 0) {
        // Unloading under a running pass would free what the pass still visits.
        Log::warning("Scene \"" + scenes_[static_cast<std::size_t>(position)].name +
                     "\" opened during a frame: it is loaded at the start of the next frame");
        loadScene(position);
        return true;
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
    std::vector<Node*> built;
    built.swap(builtRoots_);
    finishBuild(built);
    gCurrent = prev ? prev : this;
}

bool Engine::openSceneChecked(const std::string& name, const std::function<bool(Engine&, std::string&)>& build,
                              std::string& error) {
    return replaceScene(name, scenePosition(name), build, error);
}

bool Engine::replaceScene(const std::string& name, int position,
                          const std::function<bool(Engine&, std::string&)>& build, std::string& error) {
    // Build aside: the old roots leave roots_ so that the new ones can be told
    // apart; the old scene keeps running (nothing of it is touched).
    Engine* prev = gCurrent;
    gCurrent = this;
    std::vector<Node*> oldRoots;
    oldRoots.swap(roots_);
    std::size_t firstNew = nodes_.size();
    ++building_;
    builtRoots_.clear();
    error.clear();
    bool ok = build(*this, error);
    --building_;
    if (!ok) {
        discardBuilt(firstNew);
        roots_.insert(roots_.begin(), oldRoots.begin(), oldRoots.end());
        builtRoots_.clear();
        if (error.empty()) error = "the scene could not be built";
        lastSceneError_ = error;
        Log::error("Scene \"" + name + "\" could not be loaded: " + error);
        gCurrent = prev ? prev : this;
        return false;
    }
    std::vector<Node*> newRoots, built;
    newRoots.swap(roots_);
    built.swap(builtRoots_);
    roots_ = std::move(oldRoots);
    unloadScene();
    roots_.insert(roots_.begin(), newRoots.begin(), newRoots.end());
    markDirty();
    if (store_) store_->checkpoint();  // a natural pause
    sceneName_ = name;
    scenePos_ = position;
    sceneHistory_.push_back(name);
    Log::info("Scene loaded: \"" + name + "\"");
    finishBuild(built);
    gCurrent = prev ? prev : this;
    return true;
}

void Engine::discardBuilt(std::size_t firstNode) {
    // Nothing a failed build made has had a callback: unlink and free silently.
    if (firstNode >= nodes_.size()) return;
    for (std::size_t i = firstNode; i < nodes_.size(); ++i) {
        Node* n = nodes_[i].get();
        n->dying_ = true;
        n->token_->alive = false;
        for (auto& c : n->components_) c->token_->alive = false;
    }
    auto dying = [](Node* n) { return n->dying_; };
    auto ownerDying = [](Component* c) { return c->node_->dying_; };
    roots_.erase(std::remove_if(roots_.begin(), roots_.end(), dying), roots_.end());
    keptRoots_.erase(std::remove_if(keptRoots_.begin(), keptRoots_.end(), dying), keptRoots_.end());
    destroyQueue_.erase(std::remove_if(destroyQueue_.begin(), destroyQueue_.end(), dying), destroyQueue_.end());
    startQueue_.erase(std::remove_if(startQueue_.begin(), startQueue_.end(), ownerDying), startQueue_.end());
    removeQueue_.erase(std::remove_if(removeQueue_.begin(), removeQueue_.end(), ownerDying), removeQueue_.end());
    for (std::size_t i = 0; i < firstNode; ++i) {
        auto& ch = nodes_[i]->children_;
        ch.erase(std::remove_if(ch.begin(), ch.end(), dying), ch.end());
    }
    for (auto& s : routines_)
        if (s->owner->node_->dying_) {
            cancelChain(s.get());
            routinesNeedPurge_ = true;
        }
    purgeRoutines();
    nodes_.erase(nodes_.begin() + static_cast<std::ptrdiff_t>(firstNode), nodes_.end());
    markDirty();
}

bool Engine::loadNow(int position) {
    // A copy: building may add to the scene list.
    const SceneSource src = scenes_[static_cast<std::size_t>(position)];
    if (!src.build && !src.file.empty()) {
        // A file can be broken: build it aside so that a failure leaves the
        // current scene running.
        std::string error;
        return replaceScene(src.name, position,
                            [&src](Engine& e, std::string& err) {
                                if (!fileLoader()) {
                                    err = "no scene file loader";
                                    return false;
                                }
                                return fileLoader()(e, src.file, err);
                            },
                            error);
    }
    unloadScene();
    if (store_) store_->checkpoint();  // a natural pause
    sceneName_ = src.name;
    scenePos_ = position;
    sceneHistory_.push_back(src.name);
    Log::info("Scene loaded: \"" + src.name + "\"");
    ++building_;
    builtRoots_.clear();
    if (src.build) src.build(*this);
    --building_;
    std::vector<Node*> built;
    built.swap(builtRoots_);
    finishBuild(built);
    return true;
}

void Engine::unloadScene() {
    // Objects that destroyed callbacks make belong to the dying scene too.
    for (int round = 0; !roots_.empty() && round < 8; ++round) destroyTrees(std::vector<Node*>(roots_));
    if (!roots_.empty()) {
        Log::error("Objects kept being made while the scene was unloaded; " + std::to_string(roots_.size()) +
                   " are dropped");
        destroyTrees(std::vector<Node*>(roots_));
        roots_.clear();
    }
    // Destructions and removals asked for on kept objects still happen.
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
    // Calls scheduled while running wait for a later frame. Due calls run in
    // the order they fall due (then in the order they were made).
    std::vector<std::size_t>& due = dueScratch_;
    due.clear();
    std::size_t n = calls_.size();
    for (std::size_t i = 0; i < n; ++i) {
        DelayedCall& d = calls_[i];
        if (d.cancelled) continue;
        if (!d.token->alive || d.owner->removed_) {
            d.cancelled = true;
            continue;
        }
        if (d.frame >= time_.frame || time_.gameTime + kEps < d.due) continue;
        due.push_back(i);
    }
    if (due.size() > 1)
        std::stable_sort(due.begin(), due.end(), [this](std::size_t a, std::size_t b) { return calls_[a].due < calls_[b].due; });
    for (std::size_t k = 0; k < due.size(); ++k) {
        DelayedCall& d = calls_[due[k]];
        // Gone or cancelled by an earlier call of this pass.
        if (d.cancelled || !d.token->alive || d.owner->removed_) {
            d.cancelled = true;
            continue;
        }
        d.cancelled = true;
        Component* owner = d.owner;
        std::string op = std::move(d.op);  // `d` moves if the call schedules another
        invoke(*owner, op);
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
    // The frames are freed at the next purge (end of the routine pass, the
    // destruction step, the end of the frame); freeing them here would rebuild
    // the routine list once per component when a whole scene goes.
    if (any) routinesNeedPurge_ = true;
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
    // Every end and stop raises routinesNeedPurge_, so a frame in which no
    // routine ended costs nothing here.
    if (resumeDepth_ != 0 || !routinesNeedPurge_) return;
    bool any = false;
    for (auto& s : routines_)
        if (s->done || s->cancelled) {
            any = true;
            break;
        }
    if (!any) {
        routinesNeedPurge_ = false;
        return;
    }
    // End-of-frame waiters are listed apart; drop the dead before freeing them.
    endOfFrameScratch_.erase(std::remove_if(endOfFrameScratch_.begin(), endOfFrameScratch_.end(),
                                            [](RoutineState* s) { return s->done || s->cancelled; }),
                             endOfFrameScratch_.end());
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
    constexpr std::size_t kAhead = 8;  // states and frames lie scattered: fetch ahead
    for (std::size_t i = 0; i < n && i < routines_.size(); ++i) {
        if (i + 2 * kAhead < n) __builtin_prefetch(routines_[i + 2 * kAhead].get());
        if (i + kAhead < n) __builtin_prefetch(routines_[i + kAhead]->h.address());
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
    // endOfFrameScratch_ lists the routines that began an end-of-frame wait
    // (see WaitEndOfFrame); they resume in start order. Waits begun while
    // these run are for the next frame's end.
    if (endOfFrameScratch_.empty()) return;
    thread_local std::vector<std::vector<RoutineState*>> pool;
    Lease<RoutineState*> lease(pool);
    std::vector<RoutineState*>& batch = lease.v;
    batch.swap(endOfFrameScratch_);
    std::sort(batch.begin(), batch.end(), [](RoutineState* a, RoutineState* b) { return a->id < b->id; });
    batch.erase(std::unique(batch.begin(), batch.end()), batch.end());
    for (RoutineState* s : batch)
        if (!s->done && !s->cancelled && s->wait == RoutineState::Wait::EndOfFrame) resume(s);
    // Keep the larger buffer for the next frame.
    batch.clear();
    batch.insert(batch.end(), endOfFrameScratch_.begin(), endOfFrameScratch_.end());
    batch.swap(endOfFrameScratch_);
}

// ---------------------------------------------------------------- awaitables

void Routine::promise_type::unhandled_exception() {
    Log::error("A routine threw an exception; it has been stopped");
    if (state) {
        state->cancelled = true;
        state->owner->engine().routinesNeedPurge_ = true;
    }
}

std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(
    std::coroutine_handle<promise_type> h) noexcept {
    RoutineState* s = h.promise().state;
    s->done = true;
    s->owner->engine().routinesNeedPurge_ = true;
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
    e.endOfFrameScratch_.push_back(s);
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
