// The sound's goals: mixing 32 sources takes under 2% of one core, and a hit
// is in the output within 50 ms. Run with SDL_AUDIODRIVER=disk (and
// SDL_DISKAUDIOFILE=/dev/null) where there is no sound card.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "client/audio/audio_output.h"
#include "client/audio/mixer.h"
#include "client/audio/sound_stage.h"
#include "client/audio/voice_pool.h"
#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/render.h"
#include "progress/SceneList.h"
#include "scene/scenefile.h"

using namespace client::audio;

namespace {

const ClipBank& clips() {
    static ClipBank bank = [] {
        ClipBank b;
        std::vector<std::string> problems;
        b.addFolder(defaultClipDir(), problems);
        return b;
    }();
    return bank;
}

void useDiskDriver() {
    setenv("SDL_AUDIODRIVER", "disk", 0);
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 0);
}

// One device block of 512 frames with 32 looping voices at different pitches
// and pans; the counter is the share of one core that mixing in real time takes.
void BM_Mix32Sources(benchmark::State& state) {
    Mixer mixer(48000);
    VoicePool pool(mixer);
    const char* names[] = {"vehicle/engine", "vehicle/idle", "traffic/car", "music/level", "sfx/footsteps"};
    for (int i = 0; i < 32; ++i)
        pool.start(clips().find(names[i % 5]), true, {0.1f + 0.02f * i, 0.7f - 0.015f * i}, 0.6f + 0.05f * i);
    std::vector<std::int16_t> out(512 * 2);
    mixer.mix(out.data(), 512);
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        mixer.mix(out.data(), 512);
        benchmark::DoNotOptimize(out.data());
    }
    const double perBlock = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() /
                            double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["core_percent"] = 100.0 * perBlock / (512.0 / 48000);
}
BENCHMARK(BM_Mix32Sources);

// The same on the device's own thread for two seconds of real time, from the
// thread CPU time the mixer counts: what the callback costs, SDL included.
void BM_MixingThreadWith32Sources(benchmark::State& state) {
    useDiskDriver();
    for (auto _ : state) {
        eng::Engine e;
        e.openScene("Busy", [](eng::Engine& en) {
            en.createNode("Cam")->add<eng::Camera>();
            const char* names[] = {"vehicle/engine", "vehicle/idle", "traffic/car", "music/level", "sfx/footsteps"};
            for (int i = 0; i < 32; ++i)
                en.createNode("Src")->add<eng::AudioSource>([&](eng::AudioSource& s) {
                    s.clip = en.assets().clip(names[i % 5]);
                    s.loop = true;
                    s.playOnShow = true;
                    s.spatial = i % 2;
                    s.pitch = 0.6f + 0.05f * i;
                    s.node().setPosition({float(i) - 16, 0, 10});
                });
        });
        AudioOutput out;
        std::string error;
        if (!out.open(error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        const auto t0 = std::chrono::steady_clock::now();
        const std::int64_t cpu0 = out.mixer().mixNanos();
        for (int f = 0; f < 120; ++f) {
            e.step(1.0 / 60);
            out.update(e);
            std::this_thread::sleep_until(t0 + std::chrono::microseconds(16667 * (f + 1)));
        }
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.counters["core_percent"] = 100.0 * double(out.mixer().mixNanos() - cpu0) * 1e-9 / wall;
        state.counters["voices"] = out.voices().busy();
        out.close();
    }
}
BENCHMARK(BM_MixingThreadWith32Sources)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A hit in one frame to its crash in the output: the frame's update queues
// it, the next device block mixes it, and the device plays that block within
// one more block. Hits land at random points of the device's cycle.
void BM_HitToOutput(benchmark::State& state) {
    useDiskDriver();
    eng::Log::setEcho(false);
    eng::Engine e;
    e.openScene("Lot", [](eng::Engine& en) { en.createNode("Cam")->add<eng::Camera>(); });
    AudioOutput out;
    std::string error;
    if (!out.open(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    e.step(1.0 / 60);
    out.update(e);
    const double block = double(out.bufferFrames) / out.rate;
    double worst = 0, sum = 0;
    int n = 0;
    std::srand(7);
    for (auto _ : state) {
        std::this_thread::sleep_for(std::chrono::microseconds(20000 + std::rand() % 11000));
        const std::uint64_t before = out.mixer().framesMixed();
        e.app().vibrate();
        e.step(1.0 / 60);
        out.update(e);
        while (out.mixer().framesMixed() < before + 2 * std::uint64_t(out.bufferFrames))
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        const double ms = (out.mixer().lastStartDelayNanos() * 1e-9 + block) * 1000;
        worst = std::max(worst, ms);
        sum += ms;
        ++n;
    }
    state.counters["mean_ms"] = sum / std::max(1, n);
    state.counters["worst_ms"] = worst;
    out.close();
    eng::Log::setEcho(true);
}
BENCHMARK(BM_HitToOutput)->Iterations(40)->Unit(benchmark::kMillisecond)->UseRealTime();

// The main thread's share: one frame's update of a whole career scene.
void BM_UpdateCareerScene(benchmark::State& state) {
    eng::Log::setEcho(false);
    eng::Engine e;
    eng::registerSceneFileLoader();
    game::addGameScenes(e, std::string(BUSGAME_SOURCE_DIR) + "/content");
    if (!e.openScene("CareerMode")) {
        state.SkipWithError("no career scene");
        return;
    }
    Mixer mixer(48000);
    VoicePool pool(mixer);
    SoundStage stage(pool, clips());
    std::vector<std::int16_t> out(512 * 2);
    for (int i = 0; i < 30; ++i) e.step(1.0 / 60);
    for (auto _ : state) {
        stage.update(e);
        state.PauseTiming();
        mixer.mix(out.data(), 512);  // drains the queue, as the device would
        state.ResumeTiming();
    }
    state.counters["voices"] = pool.busy();
    state.counters["objects"] = double(e.allNodes().size());
    eng::Log::setEcho(true);
}
BENCHMARK(BM_UpdateCareerScene)->Unit(benchmark::kMicrosecond);

}  // namespace
