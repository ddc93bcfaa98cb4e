// Frames per second of the 3D view of every content scene at 1280 x 720, with
// and without shadows, in an offscreen GL context. Each scene is played for a
// few seconds first, so that the camera is where a player would see it from.
// One iteration is one frame, finished (glFinish), not stepped.
//   LP_NUM_THREADS=2 taskset -c 0,1 ./busgame_render_bench
// BUSGAME_RENDER_PICTURES=DIR also writes one PNG of each scene there;
// BUSGAME_CONTENT=DIR reads the scene files from another folder, and
// BUSGAME_RENDER_SCALE=F draws the 3D view at that resolution scale.

#include <benchmark/benchmark.h>

#include <GL/glcorearb.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <sys/resource.h>

#include "client/gl_context.h"
#include "client/render/scene_renderer.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "frontend/MainMenuController.h"
#include "progress/SceneList.h"
#include "scene/scenefile.h"

namespace {

constexpr int kW = 1280, kH = 720;

double processSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

struct Loaded {
    std::unique_ptr<eng::Engine> e;
    std::string scene;
};

Loaded& loaded(const std::string& scene) {
    static Loaded l;
    if (l.e && l.scene == scene) return l;
    l.e.reset();
    l.e = std::make_unique<eng::Engine>();
    l.scene = scene;
    eng::registerSceneFileLoader();
    const char* dir = std::getenv("BUSGAME_CONTENT");
    game::addGameScenes(*l.e, dir ? dir : std::string(BUSGAME_SOURCE_DIR) + "/content");
    game::MainMenuController::IsNextLevel = false;
    if (!l.e->openScene(scene)) std::fprintf(stderr, "%s: %s\n", scene.c_str(), l.e->lastSceneError().c_str());
    l.e->stepSeconds(8.0);
    return l;
}

client::SceneRenderer& renderer() {
    static client::SceneRenderer r;
    static bool ok = [] {
        std::string error;
        if (!testgl::ready(error) || !r.init(error)) {
            std::fprintf(stderr, "no renderer: %s\n", error.c_str());
            std::exit(1);
        }
        return true;
    }();
    (void)ok;
    return r;
}

void frames(benchmark::State& st, const std::string& scene, bool shadows) {
    client::SceneRenderer& r = renderer();
    Loaded& l = loaded(scene);
    client::RenderSettings s;
    s.shadows = shadows;
    if (const char* rs = std::getenv("BUSGAME_RENDER_SCALE")) s.resolutionScale = static_cast<float>(std::atof(rs));
    for (int i = 0; i < 3; ++i) r.draw(*l.e, kW, kH, s);  // warm caches and buffers
    glFinish();
    double cpu = 0;
    double work0 = processSeconds();
    for (auto _ : st) {
        r.draw(*l.e, kW, kH, s);
        glFinish();
        cpu += r.stats().cpuMs;
    }
    st.counters["fps"] = benchmark::Counter(static_cast<double>(st.iterations()), benchmark::Counter::kIsRate);
    st.counters["draws"] = r.stats().drawCalls;
    st.counters["objects"] = r.stats().objects;
    st.counters["cpu_ms"] = cpu / static_cast<double>(st.iterations());
    // CPU time of every thread (the rasteriser's too) per frame: steadier than
    // the wall clock on a shared machine. fps on two idle cores is about 2000 / work_ms.
    st.counters["work_ms"] = (processSeconds() - work0) * 1000.0 / static_cast<double>(st.iterations());
    if (const char* dir = std::getenv("BUSGAME_RENDER_PICTURES"))
        testgl::read(kW, kH).writePng(std::string(dir) + "/" + l.scene + (shadows ? "" : "-noshadows") + ".png");
}

}  // namespace

int main(int argc, char** argv) {
    eng::Log::setEcho(false);
    for (const auto& entry : game::kGameScenes)
        for (bool shadows : {true, false})
            benchmark::RegisterBenchmark((std::string("Render/") + entry.file + (shadows ? "/shadows" : "/plain")).c_str(),
                                         [name = std::string(entry.name), shadows](benchmark::State& st) {
                                             frames(st, name, shadows);
                                         })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->MinTime(1.0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
