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

}  // namespace detail
}  // namespace eng
