/*
 * Keeps named assets and material properties, and finds the main camera. Assets and materials
 * share a pattern: a map looked up by name, where Assets creates the missing entry and a Material
 * getter returns a neutral value without storing anything. Camera::main() keeps no cached result;
 * each call walks the node trees afresh, ordinary roots before kept ones.
 */
#include "engine/render.h"

#include "engine/engine.h"
#include "engine/node.h"

namespace eng {

// "_MainTex" lives in its own field and never enters the map, so code that writes mainTexture
// directly and code that goes by property name see the same value.
void Material::setTexture(const std::string& prop, Texture* t) {
    if (prop == "_MainTex")
        mainTexture = t;
    else
        textures[prop] = t;
}

Texture* Material::texture(const std::string& prop) const {
    if (prop == "_MainTex") return mainTexture;
    auto it = textures.find(prop);
    return it == textures.end() ? nullptr : it->second;
}

void Material::setColor(const std::string& prop, Color c) {
    if (prop == "_Color")
        color = c;
    else
        colors[prop] = c;
}

Color Material::getColor(const std::string& prop) const {
    if (prop == "_Color") return color;
    auto it = colors.find(prop);
    // An unset colour reads as transparent black, so a caller cannot tell it from one set to {0,
    // 0, 0, 0}.
    return it == colors.end() ? Color{0, 0, 0, 0} : it->second;
}

template <class T>
static T* getOrMake(std::map<std::string, std::unique_ptr<T>>& m, const std::string& name) {
    // operator[] inserts a null pointer for a new name, which the next step fills. The object sits
    // on the heap, so pointers handed out earlier stay valid as the map grows.
    auto& p = m[name];
    if (!p) {
        p = std::make_unique<T>();
        p->name = name;
    }
    return p.get();
}

Texture* Assets::texture(const std::string& name) { return getOrMake(textures_, name); }
Sprite* Assets::sprite(const std::string& name) { return getOrMake(sprites_, name); }
Material* Assets::material(const std::string& name) { return getOrMake(materials_, name); }
AudioClip* Assets::clip(const std::string& name) { return getOrMake(clips_, name); }

namespace {
// Depth-first over active objects, as findComponents sees them, without a list.
bool findCamera(const Node* n, Camera*& first, Camera*& tagged) {
    if (!n->activeInTree()) return false;
    bool mainTag = n->tag() == "MainCamera";
    bool done = false;
    n->eachComponent([&](Component* c) {
        // Returning from the callback does not end eachComponent, so `done` makes the remaining
        // calls do nothing.
        if (done) return;
        auto* cam = dynamic_cast<Camera*>(c);
        if (!cam || !cam->activeAndEnabled()) return;
        if (mainTag) {
            tagged = cam;
            done = true;
        } else if (!first) {
            first = cam;
        }
    });
    if (done) return true;
    for (const Node* ch : n->children())
        if (findCamera(ch, first, tagged)) return true;
    return false;
}
}  // namespace

Camera* Camera::main() {
    Engine& e = Engine::current();
    Camera* first = nullptr;
    Camera* tagged = nullptr;
    for (const auto* roots : {&e.roots(), &e.keptRoots()})
        for (const Node* r : *roots)
            if (findCamera(r, first, tagged)) return tagged;
    return first;
}

}  // namespace eng
