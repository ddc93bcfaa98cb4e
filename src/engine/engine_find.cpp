// Finding objects by name, tag and path; only objects active in the hierarchy are seen.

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

// Looks objects up by walking the trees under roots_ and then keptRoots_, so an ordinary root's
// match wins over a kept one's. Single lookups by name or tag stop at the first match through
// findIn, while findAllByTag filters the full depth-first list built here. Nothing is cached, so
// the cost of a lookup grows with the scene.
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
    // Pushed in reverse so that the stack pops roots, and later children, in list order: the first
    // match is the first in depth-first order.
    for (auto it = roots.rbegin(); it != roots.rend(); ++it) stack.push_back(*it);
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        // Skipping here also leaves out the whole subtree, as its children are never pushed.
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
    // allNodes lists inactive objects too, hence the test on each.
    for (Node* n : allNodes())
        if (n->activeInTree() && n->tag() == tag) out.push_back(n);
    return out;
}

// For "a/b/c" the root must be named "a" and findChild gets "b/c"; without a slash the whole path
// is a root's name.
Node* Engine::findByPath(const std::string& path) const {
    std::size_t slash = path.find('/');
    std::string head = path.substr(0, slash);
    auto search = [&](const std::vector<Node*>& roots) -> Node* {
        for (Node* r : roots)
            if (r->name() == head) {
                if (slash == std::string::npos) return r;
                // On a miss the loop goes on, since another root may share the name.
                if (Node* f = r->findChild(path.substr(slash + 1))) return f;
            }
        return nullptr;
    };
    if (Node* n = search(roots_)) return n;
    return search(keptRoots_);
}

}  // namespace eng
