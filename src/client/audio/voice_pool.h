#pragma once
// The main thread's side of the mixer's voices: which are in use, for what,
// and the commands that start, move and stop them. A handle names one use
// of a voice; once that use has ended in the mixer (played out or stopped)
// the handle reads as not playing and the voice is free again.

#include <cstdint>
#include <string>
#include <vector>

#include "client/audio/mixer.h"

namespace client::audio {

struct VoiceHandle {
    int voice = -1;
    std::uint32_t generation = 0;
    explicit operator bool() const { return voice >= 0; }
};

struct Gains {
    float left = 1, right = 1;
};

class VoicePool {
public:
    explicit VoicePool(Mixer& m) : mixer_(m) {}

    // An empty handle when every voice is busy or the queue is full.
    VoiceHandle start(const ClipData* clip, bool loop, Gains g, float pitch, bool timed = false);
    // Sends only changes large enough to hear.
    void set(VoiceHandle& h, Gains g, float pitch);
    void hold(const VoiceHandle& h, bool held);
    // Stops and clears the handle.
    void stop(VoiceHandle& h);
    bool playing(const VoiceHandle& h) const;
    void master(float volume, bool paused);
    // Commands dropped because the queue was full, so far.
    int dropped() const { return dropped_; }
    int busy() const;
    // Names of the clips whose voices are playing (tests and tools).
    std::vector<std::string> playingClips() const;

private:
    struct Slot {
        std::uint32_t generation = 0;
        bool used = false;
        Gains sent{};
        float pitch = 1;
        const ClipData* clip = nullptr;
    };
    bool send(const MixCommand& c);
    Mixer& mixer_;
    Slot slots_[kVoices];
    std::uint32_t nextGeneration_ = 1;
    float volume_ = -1;
    bool paused_ = false;
    int dropped_ = 0;
};

}  // namespace client::audio
