/*
 * Plays the star award as a countdown: creation hides the stars, then each time the delay runs out
 * a frame either shows the next star or ends the run. currentEa is both the number shown so far
 * and the index of the next one, and isEnd stops the countdown until Reset clears it.
 */
#include "gameplay/starFxController.h"

#include <algorithm>
#include <string>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/registry.h"

namespace game {

void starFxController::onCreate() {
    myStarFxController = this;
    for (auto& star : starFX) eng::hide(star, "starFxController.starFX entry");
}

void starFxController::onFrame() {
    if (!isEnd) {
        // With ea = 2, delay = 0.5 and currentDelay = 1, stars appear at about 1 and 1.5 seconds
        // and the run ends at about 2.
        currentDelay -= eng::engine().time().deltaTime;
        if (currentDelay <= 0) {
            // A run never reaches past the stars the scene gave, even when `ea`
            // asks for more (or is negative, which would never match).
            const int count = static_cast<int>(starFX.size());
            // The range tests also guard the index used below. With ea = 5 and three stars, all
            // three appear and the fourth expiry ends the run with one error.
            const bool runOver = currentEa == ea || currentEa >= count || currentEa < 0;
            if (runOver && currentEa != ea && !reportedShort_) {
                eng::Log::error("starFxController: ea = " + std::to_string(ea) + " but starFX holds " +
                                std::to_string(count) + " star(s)");
                reportedShort_ = true;
            }
            if (runOver) {
                isEnd = true;
                currentEa = 0;
                currentDelay = delay;
            } else {
                currentDelay = delay;
                eng::show(starFX[static_cast<std::size_t>(currentEa)], "starFxController.starFX entry");
                ++currentEa;
            }
        }
    }
    // Checked outside the countdown, so the key also works after a run has ended.
    if (eng::engine().input().keyWentDown(eng::Key::Down)) Reset();
}

void starFxController::Reset() {
    // The first three, as the award screens are laid out; fewer when fewer exist.
    const std::size_t n = std::min<std::size_t>(3, starFX.size());
    for (std::size_t i = 0; i < n; ++i) eng::hide(starFX[i], "starFxController.starFX entry");
    currentEa = 0;
    isEnd = false;
    currentDelay = delay;
}

REGISTER_COMPONENT(starFxController) {
    t.field("starFX", &starFxController::starFX);
    t.field("ea", &starFxController::ea);
    t.field("currentEa", &starFxController::currentEa);
    t.field("delay", &starFxController::delay);
    t.field("currentDelay", &starFxController::currentDelay);
    t.field("isEnd", &starFxController::isEnd);
    t.op("Reset", &starFxController::Reset);
}

}  // namespace game
