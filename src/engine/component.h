#pragma once
// Base of every component. A component is attached to one scene object and
// is driven by the engine through the named callbacks below, all empty by
// default; the scene dispatches them (components never walk the tree for
// lifecycle work). Components are owned by their object; do not delete them.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/ref.h"
#include "engine/routine.h"

namespace eng {

class Node;
class Engine;
class Collider;
struct TypeInfo;
class Component;
// Binds a new component to its object (engine use).
void initComponent(Component& c, Node& n, const TypeInfo* type, std::uint32_t caps);

class Component {
public:
    Component() = default;
    // Copies carry the settings, not the identity (used when objects are copied).
    Component(const Component& o) : enabled_(o.enabled_) {}
    Component& operator=(const Component&) = delete;
    virtual ~Component();

    Node& node() const { return *node_; }
    Engine& engine() const;
    const std::shared_ptr<LifeToken>& lifeToken() const { return token_; }
    // Registered type name ("" for a type that was never registered).
    const std::string& typeName() const;
    const TypeInfo* type() const { return type_; }

    bool enabled() const { return enabled_; }
    // Disabling calls onHide and stops per-frame work; routines and delayed calls go on.
    void setEnabled(bool on);
    // Disables the component until its object is next shown, when it is
    // enabled again (and so gets its shown callback): for work that switches
    // itself off when done and starts over on every showing.
    void disableUntilShown() {
        setEnabled(false);
        enableOnShow_ = true;
    }
    // Enabled, created and on an object active in the hierarchy.
    bool activeAndEnabled() const { return visible_; }
    bool removed() const { return removed_; }

    // Removes this component at the end of the frame; onHide is called now and
    // its routines and delayed calls end now.
    void remove();

    // ---- callbacks ----
    virtual void onCreate() {}      // first time the object is active
    virtual void onShow() {}        // enabled on an active object
    virtual void onHide() {}        // disabled, object hidden, removed or destroyed
    virtual void onFirstFrame() {}  // once, before the first per-frame call
    virtual void onFrame() {}
    virtual void onLateFrame() {}
    virtual void onPhysicsStep() {}
    virtual void onBodyEnter(Collider& /*other*/) {}
    virtual void onBodyLeave(Collider& /*other*/) {}
    virtual void onOverlay() {}    // immediate-mode overlay, after drawing
    virtual void onAppResume() {}  // the application came back from the background
    virtual void onDestroyed() {}

    // ---- routines ----
    // Runs the routine's first step now. On an inactive object it does nothing
    // and logs an error.
    RoutineHandle startRoutine(Routine r);
    void stopRoutine(RoutineHandle h);
    void stopAllRoutines();
    bool routineRunning(RoutineHandle h) const;

    // ---- delayed calls ----
    // Calls the registered operation `op` of this component after `seconds` of
    // game time (negative counts as 0), enabled or not; never after removal.
    void callLater(std::string_view op, double seconds);
    void cancelCalls(std::string_view op = {});

    // First component of type T on this component's object.
    template <class T>
    T* get() const;

    // Capability bits, computed per type so the engine only visits components
    // that actually override a per-frame callback.
    enum Caps : std::uint32_t {
        kFrame = 1,
        kLateFrame = 2,
        kPhysicsStep = 4,
        kOverlay = 8,
        kAppResume = 16,
        // Engine roles, declared by a class as `static constexpr ... kEngineRole`.
        kCollider = 32,
        kBody = 64,
        kMeshEffect = 128,
    };
    std::uint32_t caps() const { return caps_; }

private:
    friend class Node;
    friend class Engine;
    friend class Scene;
    template <class T>
    friend struct TypeBuilder;
    friend void initComponent(Component&, Node&, const TypeInfo*, std::uint32_t);

    Node* node_ = nullptr;
    const TypeInfo* type_ = nullptr;
    std::shared_ptr<LifeToken> token_ = std::make_shared<LifeToken>();
    std::uint32_t caps_ = 0;
    bool enabled_ = true;
    bool enableOnShow_ = false;
    bool created_ = false;  // onCreate delivered
    bool visible_ = false;  // onShow delivered and not yet undone
    bool started_ = false;  // onFirstFrame delivered
    bool queuedStart_ = false;
    bool removed_ = false;
};

// The capability bits of T, from which callbacks T overrides.
template <class T>
constexpr std::uint32_t capsOf() {
    std::uint32_t c = 0;
    if constexpr (!std::is_same_v<decltype(&T::onFrame), void (Component::*)()>) c |= Component::kFrame;
    if constexpr (!std::is_same_v<decltype(&T::onLateFrame), void (Component::*)()>) c |= Component::kLateFrame;
    if constexpr (!std::is_same_v<decltype(&T::onPhysicsStep), void (Component::*)()>) c |= Component::kPhysicsStep;
    if constexpr (!std::is_same_v<decltype(&T::onOverlay), void (Component::*)()>) c |= Component::kOverlay;
    if constexpr (!std::is_same_v<decltype(&T::onAppResume), void (Component::*)()>) c |= Component::kAppResume;
    if constexpr (requires { T::kEngineRole; }) c |= T::kEngineRole;
    return c;
}

}  // namespace eng
