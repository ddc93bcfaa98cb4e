#pragma once
// Sound for a run without a window: opens the audio output, feeds it after
// every frame's drawing and holds the frames to the wall clock, since sound
// plays in real time however fast the engine could step. The game program
// uses it for `--sound`; a window client calls AudioOutput itself.

#include <chrono>
#include <string>

#include "client/audio/audio_output.h"

namespace eng {
class Engine;
}

namespace client::audio {

class SoundAlong {
public:
    // Opens the device and hooks the engine's per-frame drawing callback
    // (keeping what was there). False with `error` when there is no sound.
    bool attach(eng::Engine& e, std::string& error);
    AudioOutput& output() { return out_; }

private:
    AudioOutput out_;
    std::chrono::steady_clock::time_point start_{};
    double played_ = 0;
};

}  // namespace client::audio
