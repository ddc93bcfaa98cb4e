// Mixing notes. Gains move linearly across one block from where they were to
// their target, so volume and panning changes made once per game frame do
// not click; a stopped voice fades out over its last block, and a held one
// (paused) over the block before it stops advancing. Resampling is linear
// interpolation: the clips are 22 kHz effects and speech, and the pitch of
// the engine changes continuously, so a better kernel buys nothing audible.
// The global pause fades the sum out over one block, then holds every voice
// where it is; the global volume scales the sum. The sum is clipped softly.

#include "client/audio/mixer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>

namespace client::audio {

namespace {

std::int64_t threadCpuNanos() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return std::int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

std::int64_t steadyNanos() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

float softClip(float x) {
    // Linear up to 0.8, then bends towards 1 without a corner.
    float a = std::fabs(x);
    if (a <= 0.8f) return x;
    float y = 0.8f + 0.2f * std::tanh((a - 0.8f) / 0.2f);
    return x < 0 ? -y : y;
}

}  // namespace

Mixer::Mixer(int outputRate) : rate_(outputRate > 0 ? outputRate : 48000) {
    for (auto& e : ended_) e.store(0);
    acc_.resize(2 * 4096);
}

void Mixer::finish(Voice& v, int index) {
    v.active = false;
    v.clip = nullptr;
    ended_[index].store(v.generation, std::memory_order_release);
}

void Mixer::apply(const MixCommand& c, std::int64_t now) {
    if (c.kind == MixCommand::Master) {
        volume_ = std::clamp(c.left, 0.0f, 1.0f);
        paused_ = c.flag;
        return;
    }
    if (c.voice >= kVoices) return;
    Voice& v = voices_[c.voice];
    switch (c.kind) {
        case MixCommand::Start:
            if (!c.clip || c.clip->samples.empty()) {
                v.generation = c.generation;
                finish(v, c.voice);
                return;
            }
            v = Voice{};
            v.clip = c.clip;
            v.generation = c.generation;
            v.loop = c.loop;
            v.pitch = c.pitch;
            v.left = v.targetLeft = c.left;
            v.right = v.targetRight = c.right;
            v.active = true;
            if (c.stampNanos) startDelay_.store(now - c.stampNanos, std::memory_order_relaxed);
            break;
        case MixCommand::Stop:
            if (v.active && v.generation == c.generation) {
                v.stopping = true;
                v.targetLeft = v.targetRight = 0;
            }
            break;
        case MixCommand::Set:
            if (v.active && v.generation == c.generation && !v.stopping) {
                v.targetLeft = c.left;
                v.targetRight = c.right;
                v.pitch = c.pitch;
            }
            break;
        case MixCommand::Hold:
            if (v.active && v.generation == c.generation) v.holdWanted = c.flag;
            break;
        case MixCommand::Master:
            break;
    }
}

void Mixer::mix(std::int16_t* out, int frames) {
    const std::int64_t cpu0 = threadCpuNanos();
    MixCommand c;
    bool any = false;
    std::int64_t now = 0;
    while (queue_.pop(c)) {
        if (!any) {
            now = steadyNanos();
            any = true;
        }
        apply(c, now);
    }
    for (int done = 0; done < frames;) {
        const int n = std::min(frames - done, int(acc_.size() / 2));
        float* acc = acc_.data();
        std::fill(acc, acc + 2 * n, 0.0f);
        // A pause fades out over one block, then holds every voice where it is.
        const float master = paused_ ? 0.0f : volume_;
        if (paused_ && volumeNow_ == 0) {
            for (int vi = 0; vi < kVoices; ++vi)
                if (voices_[vi].active && voices_[vi].stopping) finish(voices_[vi], vi);
        } else {
            for (int vi = 0; vi < kVoices; ++vi) {
                Voice& v = voices_[vi];
                if (!v.active) continue;
                if (v.held) {
                    if (v.stopping) finish(v, vi);
                    if (v.holdWanted || v.stopping) continue;
                    v.held = false;  // gains are at 0: it fades back in
                }
                const float* s = v.clip->samples.data();
                const std::size_t len = v.clip->samples.size();
                const double step = double(v.pitch) * v.clip->rate / rate_;
                const float endL = v.holdWanted ? 0.0f : v.targetLeft, endR = v.holdWanted ? 0.0f : v.targetRight;
                const float dl = (endL - v.left) / n, dr = (endR - v.right) / n;
                float gl = v.left, gr = v.right;
                double pos = v.pos;
                bool ended = false;
                for (int i = 0; i < n; ++i) {
                    std::size_t i0 = std::size_t(pos);
                    if (i0 >= len) {
                        if (!v.loop) {
                            ended = true;
                            break;
                        }
                        pos = std::fmod(pos, double(len));
                        i0 = std::size_t(pos);
                    }
                    const float frac = float(pos - double(i0));
                    const std::size_t i1 = i0 + 1 < len ? i0 + 1 : (v.loop ? 0 : i0);
                    const float x = s[i0] + (s[i1] - s[i0]) * frac;
                    gl += dl;
                    gr += dr;
                    acc[2 * i] += x * gl;
                    acc[2 * i + 1] += x * gr;
                    pos += step;
                }
                v.pos = pos;
                v.left = endL;
                v.right = endR;
                v.held = v.holdWanted;
                if (ended || v.stopping) finish(v, vi);
            }
        }
        const float dv = (master - volumeNow_) / n;
        float g = volumeNow_;
        for (int i = 0; i < n; ++i) {
            g += dv;
            for (int ch = 0; ch < 2; ++ch) {
                float y = softClip(acc[2 * i + ch] * g);
                out[2 * (done + i) + ch] = std::int16_t(std::lrint(y * 32767.0f));
            }
        }
        volumeNow_ = master;
        done += n;
    }
    frames_.fetch_add(std::uint64_t(frames), std::memory_order_relaxed);
    cpuNanos_.fetch_add(threadCpuNanos() - cpu0, std::memory_order_relaxed);
}

}  // namespace client::audio
