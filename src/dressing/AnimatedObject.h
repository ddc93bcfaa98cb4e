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
// shown, so a copy starts with none (they would act on the original).
struct AnimateEvent {
    std::vector<std::function<void()>> handlers;
    AnimateEvent() = default;
    AnimateEvent(const AnimateEvent&) {}
    AnimateEvent& operator=(const AnimateEvent&) { return *this; }
    void add(std::function<void()> h) { handlers.push_back(std::move(h)); }
    void clear() { handlers.clear(); }
    bool empty() const { return handlers.empty(); }
    std::size_t size() const { return handlers.size(); }
    void operator()() const {
        auto copy = handlers;  // a handler may hide the object
        for (auto& h : copy) h();
    }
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
