/*
 * Chains onto the engine's draw callback to feed the audio output after each frame, then sleeps
 * until the wall clock catches up.
 */
#include "client/audio/sound_along.h"

#include <thread>

#include "engine/engine.h"

namespace client::audio {

bool SoundAlong::attach(eng::Engine& e, std::string& error) {
    if (!out_.open(error)) return false;
    start_ = std::chrono::steady_clock::now();
    played_ = 0;
    auto before = e.onDraw;
    e.onDraw = [this, before](eng::Engine& eng) {
        if (before) before(eng);
        out_.update(eng);
        played_ += eng.time().realDeltaTime;
        // Deadlines count from the start, so oversleeping one frame shortens the next wait.
        std::this_thread::sleep_until(start_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                   std::chrono::duration<double>(played_)));
    };
    return true;
}

}  // namespace client::audio
