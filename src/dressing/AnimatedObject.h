#pragma once
// A prop that spins, slides by an offset, or slides to and fro. What it does
// is decided each time it is shown, from its flags, by registering per-frame
// handlers; hiding it drops them.

#include <functional>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"

namespace game {

// Handlers without arguments. A copied object registers its own handlers when
// shown, so a copy starts with none (they would act on the original). Calling
// runs the handlers there were when the call began, every one of them, even
// if one hides the object: changes made meanwhile take effect once the call
// is over, so the list is walked in place, never copied.
struct AnimateEvent {
    std::vector<std::function<void()>> handlers;
    AnimateEvent() = default;
    AnimateEvent(const AnimateEvent&) {}
    AnimateEvent& operator=(const AnimateEvent&) { return *this; }
    void add(std::function<void()> h) {
        if (calling_ > 0)
            added_.push_back(std::move(h));
        else
            handlers.push_back(std::move(h));
    }
    void clear() {
        if (calling_ > 0) {
            cleared_ = true;
            added_.clear();
        } else {
            handlers.clear();
        }
    }
    bool empty() const { return size() == 0; }
    std::size_t size() const { return (cleared_ ? 0 : handlers.size()) + added_.size(); }
    void operator()() {
        ++calling_;
        for (std::size_t i = 0, n = handlers.size(); i < n; ++i) handlers[i]();
        if (--calling_ > 0) return;
        if (cleared_) handlers.clear();
        cleared_ = false;
        if (!added_.empty()) {
            for (auto& h : added_) handlers.push_back(std::move(h));
            added_.clear();
        }
    }

private:
    std::vector<std::function<void()>> added_;  // while calling
    int calling_ = 0;
    bool cleared_ = false;
};

class AnimatedObject : public eng::Component {
public:
    AnimateEvent OnAnimate;
    bool isRotating = false;
    eng::Vec3 rotationSpeed{};  // Euler degrees per frame about the local axes
    bool isMoving = false;
    bool isPingPong = false;  // only together with isMoving
    eng::Vec3 moveDistance{};
    float speed = 0;  // units per second of game time
    eng::Vec3 startPosition{};
    eng::Vec3 newPosition{};
    eng::Vec3 targetPosition{};

    void onShow() override;
    void onHide() override;
    void onFrame() override;

    void Rotating();
    void Moving();
    void PingPong();
};

}  // namespace game
