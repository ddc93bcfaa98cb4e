#pragma once
// A scene object: name, tag, parent and ordered children, a local pose, its
// own shown flag and an ordered list of components. It is active in the
// hierarchy when it and all its ancestors are shown. The scene owns objects;
// keep Ref<Node> across frames, never a raw pointer.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/ref.h"

namespace eng {

class Engine;
struct TypeInfo;

class Node {
public:
    Node(Engine& engine, std::string name);
    ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
    // Objects come from one pool, in the order they are made.
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size);

    Engine& engine() const { return *engine_; }
    const std::shared_ptr<LifeToken>& lifeToken() const { return token_; }

    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }
    const std::string& tag() const { return tag_; }
    void setTag(std::string t) { tag_ = std::move(t); }

    // ---- hierarchy ----
    Node* parent() const { return parent_; }
    const std::vector<Node*>& children() const { return children_; }
    std::size_t childCount() const { return children_.size(); }
    // Child at `i`, or nullptr when out of range.
    Node* child(std::size_t i) const { return i < children_.size() ? children_[i] : nullptr; }
    // Position among the parent's children (or among the scene's roots).
    int siblingIndex() const;
    // Reparents; with keepWorldPose the world pose is kept, else the local one.
    // nullptr makes it a root of the scene.
    void setParent(Node* parent, bool keepWorldPose = true);
    // Depth-first search of the descendants by name ("a/b" walks a path).
    Node* findChild(const std::string& nameOrPath) const;
    bool isDescendantOf(const Node* ancestor) const;

    // ---- showing ----
    bool shown() const { return shown_; }
    bool activeInTree() const { return active_; }
    void setShown(bool on);
    void show() { setShown(true); }
    void hide() { setShown(false); }

    // ---- pose ----
    Vec3 localPosition() const { return localPos_; }
    Quat localRotation() const { return localRot_; }
    Vec3 localScale() const { return localScale_; }
    void setLocalPosition(Vec3 p) {
        localPos_ = p;
        touchPose();
    }
    void setLocalRotation(Quat q) {
        localRot_ = q;
        touchPose();
    }
    void setLocalScale(Vec3 s) {
        localScale_ = s;
        touchPose();
    }
    Vec3 position() const;
    Quat rotation() const;
    Vec3 lossyScale() const;
    void setPosition(Vec3 world);
    void setRotation(Quat world);
    void setPose(Vec3 world, Quat rot) {
        setPosition(world);
        setRotation(rot);
    }
    Vec3 eulerAngles() const { return rotation().toEuler(); }
    Vec3 forward() const { return rotation() * Vec3::forward(); }
    Vec3 right() const { return rotation() * Vec3::right(); }
    Vec3 up() const { return rotation() * Vec3::up(); }
    // Turns so that forward points at `target`.
    void lookAt(Vec3 target, Vec3 worldUp = Vec3::up());
    // Turns by Euler degrees about the local axes.
    void turnLocal(Vec3 eulerDegrees);
    // Turns about `axis` (world) through `point`; position and orientation turn together.
    void turnAround(Vec3 point, Vec3 axis, float degrees);
    // Moves the world position towards `target` by at most `maxStep`.
    void moveTowards(Vec3 target, float maxStep);
    // A stamp that grows whenever the world pose of this object may have
    // changed (its own local pose, an ancestor's, or its parent). Anything
    // derived from the world pose at stamp S is still valid while this stays
    // at or below S; compare with poseClock().
    std::uint64_t worldPoseStamp() const {
        std::uint64_t s = poseStamp_;
        for (const Node* p = parent_; p; p = p->parent_) s = p->poseStamp_ > s ? p->poseStamp_ : s;
        return s;
    }
    // The latest stamp handed out.
    static std::uint64_t poseClock() { return poseClock_; }
    // Local point to world.
    Vec3 toWorld(Vec3 local) const;
    // World point to local (the exact inverse of toWorld).
    Vec3 toLocal(Vec3 world) const;

    // ---- components ----
    // Adds a component. `init` sets fields before the creation callbacks,
    // which run at once when the object is active.
    template <class T>
    T* add(const std::function<void(T&)>& init = {});
    // Adds a component of a registered type by name; nullptr if unknown.
    Component* addByName(const std::string& type);
    template <class T>
    T* get() const {
        for (auto& c : components_)
            if (!c->removed_)
                if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> getAll() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (!c->removed_)
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    // This object and its descendants, depth-first; inactive ones only when asked.
    template <class T>
    std::vector<T*> getInTree(bool includeInactive = false) const {
        std::vector<T*> out;
        collect<T>(out, includeInactive);
        return out;
    }
    template <class T>
    T* getInTreeFirst(bool includeInactive = false) const {
        if (!includeInactive && !active_) return nullptr;
        for (auto& c : components_)
            if (!c->removed_)
                if (auto* t = dynamic_cast<T*>(c.get())) return t;
        for (Node* ch : children_)
            if (T* t = ch->getInTreeFirst<T>(includeInactive)) return t;
        return nullptr;
    }
    std::vector<Component*> components() const;
    int componentIndex(const Component* c) const;
    // Calls fn(Component*) for every component still attached, in order,
    // without allocating. fn must not add or remove components.
    template <class F>
    void eachComponent(F&& fn) const {
        for (auto& c : components_)
            if (!c->removed_) fn(c.get());
    }
    // First component still attached whose capability bits include `caps`
    // (Component::kBody, ...). No allocation, no dynamic_cast.
    Component* firstWithCaps(std::uint32_t caps) const {
        for (auto& c : components_)
            if ((c->caps_ & caps) == caps && !c->removed_) return c.get();
        return nullptr;
    }

    // Destroys this object and its children at the end of the frame.
    void destroy();
    bool destroyPending() const { return destroyPending_; }
    // Keeps this root object when another scene is loaded.
    void keepAcrossLoads();
    bool keptAcrossLoads() const { return kept_; }

private:
    friend class Engine;
    friend class Scene;
    template <class T>
    void collect(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !active_) return;
        for (auto& c : components_)
            if (!c->removed_)
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        for (Node* ch : children_) ch->collect<T>(out, includeInactive);
    }
    Component* attach(std::unique_ptr<Component> c, const TypeInfo* type, std::uint32_t caps,
                      const std::function<void(Component&)>& init);

    Engine* engine_;
    std::shared_ptr<LifeToken> token_ = std::make_shared<LifeToken>();
    std::string name_;
    std::string tag_ = "Untagged";
    Node* parent_ = nullptr;
    std::vector<Node*> children_;
    std::vector<std::unique_ptr<Component>> components_;
    Vec3 localPos_{};
    Quat localRot_{};
    Vec3 localScale_{1, 1, 1};
    bool shown_ = true;
    bool active_ = false;
    bool destroyPending_ = false;
    bool kept_ = false;
    bool dying_ = false;  // being destroyed now (engine bookkeeping)
    std::uint64_t poseStamp_ = ++poseClock_;
    static inline std::uint64_t poseClock_ = 0;
    void touchPose() { poseStamp_ = ++poseClock_; }
};

const TypeInfo* typeInfoFor(const std::type_info& t);

template <class T>
T* Node::add(const std::function<void(T&)>& init) {
    std::function<void(Component&)> wrapped;
    if (init) wrapped = [&init](Component& c) { init(static_cast<T&>(c)); };
    return static_cast<T*>(attach(makeComponent<T>(), typeInfoFor(typeid(T)), capsOf<T>(), wrapped));
}

template <class T>
T* Component::get() const {
    return node_->get<T>();
}

}  // namespace eng
