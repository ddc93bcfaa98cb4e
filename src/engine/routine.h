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
#include <cstdint>
#include <utility>

namespace eng {

class Component;
class Scheduler;
struct RoutineState;

class [[nodiscard]] Routine {
public:
    struct promise_type {
        RoutineState* state = nullptr;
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
    void await_suspend(Routine::Handle h) noexcept;
    void await_resume() noexcept {}
};

// Seconds of real time, whatever the time scale.
struct WaitRealSeconds {
    double seconds;
    bool await_ready() noexcept { return false; }
    void await_suspend(Routine::Handle h) noexcept;
    void await_resume() noexcept {}
};

// Until the next frame's routine pass.
struct WaitFrame {
    bool await_ready() noexcept { return false; }
    void await_suspend(Routine::Handle h) noexcept;
    void await_resume() noexcept {}
};

// Until the end of the current frame (after drawing).
struct WaitEndOfFrame {
    bool await_ready() noexcept { return false; }
    void await_suspend(Routine::Handle h) noexcept;
    void await_resume() noexcept {}
};

}  // namespace eng
