#pragma once
// The engine: owns the current scene's objects, the kept objects, the clocks,
// routines and delayed calls, physics, input, the application services and
// the progress store, and runs one frame at a time (step). The frame order is
// documented at the top of engine.cpp. Everything runs on one thread.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/app.h"
#include "engine/input.h"
#include "engine/node.h"
#include "engine/progress.h"
#include "engine/routine.h"

namespace eng {

class Collider;
class RigidBody;
class Material;
class Texture;
class Sprite;
class AudioClip;
class Assets;
class Physics;

struct Time {
    double gameTime = 0;   // seconds of scaled game time since start
    double realTime = 0;   // seconds of real time since start
    float deltaTime = 0;   // this frame's game time (capped at 1/3 s)
    float realDeltaTime = 0;
    float timeScale = 1;
    float fixedDeltaTime = 0.02f;
    float maxDeltaTime = 1.0f / 3.0f;
    std::uint64_t frame = 0;  // frames run so far; the running frame during step()
};

// How a scene is made: a file or code.
struct SceneSource {
    std::string name;
    std::string file;                              // a scene file, or
    std::function<void(Engine&)> build;            // code that creates the objects
};

// A background load: progress rises to 0.9 and stops there until activation
// is allowed; the switch then happens at the start of the next frame.
struct BackgroundLoad {
    std::string scene;
    float progress = 0;
    bool allowActivation = false;
    bool done = false;
};

struct RoutineState;

class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine components run in (the most recently constructed live one).
    static Engine& current();
    static Engine* currentOrNull();

    // ---- frames ----
    // Runs one frame of `realSeconds`. See engine.cpp for the order.
    void step(double realSeconds);
    void stepFrames(int n, double realSeconds = 1.0 / 60.0) {
        for (int i = 0; i < n; ++i) step(realSeconds);
    }
    // Steps until `seconds` of real time have passed.
    void stepSeconds(double seconds, double frame = 1.0 / 60.0);
    Time& time() { return time_; }
    const Time& time() const { return time_; }
    float timeScale() const { return time_.timeScale; }
    void setTimeScale(float s) { time_.timeScale = s < 0 ? 0 : s; }

    // ---- scene list and loading ----
    // Appends a scene to the list; its build position is its index.
    int addScene(SceneSource s);
    int addScene(const std::string& name, std::function<void(Engine&)> build) {
        return addScene(SceneSource{name, "", std::move(build)});
    }
    int addSceneFile(const std::string& name, const std::string& file) { return addScene(SceneSource{name, file, {}}); }
    const std::vector<SceneSource>& sceneList() const { return scenes_; }
    int scenePosition(const std::string& name) const;  // -1 when not listed
    // Requests a scene for the start of the next frame; the last request of a frame wins.
    void loadScene(const std::string& name);
    void loadScene(int position);
    // Starts a background load whose activation can be held back.
    std::shared_ptr<BackgroundLoad> loadSceneInBackground(const std::string& name);
    // Loads a scene now (outside step; used to open the first scene and by
    // tests). Called during a frame it becomes a request for the next frame
    // (with a warning), because unloading would free what the frame visits.
    // A listed scene file that is broken leaves the current scene running;
    // the result is then false and lastSceneError() says why.
    bool openScene(const std::string& name);
    bool openScene(int position);
    // Builds an unlisted scene from code now.
    void openScene(const std::string& name, const std::function<void(Engine&)>& build);
    // Replaces the current scene now with one made by `build`, which may fail.
    // The new objects are made in building mode while the old scene still runs
    // (no callbacks, and finding sees only the old scene). When `build`
    // returns false, what it made is discarded without a single callback, the
    // old scene stays, `error` (filled by `build`) is logged and kept as
    // lastSceneError(). Otherwise the old scene is unloaded and the new one
    // created. Outside step only. Scene files load this way.
    bool openSceneChecked(const std::string& name, const std::function<bool(Engine&, std::string& error)>& build,
                          std::string& error);
    const std::string& sceneName() const { return sceneName_; }
    int scenePositionNow() const { return scenePos_; }
    std::optional<std::string> pendingScene() const;
    // Scenes carried out so far, in order (tests and playtests read it).
    const std::vector<std::string>& sceneHistory() const { return sceneHistory_; }
    // Reports a broken scene file: file, place and reason (also logged).
    const std::string& lastSceneError() const { return lastSceneError_; }
    // Replaces how scene files are read (set by the scene file loader).
    using FileLoader = std::function<bool(Engine&, const std::string& file, std::string& error)>;
    static void setFileLoader(FileLoader f);

    // ---- objects ----
    // Creates an object under `parent` (a root when nullptr). While a scene is
    // being built, callbacks wait until the whole scene exists.
    Node* createNode(const std::string& name, Node* parent = nullptr);
    // Copies `original` and its subtree; references inside the subtree point
    // to the copies. The copy is a root unless `parent` is given.
    Node* copy(const Node& original, Vec3 position, Quat rotation, Node* parent = nullptr);
    Node* copy(const Node& original, Node* parent = nullptr);
    // Active objects only, scene order.
    Node* findByName(const std::string& name) const;
    Node* findByTag(const std::string& tag) const;
    std::vector<Node*> findAllByTag(const std::string& tag) const;
    // Object path from a root: "Canvas/Panel/Button" (active or not).
    Node* findByPath(const std::string& path) const;
    template <class T>
    T* findComponent() const {
        for (Node* r : roots_)
            if (auto* c = r->getInTreeFirst<T>()) return c;
        for (Node* r : keptRoots_)
            if (auto* c = r->getInTreeFirst<T>()) return c;
        return nullptr;
    }
    template <class T>
    std::vector<T*> findComponents() const {
        std::vector<T*> out;
        for (Node* r : roots_) {
            auto v = r->getInTree<T>();
            out.insert(out.end(), v.begin(), v.end());
        }
        for (Node* r : keptRoots_) {
            auto v = r->getInTree<T>();
            out.insert(out.end(), v.begin(), v.end());
        }
        return out;
    }
    // Colliders and rigid bodies that are enabled on active objects, in scene
    // order. Cached by structure; valid until the tree or a flag changes.
    const std::vector<Collider*>& activeColliders();
    const std::vector<RigidBody*>& activeBodies();
    const std::vector<Node*>& roots() const { return roots_; }
    const std::vector<Node*>& keptRoots() const { return keptRoots_; }
    // Every object in scene order, active or not (kept ones last).
    std::vector<Node*> allNodes() const;

    // ---- services ----
    Input& input() { return input_; }
    App& app() { return app_; }
    AudioListener& listener() { return listener_; }
    DeviceClock& clock() { return clock_; }
    Assets& assets() { return *assets_; }
    Physics& physics() { return *physics_; }
    ProgressStore& store() { return *store_; }
    void setStore(std::unique_ptr<ProgressStore> s);
    // The scene's sky material (rendering setting).
    Material* sky = nullptr;
    // A package or service of type T, created on first use and kept for the
    // engine's life (vehicle settings, ad networks, scene loader, ...).
    template <class T>
    T& service() {
        auto it = services_.find(std::type_index(typeid(T)));
        if (it == services_.end())
            it = services_.emplace(std::type_index(typeid(T)), std::shared_ptr<void>(std::make_shared<T>())).first;
        return *static_cast<T*>(it->second.get());
    }
    // Called once after every frame's drawing (the window client draws here).
    std::function<void(Engine&)> onDraw;
    // Runs `fn` once at the start of the next frame, after the scene request
    // (packages deliver their callbacks here). One pending hook per key.
    void addFrameHook(const void* key, std::function<void()> fn);

    // ---- internals used by components and routines ----
    void scheduleCall(Component* c, std::string op, double seconds);
    void cancelCalls(Component* c, std::string_view op);
    RoutineHandle startRoutine(Component* owner, Routine r);
    void stopRoutine(RoutineHandle h);
    void stopRoutinesOf(Component* c);
    bool routineRunning(RoutineHandle h) const;
    void markDirty() { ++structureVersion_; }
    bool building() const { return building_ > 0; }
    // True while step() runs a frame.
    bool stepping() const { return inStep_ > 0; }
    void requestDestroy(Node* n);
    void requestRemove(Component* c);
    void queueStart(Component* c);
    void activate(Node* n, bool active);  // lifecycle propagation (one place)
    void onSceneChildrenChanged(Node* n, Node* oldParent);
    void keep(Node* n);
    // Number of live routines (tests).
    std::size_t routineCount() const;

    struct CopyMap;  // originals to copies (engine.cpp)

private:
    friend struct Routine::promise_type::FinalAwaiter;
    friend class Routine;
    friend struct WaitSeconds;
    friend struct WaitRealSeconds;
    friend struct WaitFrame;
    friend struct WaitEndOfFrame;

    void carryOutSceneRequest();
    bool loadNow(int position);
    bool replaceScene(const std::string& name, int position,
                      const std::function<bool(Engine&, std::string&)>& build, std::string& error);
    void discardBuilt(std::size_t firstNode);
    void unloadScene();
    void destroyNow(Node* n);
    void destroyTrees(const std::vector<Node*>& tops);
    void runStarts();
    void runRoutines();
    void runDelayedCalls();
    void runEndOfFrame();
    void runDestructions();
    void rebuildLists();
    void resume(RoutineState* s);
    void purgeRoutines();
    void finishBuild(const std::vector<Node*>& newRoots);
    Node* copyTree(const Node& src, Node* parent, CopyMap& map);
    Node* copyWithPose(const Node& original, Node* parent, const Vec3* position, const Quat* rotation);

    Time time_;
    std::vector<SceneSource> scenes_;
    std::string sceneName_;
    int scenePos_ = -1;
    std::vector<std::string> sceneHistory_;
    std::string lastSceneError_;
    std::optional<int> requestedScene_;
    std::shared_ptr<BackgroundLoad> background_;
    int backgroundPos_ = -1;

    std::vector<std::unique_ptr<Node>> nodes_;  // every object, owned here
    std::vector<Node*> roots_;
    std::vector<Node*> keptRoots_;
    int building_ = 0;
    std::vector<Node*> builtRoots_;

    std::uint64_t structureVersion_ = 1, listsVersion_ = 0;
    std::vector<Component*> frameList_, lateList_, physicsList_, overlayList_, resumeList_;
    std::vector<Collider*> colliderList_;
    std::vector<RigidBody*> bodyList_;
    int inStep_ = 0;
    std::vector<Component*> scratch_;
    std::vector<Node*> walkStack_;
    std::vector<std::vector<Node*>> nodePool_;          // scratch lists (see Lease in engine.cpp)
    std::vector<std::vector<Component*>> compPool_;
    std::vector<std::size_t> dueScratch_;
    std::vector<Component*> startQueue_;
    std::vector<Node*> destroyQueue_;
    std::vector<Component*> removeQueue_;

    // routines
    std::vector<std::unique_ptr<RoutineState>> routines_;
    std::vector<RoutineState*> endOfFrameScratch_;
    std::uint64_t nextRoutineId_ = 1;
    int resumeDepth_ = 0;
    double physicsAccumulator_ = 0;
    bool routinesNeedPurge_ = false;

    struct DelayedCall {
        Component* owner;
        std::shared_ptr<LifeToken> token;
        std::string op;
        double due;
        std::uint64_t frame;
        bool cancelled = false;
    };
    std::vector<DelayedCall> calls_;

    Input input_;
    App app_;
    AudioListener listener_;
    DeviceClock clock_;
    std::unique_ptr<Assets> assets_;
    std::unique_ptr<Physics> physics_;
    std::unique_ptr<ProgressStore> store_;
    std::unordered_map<std::type_index, std::shared_ptr<void>> services_;
    std::vector<std::pair<const void*, std::function<void()>>> frameHooks_;
    Engine* previous_ = nullptr;
};

// Shorthands for game code: the current engine and its pieces.
inline Engine& engine() { return Engine::current(); }
inline ProgressStore& store() { return Engine::current().store(); }
inline Time& gameTime() { return Engine::current().time(); }

// Logs an error naming `what` when `ref` is empty; returns the target or nullptr.
template <class T>
T* need(const Ref<T>& ref, const char* what);
void logMissing(const char* what);

template <class T>
T* need(const Ref<T>& ref, const char* what) {
    T* p = ref.get();
    if (!p) logMissing(what);
    return p;
}

// Show or hide through a handle; an empty handle logs an error (a scene fault).
void setShown(const Ref<Node>& n, bool on, const char* what = "object");
inline void show(const Ref<Node>& n, const char* what = "object") { setShown(n, true, what); }
inline void hide(const Ref<Node>& n, const char* what = "object") { setShown(n, false, what); }

}  // namespace eng
