// Scenes: the scene list, requests (the last of a frame wins), background
// loads, and building a scene aside so a broken file leaves the old one running.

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

// ---------------------------------------------------------------- scenes

int Engine::addScene(SceneSource s) {
    // The new entry's index is its build position: the first scene added gets 0, the next 1.
    scenes_.push_back(std::move(s));
    return static_cast<int>(scenes_.size()) - 1;
}

// Exact match on the name. If two scenes share one, the earlier entry is found; -1 means there is
// none.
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

// Only records the position; carryOutSceneRequest() does the loading. Asking for 2 and then 5
// loads just 5. A bad position returns before the store, so an earlier request stays in force.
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

// A second call takes the place of the first: whoever holds the earlier object sees its progress
// stop, because carryOutSceneRequest() advances background_ alone. An unknown name returns null
// and leaves a running load as it was.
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
            // The local pointer keeps the object alive for the last two writes. background_ is
            // cleared before the load so that a background load started while the new scene is
            // built is not wiped out.
            auto bg = background_;
            background_.reset();
            // A plain request still waiting is dropped in favour of this switch. One made during
            // loadNow() comes after this reset and is kept.
            requestedScene_.reset();
            bool ok = loadNow(backgroundPos_);
            bg->progress = 1;
            // Set after a failed load too: done means the attempt is over, not that the scene is
            // running.
            bg->done = true;
            if (!ok) sceneRequestFailed(backgroundPos_);
            return;
        }
        // Counted from 0, progress goes 0.3, 0.6, 0.9 over three calls, so the switch comes in the
        // fourth at the earliest. The cap is the same 0.9f the test above compares with.
        background_->progress = std::min(0.9f, background_->progress + 0.3f);
    }
    if (requestedScene_) {
        int pos = *requestedScene_;
        // Cleared before loading, so that a request made while the scene is built survives for the
        // next call.
        requestedScene_.reset();
        if (!loadNow(pos)) sceneRequestFailed(pos);
    }
}

void Engine::sceneRequestFailed(int position) {
    // The failure itself is logged already (file, place, reason). A loading
    // screen may be what still runs: never leave the player there.
    if (fallbackScene_.empty()) return;
    const std::string& failed = scenes_[static_cast<std::size_t>(position)].name;
    int back = scenePosition(fallbackScene_);
    // The fallback is only requested here and loads on a later call. If the fallback itself is
    // what failed, or it is not in the list, asking again could go round for ever, so the game
    // quits instead.
    if (failed != fallbackScene_ && back >= 0) {
        Log::info("Going back to \"" + fallbackScene_ + "\"");
        requestedScene_ = back;
        return;
    }
    Log::info("Quitting: \"" + fallbackScene_ + "\" cannot be loaded");
    sceneFailedForGood_ = true;
    app_.quit();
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
        // True here means that the request was queued; whether the scene loads is not known yet.
        return true;
    }
    // This engine is the current one while the scene is built. Afterwards the previous one is put
    // back; if there was none, this one stays current.
    Engine* prev = gCurrent;
    gCurrent = this;
    // A failure goes straight back to the caller: sceneRequestFailed() is not involved, so no
    // fallback scene is requested.
    bool ok = loadNow(position);
    gCurrent = prev ? prev : this;
    return ok;
}

// The old scene is gone before build runs and build cannot report failure, so there is no way
// back. openSceneChecked() is the variant for builds that may fail. The name need not be in the
// scene list; scenePos_ is then -1.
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

// On false, error holds a reason and the old scene is still in place. A name outside the scene
// list is accepted, with position -1.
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
    // Every node from this index on is taken to be made by the build. With 40 nodes before and 43
    // after, a failure discards 40, 41 and 42, so nodes_ must not be reordered or shortened while
    // build runs.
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
    // unloadScene() destroys whatever is in roots_, so the old roots go back first and the new
    // ones wait in newRoots until it returns. In another order the scene just built would be
    // destroyed.
    roots_ = std::move(oldRoots);
    unloadScene();
    roots_.insert(roots_.begin(), newRoots.begin(), newRoots.end());
    markDirty();
    if (store_) store_->checkpoint();  // a natural pause
    sceneName_ = name;
    scenePos_ = position;
    sceneHistory_.push_back(name);
    Log::info("Scene loaded: \"" + name + "\"");
    // Comes last, when the name, position and history already describe the new scene.
    finishBuild(built);
    gCurrent = prev ? prev : this;
    return true;
}

void Engine::discardBuilt(std::size_t firstNode) {
    // Nothing a failed build made has had a callback: unlink and free silently.
    if (firstNode >= nodes_.size()) return;
    // Marks everything before any list is filtered: the predicates below read dying_ through the
    // raw pointers, so the nodes must be marked and still allocated.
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
    // The build may have hung new nodes under older ones, such as kept objects. Those child links
    // have to go, or they would point at freed nodes.
    for (std::size_t i = 0; i < firstNode; ++i) {
        auto& ch = nodes_[i]->children_;
        ch.erase(std::remove_if(ch.begin(), ch.end(), dying), ch.end());
    }
    for (std::size_t i = firstNode; i < nodes_.size(); ++i)
        for (auto& c : nodes_[i]->components_) stopRoutinesOf(c.get());
    purgeRoutines();
    // Frees the nodes, so it must follow the unlinking and the stopping of routines, which still
    // use them.
    nodes_.erase(nodes_.begin() + static_cast<std::ptrdiff_t>(firstNode), nodes_.end());
    markDirty();
}

// The position must be valid; it is not checked here. A source with only a file goes through
// replaceScene() and can fail. One with a build function uses that, even if it also names a file,
// and returns true. With neither, the result is an empty scene.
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
    // From here on the old scene cannot be brought back, unlike on the file path above.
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
    // Reached with roots left only after eight rounds. They are destroyed once more and the list
    // is then emptied by force, so unloading ends even if callbacks make new objects each time.
    if (!roots_.empty()) {
        Log::error("Objects kept being made while the scene was unloaded; " + std::to_string(roots_.size()) +
                   " are dropped");
        destroyTrees(std::vector<Node*>(roots_));
        roots_.clear();
    }
    // Destructions and removals asked for on kept objects still happen.
    runDestructions();
    // Calls whose token is still alive stay queued, so surviving objects keep theirs.
    calls_.erase(std::remove_if(calls_.begin(), calls_.end(), [](const DelayedCall& c) { return !c.token->alive; }),
                 calls_.end());
    physics_->clear();
    markDirty();
}

}  // namespace eng
