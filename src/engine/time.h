#pragma once
// The engine's clocks, as components and routines read them.

#include <cstdint>

namespace eng {

struct Time {
    double gameTime = 0;  // seconds of scaled game time since start
    double realTime = 0;  // seconds of real time since start
    float deltaTime = 0;  // this frame's game time (capped at 1/3 s)
    float realDeltaTime = 0;
    float timeScale = 1;
    float fixedDeltaTime = 0.02f;
    float maxDeltaTime = 1.0f / 3.0f;
    std::uint64_t frame = 0;  // frames run so far; the running frame during step()
};

}  // namespace eng
