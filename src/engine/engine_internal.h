#pragma once
// Shared by the engine's own sources only: scratch pools and the per-frame
// dispatch loop. Nothing outside src/engine/engine*.cpp includes it.

#include <cstdint>
#include <vector>

#include "engine/engine.h"

namespace eng {

namespace detail {

// The engine running on this thread (set while it steps or builds a scene).
extern thread_local Engine* gCurrent;
Engine::FileLoader& fileLoader();
constexpr double kEps = 1e-9;

inline void cancelChain(RoutineState* s) {
    while (s) {
        s->cancelled = true;
        s = s->child;
    }
}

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
// One callback pass over `list` as it stands when the pass begins (what is
// created or shown meanwhile waits for the next pass). The pass holds the
// list's buffer; should the lists be rebuilt meanwhile, the rebuilt one is
// kept and the held one dropped, so a pass copies nothing.
template <class F>
inline void dispatch(std::vector<Component*>& list, const std::uint64_t& listsVersion, F&& call) {
    std::vector<Component*> held;
    held.swap(list);
    const std::uint64_t version = listsVersion;
    // Components of a type lie together in scene order, so the walk streams
    // through memory without help.
    for (Component* c : held) call(c);
    if (listsVersion == version) list.swap(held);
}

}  // namespace detail
}  // namespace eng
