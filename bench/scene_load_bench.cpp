// Loading each content scene, split into its parts: a cold load reads,
// parses and checks the file, then builds it; a cached load (the same file
// again, unchanged) only builds. Both include opening the scene (creation
// callbacks) and unloading the one before. The difference is the parse.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "engine/engine.h"
#include "engine/log.h"
#include "progress/SceneList.h"
#include "scene/scenefile.h"

namespace {

const std::string kContent = std::string(BUSGAME_SOURCE_DIR) + "/content";

void BM_SceneFile(benchmark::State& state, std::string file, bool cached) {
    eng::Log::setEcho(false);
    eng::Engine e;
    eng::registerSceneFileLoader();
    e.addSceneFile("Scene", kContent + "/" + file);
    eng::clearSceneFileCache();
    if (cached && !e.openScene("Scene")) state.SkipWithError("the scene did not load");
    for (auto _ : state) {
        if (!cached) eng::clearSceneFileCache();
        if (!e.openScene("Scene")) {
            state.SkipWithError(e.lastSceneError().c_str());
            break;
        }
        eng::Log::clear();
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(kContent + "/" + file));
    eng::clearSceneFileCache();
}

int registerBenches() {
    for (const auto& s : game::kGameScenes) {
        std::string file = std::string(s.file) + ".json";
        if (!std::filesystem::exists(kContent + "/" + file)) continue;
        benchmark::RegisterBenchmark(("BM_SceneFileCold/" + file).c_str(), BM_SceneFile, file, false)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_SceneFileCached/" + file).c_str(), BM_SceneFile, file, true)
            ->Unit(benchmark::kMillisecond);
    }
    return 0;
}
const int kRegistered = registerBenches();

}  // namespace
