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

RoutineHandle Engine::startRoutine(Component* owner, Routine r) {
    Routine::Handle h = r.release();
    if (!h) return {};
    if (!owner->node_ || !owner->node_->active_ || owner->removed_) {
        Log::error("Routine not started: object \"" + (owner->node_ ? owner->node_->name() : std::string()) +
                   "\" is not active");
        h.destroy();
        return {};
    }
    auto st = std::make_unique<RoutineState>();
    st->h = h;
    st->owner = owner;
    st->id = nextRoutineId_++;
    h.promise().state = st.get();
    RoutineState* s = st.get();
    routines_.push_back(std::move(st));
    resume(s);
    return RoutineHandle{s->id};
}

void Engine::resume(RoutineState* s) {
    if (s->cancelled || s->done) return;
    s->wait = RoutineState::Wait::None;
    ++resumeDepth_;
    s->h.resume();
    --resumeDepth_;
}


void Engine::stopRoutine(RoutineHandle h) {
    if (!h) return;
    for (auto& s : routines_)
        if (s->id == h.id) {
            cancelChain(s.get());
            routinesNeedPurge_ = true;
            break;
        }
    if (resumeDepth_ == 0) purgeRoutines();
}

void Engine::stopRoutinesOf(Component* c) {
    bool any = false;
    for (auto& s : routines_)
        if (s->owner == c && !s->cancelled && !s->done) {
            cancelChain(s.get());
            any = true;
        }
    // The frames are freed at the next purge (end of the routine pass, the
    // destruction step, the end of the frame); freeing them here would rebuild
    // the routine list once per component when a whole scene goes.
    if (any) routinesNeedPurge_ = true;
}

bool Engine::routineRunning(RoutineHandle h) const {
    if (!h) return false;
    for (auto& s : routines_)
        if (s->id == h.id) return !s->done && !s->cancelled;
    return false;
}

std::size_t Engine::routineCount() const {
    std::size_t n = 0;
    for (auto& s : routines_)
        if (!s->done && !s->cancelled) ++n;
    return n;
}

void Engine::purgeRoutines() {
    // Every end and stop raises routinesNeedPurge_, so a frame in which no
    // routine ended costs nothing here.
    if (resumeDepth_ != 0 || !routinesNeedPurge_) return;
    bool any = false;
    for (auto& s : routines_)
        if (s->done || s->cancelled) {
            any = true;
            break;
        }
    if (!any) {
        routinesNeedPurge_ = false;
        return;
    }
    // End-of-frame waiters are listed apart; drop the dead before freeing them.
    endOfFrameScratch_.erase(std::remove_if(endOfFrameScratch_.begin(), endOfFrameScratch_.end(),
                                            [](RoutineState* s) { return s->done || s->cancelled; }),
                             endOfFrameScratch_.end());
    // Destroy children before parents so no frame outlives what it awaits.
    std::vector<std::unique_ptr<RoutineState>> keep;
    std::vector<std::unique_ptr<RoutineState>> dead;
    for (auto& s : routines_) (s->done || s->cancelled ? dead : keep).push_back(std::move(s));
    routines_ = std::move(keep);
    ++resumeDepth_;  // a destructor of a local must not purge re-entrantly
    for (auto it = dead.rbegin(); it != dead.rend(); ++it)
        if ((*it)->h) {
            (*it)->h.destroy();
            (*it)->h = {};
        }
    --resumeDepth_;
    routinesNeedPurge_ = false;
}

void Engine::runRoutines() {
    std::size_t n = routines_.size();
    constexpr std::size_t kAhead = 8;  // states and frames lie scattered: fetch ahead
    for (std::size_t i = 0; i < n && i < routines_.size(); ++i) {
        if (i + 2 * kAhead < n) __builtin_prefetch(routines_[i + 2 * kAhead].get());
        if (i + kAhead < n) __builtin_prefetch(routines_[i + kAhead]->h.address());
        RoutineState* s = routines_[i].get();
        if (s->done || s->cancelled) continue;
        bool due = false;
        switch (s->wait) {
            case RoutineState::Wait::Frame: due = s->waitFrame < time_.frame; break;
            case RoutineState::Wait::Game: due = s->waitFrame < time_.frame && time_.gameTime + kEps >= s->until; break;
            case RoutineState::Wait::Real: due = s->waitFrame < time_.frame && time_.realTime + kEps >= s->until; break;
            default: break;
        }
        if (due) resume(s);
    }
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
    std::sort(batch.begin(), batch.end(), [](RoutineState* a, RoutineState* b) { return a->id < b->id; });
    batch.erase(std::unique(batch.begin(), batch.end()), batch.end());
    for (RoutineState* s : batch)
        if (!s->done && !s->cancelled && s->wait == RoutineState::Wait::EndOfFrame) resume(s);
    // Keep the larger buffer for the next frame.
    batch.clear();
    batch.insert(batch.end(), endOfFrameScratch_.begin(), endOfFrameScratch_.end());
    batch.swap(endOfFrameScratch_);
}

// ---------------------------------------------------------------- awaitables

void Routine::promise_type::unhandled_exception() {
    Log::error("A routine threw an exception; it has been stopped");
    if (state) {
        state->cancelled = true;
        state->owner->engine().routinesNeedPurge_ = true;
    }
}

std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(
    std::coroutine_handle<promise_type> h) noexcept {
    RoutineState* s = h.promise().state;
    s->done = true;
    s->owner->engine().routinesNeedPurge_ = true;
    RoutineState* p = s->parent;
    if (p && !s->firstStep) {
        p->child = nullptr;
        s->parent = nullptr;
        if (!p->cancelled && !p->done) {
            p->wait = RoutineState::Wait::None;
            return p->h;  // the parent goes on in the same frame
        }
    }
    return std::noop_coroutine();
}

bool Routine::await_suspend(Handle parentHandle) {
    RoutineState* parent = parentHandle.promise().state;
    Engine& e = Engine::current();
    Handle h = release();
    if (!h) return false;
    auto st = std::make_unique<RoutineState>();
    st->h = h;
    st->owner = parent->owner;
    st->id = e.nextRoutineId_++;
    h.promise().state = st.get();
    RoutineState* child = st.get();
    e.routines_.push_back(std::move(st));
    child->parent = parent;
    child->firstStep = true;
    parent->child = child;
    parent->wait = RoutineState::Wait::Child;
    e.resume(child);
    child->firstStep = false;
    if (child->done || child->cancelled) {
        parent->child = nullptr;
        child->parent = nullptr;
        if (parent->cancelled) return true;  // stays suspended; purged later
        parent->wait = RoutineState::Wait::None;
        return false;  // go on at once
    }
    return true;
}

void WaitSeconds::await_suspend(Routine::Handle h) noexcept {
    Engine& e = Engine::current();
    RoutineState* s = h.promise().state;
    s->wait = RoutineState::Wait::Game;
    s->until = e.time().gameTime + (seconds > 0 ? seconds : 0);
    s->waitFrame = e.time().frame;
}

void WaitRealSeconds::await_suspend(Routine::Handle h) noexcept {
    Engine& e = Engine::current();
    RoutineState* s = h.promise().state;
    s->wait = RoutineState::Wait::Real;
    s->until = e.time().realTime + (seconds > 0 ? seconds : 0);
    s->waitFrame = e.time().frame;
}

void WaitFrame::await_suspend(Routine::Handle h) noexcept {
    Engine& e = Engine::current();
    RoutineState* s = h.promise().state;
    s->wait = RoutineState::Wait::Frame;
    s->waitFrame = e.time().frame;
}

void WaitEndOfFrame::await_suspend(Routine::Handle h) noexcept {
    Engine& e = Engine::current();
    RoutineState* s = h.promise().state;
    s->wait = RoutineState::Wait::EndOfFrame;
    s->waitFrame = e.time().frame;
    e.endOfFrameScratch_.push_back(s);
}


}  // namespace eng
