#pragma once
// Timed routines: C++20 coroutines owned by a component.
//
//   eng::Routine Blink() {
//       lamp->show();
//       co_await eng::WaitSeconds{1};     // game time
//       lamp->hide();
//       co_await eng::WaitFrame{};
//       co_await OtherRoutine();          // nested: runs now, resumes when it ends
//   }
//   startRoutine(Blink());
//
// Starting a routine runs its first step at once, up to its first wait. A wait
// of N seconds resumes in the first later frame in which the clock has
// advanced by at least N; a wait of 0 lasts until the next frame. A routine
// ends when it returns, when it is stopped, when its component is removed or
// destroyed, or when its object stops being active; its locals unwind then.

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "engine/time.h"

namespace eng {

class Component;
class Engine;

// The engine's bookkeeping of one started routine. It lives inside the
// routine's coroutine frame (the promise derives from it), so resuming a
// routine touches one block of memory; the engine lists these in start order
// and each component links its own, so that ending a component's routines
// visits only those. Engine use only.
struct RoutineState {
    enum class Wait : std::uint8_t { None, Frame, Game, Real, EndOfFrame, Child };
    Engine* engine = nullptr;
    const Time* time = nullptr;         // the engine's clocks
    Component* owner = nullptr;         // null once the owner is gone
    RoutineState* parent = nullptr;     // waiting on this routine
    RoutineState* child = nullptr;      // this routine waits on it
    RoutineState* ownerPrev = nullptr;  // the owner's routines
    RoutineState* ownerNext = nullptr;
    double until = 0;
    std::uint64_t waitFrame = 0;  // the frame its current step runs in (set by whoever resumes it)
    std::uint64_t order = 0;      // start order
    std::uint32_t slot = 0;       // in the engine's handle table
    Wait wait = Wait::None;
    bool done = false;
    bool cancelled = false;
    bool firstStep = false;  // inside the first step of a nested start
    bool ended() const { return done || cancelled; }
};

class [[nodiscard]] Routine {
public:
    struct promise_type : RoutineState {
        // Frames come from pools by size, one after another and aligned to
        // cache lines, so that a pass over many routines walks memory in order.
        static void* operator new(std::size_t size);
        static void operator delete(void* p, std::size_t size);
        Routine get_return_object() { return Routine{std::coroutine_handle<promise_type>::from_promise(*this)}; }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;
    static Handle handleOf(RoutineState* s) { return Handle::from_promise(static_cast<promise_type&>(*s)); }

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (h_) h_.destroy();  // never started
    }
    Handle release() { return std::exchange(h_, {}); }

    // Awaiting a routine runs it as a nested routine of the same component.
    bool await_ready() noexcept { return false; }
    bool await_suspend(Handle parent);
    void await_resume() noexcept {}

private:
    Handle h_;
};

// Identifies a started routine; empty when none was started.
struct RoutineHandle {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    friend bool operator==(RoutineHandle a, RoutineHandle b) { return a.id == b.id; }
};

// Seconds of game time (scaled by the time scale).
struct WaitSeconds {
    double seconds;
    bool await_ready() noexcept { return false; }
    void await_suspend(Routine::Handle h) noexcept {
        RoutineState& s = h.promise();
        s.wait = RoutineState::Wait::Game;
        s.until = s.time->gameTime + (seconds > 0 ? seconds : 0);
    }
    void await_resume() noexcept {}
};

// Seconds of real time, whatever the time scale.
struct WaitRealSeconds {
    double seconds;
    bool await_ready() noexcept { return false; }
    void await_suspend(Routine::Handle h) noexcept {
        RoutineState& s = h.promise();
        s.wait = RoutineState::Wait::Real;
        s.until = s.time->realTime + (seconds > 0 ? seconds : 0);
    }
    void await_resume() noexcept {}
};

// Until the next frame's routine pass.
struct WaitFrame {
    bool await_ready() noexcept { return false; }
    void await_suspend(Routine::Handle h) noexcept { h.promise().wait = RoutineState::Wait::Frame; }
    void await_resume() noexcept {}
};

// Until the end of the current frame (after drawing).
struct WaitEndOfFrame {
    bool await_ready() noexcept { return false; }
    void await_suspend(Routine::Handle h) noexcept;
    void await_resume() noexcept {}
};

}  // namespace eng
