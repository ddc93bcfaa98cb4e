// The game's own content, measured: the headless demo's speed against real
// time, and loading the scene files of content/.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "engine/engine.h"
#include "engine/log.h"
#include "playtest/playtest.h"
#include "scene/scenefile.h"
#include "progress/SceneList.h"

namespace {

const std::string kContent = std::string(BUSGAME_SOURCE_DIR) + "/content";

// Runs the demo script once per iteration; reports game seconds simulated per
// wall-clock second (the goal is at least 10,000 at 60 frames per game second).
void BM_HeadlessDemo(benchmark::State& state) {
    double gameSeconds = 0;
    for (auto _ : state) {
        eng::clearSceneFileCache();  // each iteration is one run of the program
        eng::Log::clear();
        eng::Engine e;
        eng::registerSceneFileLoader();
        game::addGameScenes(e, kContent);
        e.openScene(0);
        eng::PlaytestRunner runner(e);
        auto r = runner.runFile(kContent + "/demo.play");
        if (!r.ok) state.SkipWithError(r.message.c_str());
        gameSeconds += e.time().gameTime;
    }
    state.counters["game_s_per_wall_s"] =
        benchmark::Counter(gameSeconds, benchmark::Counter::kIsRate);
    state.counters["game_s_per_run"] = gameSeconds / static_cast<double>(state.iterations());
}
BENCHMARK(BM_HeadlessDemo)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Loads one content scene file from disk, parsed anew each time (goal: the career scene in under 4 ms).
void BM_LoadContentScene(benchmark::State& state, std::string file) {
    eng::Engine e;
    for (auto _ : state) {
        std::string err;
        if (!eng::loadSceneFile(e, kContent + "/" + file, err)) state.SkipWithError(err.c_str());
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(kContent + "/" + file));
}

int registerSceneBenches() {
    for (const auto& s : game::kGameScenes) {
        std::string file = std::string(s.file) + ".json";
        if (!std::filesystem::exists(kContent + "/" + file)) continue;
        benchmark::RegisterBenchmark(("BM_LoadContentScene/" + file).c_str(), BM_LoadContentScene, file)
            ->Unit(benchmark::kMillisecond);
    }
    return 0;
}
const int kRegistered = registerSceneBenches();

}  // namespace
