// Delayed calls and routines: starting, resuming, stopping, and the awaitables.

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
//
// A routine's state is its promise, inside its coroutine frame. routines_
// lists the started ones in start order (the order they resume in); each
// component links its own through the states, so stopping a component's
// routines, or a whole scene's, visits only those. A handle names a slot of
// routineSlots_ and the slot's generation, so that finding a routine by its
// handle costs no search and an ended routine's handle never names another.

void Engine::track(RoutineState* s, Component* owner) {
    s->engine = this;
    s->time = &time_;
    s->owner = owner;
    s->order = nextRoutineOrder_++;
    if (freeRoutineSlots_.empty()) {
        s->slot = static_cast<std::uint32_t>(routineSlots_.size());
        routineSlots_.push_back({s, 0});
    } else {
        s->slot = freeRoutineSlots_.back();
        freeRoutineSlots_.pop_back();
        routineSlots_[s->slot].state = s;
    }
    s->ownerNext = owner->routines_;
    if (owner->routines_) owner->routines_->ownerPrev = s;
    owner->routines_ = s;
    routines_.push_back(s);
}

void Engine::untrack(RoutineState* s) {
    if (Component* o = s->owner) {
        if (s->ownerPrev)
            s->ownerPrev->ownerNext = s->ownerNext;
        else
            o->routines_ = s->ownerNext;
        if (s->ownerNext) s->ownerNext->ownerPrev = s->ownerPrev;
    }
    s->owner = nullptr;
    s->ownerPrev = s->ownerNext = nullptr;
    RoutineSlot& slot = routineSlots_[s->slot];
    slot.state = nullptr;
    ++slot.generation;
    freeRoutineSlots_.push_back(s->slot);
}

RoutineHandle Engine::handleFor(const RoutineState* s) const {
    return RoutineHandle{(static_cast<std::uint64_t>(routineSlots_[s->slot].generation) << 32) | (s->slot + 1u)};
}

RoutineState* Engine::findRoutine(RoutineHandle h) const {
    std::uint64_t low = h.id & 0xffffffffu;
    if (low == 0 || low > routineSlots_.size()) return nullptr;
    const RoutineSlot& slot = routineSlots_[low - 1];
    if (slot.generation != static_cast<std::uint32_t>(h.id >> 32)) return nullptr;
    return slot.state;
}

RoutineHandle Engine::startRoutine(Component* owner, Routine r) {
    Routine::Handle h = r.release();
    if (!h) return {};
    if (!owner->node_ || !owner->node_->active_ || owner->removed_) {
        Log::error("Routine not started: object \"" + (owner->node_ ? owner->node_->name() : std::string()) +
                   "\" is not active");
        h.destroy();
        return {};
    }
    RoutineState* s = &h.promise();
    track(s, owner);
    RoutineHandle handle = handleFor(s);
    resume(s);
    return handle;
}

void Engine::resume(RoutineState* s) {
    if (s->ended()) return;
    s->wait = RoutineState::Wait::None;
    s->waitFrame = time_.frame;  // the waits it begins now begin in this frame
    ++resumeDepth_;
    Routine::handleOf(s).resume();
    --resumeDepth_;
}

void Engine::stopRoutine(RoutineHandle h) {
    if (RoutineState* s = findRoutine(h)) {
        cancelChain(s);
        routinesNeedPurge_ = true;
    }
    if (resumeDepth_ == 0) purgeRoutines();
}

void Engine::stopRoutinesOf(Component* c) {
    bool any = false;
    for (RoutineState* s = c->routines_; s; s = s->ownerNext)
        if (!s->ended()) {
            cancelChain(s);
            any = true;
        }
    // The frames are freed at the next purge (end of the routine pass, the
    // destruction step, the end of the frame), once for a whole scene.
    if (any) routinesNeedPurge_ = true;
}

void Engine::detachRoutines(Component* c) {
    // The component is going while its routines are still listed (a purge
    // was held back): end them and forget the owner.
    for (RoutineState* s = c->routines_; s;) {
        RoutineState* next = s->ownerNext;
        cancelChain(s);
        s->owner = nullptr;
        s->ownerPrev = s->ownerNext = nullptr;
        s = next;
    }
    c->routines_ = nullptr;
    routinesNeedPurge_ = true;
}

bool Engine::routineRunning(RoutineHandle h) const {
    RoutineState* s = findRoutine(h);
    return s && !s->ended();
}

std::size_t Engine::routineCount() const {
    std::size_t n = 0;
    for (RoutineState* s : routines_)
        if (!s->ended()) ++n;
    return n;
}

void Engine::purgeRoutines() {
    // Every end and stop raises routinesNeedPurge_, so a frame in which no
    // routine ended costs nothing here.
    if (resumeDepth_ != 0 || !routinesNeedPurge_) return;
    routinesNeedPurge_ = false;
    auto firstDead = std::find_if(routines_.begin(), routines_.end(), [](RoutineState* s) { return s->ended(); });
    if (firstDead == routines_.end()) return;
    // End-of-frame waiters are listed apart; drop the dead before freeing them.
    endOfFrameScratch_.erase(std::remove_if(endOfFrameScratch_.begin(), endOfFrameScratch_.end(),
                                            [](RoutineState* s) { return s->ended(); }),
                             endOfFrameScratch_.end());
    // Keep the living in order; the dead go to the end, in order too.
    std::vector<RoutineState*>& dead = deadRoutines_;
    dead.clear();
    auto out = firstDead;
    for (auto it = firstDead; it != routines_.end(); ++it)
        if ((*it)->ended())
            dead.push_back(*it);
        else
            *out++ = *it;
    routines_.erase(out, routines_.end());
    for (RoutineState* s : dead) untrack(s);
    // Destroy children before parents (later starts first) so that no frame
    // outlives what it awaits.
    ++resumeDepth_;  // a destructor of a local must not purge re-entrantly
    for (auto it = dead.rbegin(); it != dead.rend(); ++it) Routine::handleOf(*it).destroy();
    --resumeDepth_;
    dead.clear();
}

template <bool kFetchAhead>
void Engine::resumeDue(std::size_t n) {
    const std::uint64_t frame = time_.frame;
    RoutineState* const* list = routines_.data();
    constexpr std::size_t kAhead = 16;
    for (std::size_t i = 0; i < n; ++i) {
        if constexpr (kFetchAhead) {
            // A frame's first two lines: its state and its resume point.
            if (i + kAhead < n) {
                const char* f = reinterpret_cast<const char*>(list[i + kAhead]);
                __builtin_prefetch(f);
                __builtin_prefetch(f + 64);
            }
        }
        RoutineState* s = list[i];
        bool due;
        switch (s->wait) {
            case RoutineState::Wait::Frame: due = s->waitFrame < frame; break;
            case RoutineState::Wait::Game: due = s->waitFrame < frame && time_.gameTime + kEps >= s->until; break;
            case RoutineState::Wait::Real: due = s->waitFrame < frame && time_.realTime + kEps >= s->until; break;
            default: continue;
        }
        if (!due || s->ended()) continue;
        s->wait = RoutineState::Wait::None;
        s->waitFrame = frame;
        Routine::handleOf(s).resume();
        list = routines_.data();
    }
}

void Engine::runRoutines() {
    // Routines started during the pass wait for a later frame. The list only
    // grows meanwhile: purging waits while a routine runs, and the whole pass
    // counts as running. Up to some tens of thousands of routines the frames
    // stream in well enough on their own; past that, fetching ahead pays.
    const std::size_t n = routines_.size();
    ++resumeDepth_;
    if (n > 32768)
        resumeDue<true>(n);
    else
        resumeDue<false>(n);
    --resumeDepth_;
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
    std::sort(batch.begin(), batch.end(), [](RoutineState* a, RoutineState* b) { return a->order < b->order; });
    batch.erase(std::unique(batch.begin(), batch.end()), batch.end());
    for (RoutineState* s : batch)
        if (!s->done && !s->cancelled && s->wait == RoutineState::Wait::EndOfFrame) resume(s);
    // Keep the larger buffer for the next frame.
    batch.clear();
    batch.insert(batch.end(), endOfFrameScratch_.begin(), endOfFrameScratch_.end());
    batch.swap(endOfFrameScratch_);
}

// ---------------------------------------------------------------- awaitables

namespace {
constexpr std::size_t kFrameLine = 64;
constexpr std::size_t kPooledFrame = SlotPool::kMaxSlot;
SlotPool& framePool(std::size_t size) {
    static SlotPool* pools[kPooledFrame / kFrameLine] = {};
    std::size_t k = (size + kFrameLine - 1) / kFrameLine - 1;
    if (!pools[k]) pools[k] = new SlotPool((k + 1) * kFrameLine, kFrameLine);
    return *pools[k];
}
}  // namespace

void* Routine::promise_type::operator new(std::size_t size) {
    return size <= kPooledFrame ? framePool(size).take() : ::operator new(size);
}

void Routine::promise_type::operator delete(void* p, std::size_t size) {
    if (size <= kPooledFrame)
        SlotPool::free(p);
    else
        ::operator delete(p);
}

void Routine::promise_type::unhandled_exception() {
    Log::error("A routine threw an exception; it has been stopped");
    cancelled = true;
    if (engine) engine->routinesNeedPurge_ = true;
}

std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(
    std::coroutine_handle<promise_type> h) noexcept {
    RoutineState* s = &h.promise();
    s->done = true;
    s->engine->routinesNeedPurge_ = true;
    RoutineState* p = s->parent;
    if (p && !s->firstStep) {
        p->child = nullptr;
        s->parent = nullptr;
        if (!p->ended()) {
            p->wait = RoutineState::Wait::None;
            p->waitFrame = s->waitFrame;
            return Routine::handleOf(p);  // the parent goes on in the same frame
        }
    }
    return std::noop_coroutine();
}

bool Routine::await_suspend(Handle parentHandle) {
    RoutineState* parent = &parentHandle.promise();
    Engine& e = *parent->engine;
    Handle h = release();
    if (!h) return false;
    RoutineState* child = &h.promise();
    if (!parent->owner) {
        // The owner went while this step ran: nothing new starts for it.
        h.destroy();
        return true;
    }
    e.track(child, parent->owner);
    child->parent = parent;
    child->firstStep = true;
    parent->child = child;
    parent->wait = RoutineState::Wait::Child;
    e.resume(child);
    child->firstStep = false;
    if (child->ended()) {
        parent->child = nullptr;
        child->parent = nullptr;
        if (parent->cancelled) return true;  // stays suspended; purged later
        parent->wait = RoutineState::Wait::None;
        return false;  // go on at once
    }
    return true;
}

void WaitEndOfFrame::await_suspend(Routine::Handle h) noexcept {
    RoutineState* s = &h.promise();
    Engine& e = *s->engine;
    s->wait = RoutineState::Wait::EndOfFrame;
    e.endOfFrameScratch_.push_back(s);
}


}  // namespace eng
