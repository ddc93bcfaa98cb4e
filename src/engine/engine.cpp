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

#include "engine/engine.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <unordered_map>

#include "engine/engine_internal.h"
#include "engine/event_tap.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/registry.h"
#include "engine/render.h"

namespace eng {

using namespace detail;

namespace detail {
thread_local Engine* gCurrent = nullptr;
Engine::FileLoader& fileLoader() {
    static Engine::FileLoader f;
    return f;
}
}  // namespace detail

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
    if (EventTap* tap = eventTap(); tap && inStep_ == 0) tap->frame(realSeconds);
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
