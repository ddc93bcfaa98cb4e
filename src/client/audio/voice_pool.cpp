/*
 * Hands out the mixer's voices and turns starts, changes and stops into queued commands. A
 * generation number ties a handle to one use of a voice: once the mixer reports that number as
 * ended, the handle is stale and the voice can be taken again. Gains, pitch and master settings
 * are recorded only once queued, so a later call retries a change that a full queue dropped.
 */
#include "client/audio/voice_pool.h"

#include <chrono>
#include <cmath>

namespace client::audio {

bool VoicePool::send(const MixCommand& c) {
    if (mixer_.send(c)) return true;
    ++dropped_;
    return false;
}

bool VoicePool::playing(const VoiceHandle& h) const {
    if (h.voice < 0 || h.voice >= kVoices) return false;
    const Slot& s = slots_[h.voice];
    return s.used && s.generation == h.generation && mixer_.endedGeneration(h.voice) != h.generation;
}

int VoicePool::busy() const {
    int n = 0;
    for (int i = 0; i < kVoices; ++i) n += playing(VoiceHandle{i, slots_[i].generation});
    return n;
}

std::vector<std::string> VoicePool::playingClips() const {
    std::vector<std::string> out;
    for (int i = 0; i < kVoices; ++i)
        if (playing(VoiceHandle{i, slots_[i].generation}) && slots_[i].clip) out.push_back(slots_[i].clip->name);
    return out;
}

VoiceHandle VoicePool::start(const ClipData* clip, bool loop, Gains g, float pitch, bool timed) {
    if (!clip) return {};
    int free = -1;
    // A stopped voice stays taken until the mixer reports its end, so a stop followed at once by a
    // start uses another voice.
    for (int i = 0; i < kVoices && free < 0; ++i)
        if (!slots_[i].used || mixer_.endedGeneration(i) == slots_[i].generation) free = i;
    if (free < 0) {
        ++dropped_;
        return {};
    }
    MixCommand c;
    c.kind = MixCommand::Start;
    c.voice = std::uint8_t(free);
    c.generation = nextGeneration_++;
    // Zero is skipped on wraparound: the mixer's ended numbers begin at 0, so a use numbered 0
    // could look finished before it began.
    if (nextGeneration_ == 0) nextGeneration_ = 1;
    c.clip = clip;
    c.loop = loop;
    c.left = g.left;
    c.right = g.right;
    c.pitch = pitch;
    if (timed)
        c.stampNanos =
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
                .count();
    if (!send(c)) return {};
    // Written only after the queue took the Start; otherwise the slot would wait for an end that
    // never comes.
    slots_[free] = Slot{c.generation, true, g, pitch, clip};
    return VoiceHandle{free, c.generation};
}

void VoicePool::set(VoiceHandle& h, Gains g, float pitch) {
    if (!playing(h)) return;
    Slot& s = slots_[h.voice];
    // Compares with the values last sent, not last asked for, so slow drift still gets through: in
    // steps of 0.0004 the third call differs by 0.0012 and is sent.
    if (std::fabs(s.sent.left - g.left) < 1e-3f && std::fabs(s.sent.right - g.right) < 1e-3f &&
        std::fabs(s.pitch - pitch) < 1e-3f)
        return;
    MixCommand c;
    c.kind = MixCommand::Set;
    c.voice = std::uint8_t(h.voice);
    c.generation = h.generation;
    c.left = g.left;
    c.right = g.right;
    c.pitch = pitch;
    if (send(c)) {
        s.sent = g;
        s.pitch = pitch;
    }
}

void VoicePool::hold(const VoiceHandle& h, bool held) {
    if (!playing(h)) return;
    MixCommand c;
    c.kind = MixCommand::Hold;
    c.voice = std::uint8_t(h.voice);
    c.generation = h.generation;
    c.flag = held;
    send(c);
}

void VoicePool::stop(VoiceHandle& h) {
    if (playing(h)) {
        MixCommand c;
        c.kind = MixCommand::Stop;
        c.voice = std::uint8_t(h.voice);
        c.generation = h.generation;
        if (send(c)) slots_[h.voice].used = true;  // free once the mixer reports the end
    }
    h = {};
}

void VoicePool::master(float volume, bool paused) {
    if (volume == volume_ && paused == paused_) return;
    MixCommand c;
    c.kind = MixCommand::Master;
    c.left = volume;
    c.flag = paused;
    if (send(c)) {
        volume_ = volume;
        paused_ = paused;
    }
}

}  // namespace client::audio
