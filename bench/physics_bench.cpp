// The physics step of the largest scene, the career scene, with the bus
// driving: the whole fixed step (the solid world on Bullet, then the trigger
// pass) beside the trigger pass alone, measured in the same run. "played" is
// the scene as a player has it (one level shown); "every level" shows all
// ten levels with all their parts at once, every collider of the file taking
// part. Goal: the whole step at most 1 ms.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/physics.h"
#include "engine/ui.h"
#include "packages/bulletworld.h"
#include "packages/vehicle.h"
#include "progress/SceneList.h"
#include "scene/scenefile.h"

namespace {

using Clock = std::chrono::steady_clock;
const std::string kContent = std::string(BUSGAME_SOURCE_DIR) + "/content";

template <class F>
double bestNs(F&& fn, int calls) {
    double best = 1e300;
    for (int round = 0; round < 5; ++round) {
        auto t0 = Clock::now();
        for (int i = 0; i < calls; ++i) fn();
        best = std::min(best, std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / calls);
    }
    return best;
}

void showTree(eng::Node* n) {
    n->show();
    std::vector<eng::Node*> kids = n->children();  // showing may add objects
    for (eng::Node* c : kids) showTree(c);
}

void BM_CareerPhysicsStep(benchmark::State& state) {
    const bool everyLevel = state.range(0) != 0;
    eng::Log::setCapacity(1000);
    eng::Engine e;
    eng::registerSceneFileLoader();
    game::addGameScenes(e, kContent);
    e.store().writeInt("Mode", 3);
    e.store().writeInt("Level", 0);
    if (!e.openScene("CareerMode")) {
        state.SkipWithError("cannot open the career scene");
        return;
    }
    e.stepSeconds(0.5, 0.02);
    if (eng::Node* ok = e.findByPath("Canvas/HowToPlay/Ok"))  // past the instruction panel
        if (auto* b = ok->get<eng::UiButton>()) b->click();
    e.stepSeconds(1, 0.02);
    eng::Node* level0 = e.findByPath("Level0");
    if (!level0 || !level0->activeInTree()) {
        state.SkipWithError("level 0 did not come up");
        return;
    }
    if (everyLevel)
        for (eng::Node* r : e.roots())
            if (r->name().rfind("Level", 0) == 0) showTree(r);
    auto* vc = e.findComponent<eng::VehicleController>();
    if (!vc) {
        state.SkipWithError("no bus");
        return;
    }
    if (auto* rb = vc->node().get<eng::RigidBody>()) rb->setKinematic(false);
    vc->StartEngine();
    vc->setThrottle(1);
    vc->setSteer(0.3f);
    e.stepSeconds(2, 0.02);
    e.setTimeScale(0);  // from here only the bench steps physics

    eng::Physics& physics = e.physics();
    auto step = [&] {
        vc->onPhysicsStep();
        physics.step(e, 0.02f);
    };
    for (auto _ : state) step();
    const int calls = 500;
    double whole = bestNs(step, calls);
    double triggers = bestNs([&] { physics.triggerPass(e); }, calls);
    auto* solids = eng::BulletWorld::of(e);
    state.counters["colliders"] = static_cast<double>(e.activeColliders().size());
    state.counters["staticBodies"] = solids ? static_cast<double>(solids->staticCount()) : 0;
    state.counters["movingBodies"] = solids ? static_cast<double>(solids->bodyCount()) : 0;
    state.counters["stepUs"] = whole / 1000;
    state.counters["triggerPassUs"] = triggers / 1000;
    state.counters["stepPerTriggerPass"] = whole / triggers;
}
BENCHMARK(BM_CareerPhysicsStep)->ArgName("everyLevel")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
