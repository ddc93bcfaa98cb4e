#pragma once
// The mixer: a fixed set of voices, each playing one clip at a pitch with a
// left and a right gain, summed into interleaved signed 16-bit stereo. It
// runs on the audio thread and is driven only through its command queue,
// which the main thread fills once per frame; it takes no lock and never
// allocates while mixing. What the main thread needs back (a one-shot has
// ended, how long mixing takes) it reads from atomics.

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "client/audio/clip_bank.h"
#include "client/audio/command_queue.h"

namespace client::audio {

constexpr int kVoices = 64;

struct MixCommand {
    enum Kind : std::uint8_t { Start, Stop, Set, Hold, Master };
    Kind kind = Set;
    std::uint8_t voice = 0;
    bool loop = false;
    bool flag = false;             // Hold: held; Master: everything paused
    std::uint32_t generation = 0;  // Start: the number this use of the voice reports back
    const ClipData* clip = nullptr;
    float left = 0, right = 0;  // Start, Set: channel gains; Master: left = volume
    float pitch = 1;
    std::int64_t stampNanos = 0;  // Start: when it was queued (steady clock), 0 = not timed
};

class Mixer {
public:
    explicit Mixer(int outputRate = 48000);

    // ---- main thread ----
    // False when the queue is full; the command is then dropped.
    bool send(const MixCommand& c) { return queue_.push(c); }
    // The generation of the voice's last use that has ended (played out or stopped).
    std::uint32_t endedGeneration(int voice) const { return ended_[voice].load(std::memory_order_acquire); }
    std::uint64_t framesMixed() const { return frames_.load(std::memory_order_relaxed); }
    // Thread CPU time spent in mix() so far.
    std::int64_t mixNanos() const { return cpuNanos_.load(std::memory_order_relaxed); }
    // From queuing the last timed Start to the start of the block that first sounded it.
    std::int64_t lastStartDelayNanos() const { return startDelay_.load(std::memory_order_relaxed); }
    int outputRate() const { return rate_; }
    // Only while nothing mixes (before the device starts).
    void setOutputRate(int rate) { rate_ = rate > 0 ? rate : 48000; }

    // ---- audio thread ----
    // Applies queued commands, then mixes `frames` stereo frames into `out`.
    void mix(std::int16_t* out, int frames);

private:
    struct Voice {
        const ClipData* clip = nullptr;
        double pos = 0;  // in clip samples
        float pitch = 1;
        float left = 0, right = 0;              // gains now
        float targetLeft = 0, targetRight = 0;  // gains to reach by the end of the block
        std::uint32_t generation = 0;
        bool active = false, loop = false, stopping = false;
        bool holdWanted = false, held = false;  // paused: asked for, and faded out
    };
    void apply(const MixCommand& c, std::int64_t now);
    void finish(Voice& v, int index);

    int rate_;
    std::array<Voice, kVoices> voices_{};
    CommandQueue<MixCommand, 4096> queue_;
    std::array<std::atomic<std::uint32_t>, kVoices> ended_{};
    std::vector<float> acc_;
    float volume_ = 1, volumeNow_ = 0;  // fades in when the device starts
    bool paused_ = false;
    std::atomic<std::uint64_t> frames_{0};
    std::atomic<std::int64_t> cpuNanos_{0};
    std::atomic<std::int64_t> startDelay_{0};
};

}  // namespace client::audio
