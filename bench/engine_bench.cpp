// Engine costs: one frame of a typical level scene, and loading a large scene
// file. The headless demo must simulate game time at least 2000x faster than
// real time at 60 frames per game second, so a frame must cost well under
// 8 us; a large scene file should load in under 20 ms.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/registry.h"
#include "engine/render.h"
#include "scene/scenefile.h"

#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
// Counts heap allocations, so the frame benchmark can show that a frame of a
// settled scene allocates nothing.
static std::atomic<long> gAllocations{0};
void* operator new(std::size_t n) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace eng;

// A prop that turns a little every frame, like the scenes' windmills and fans.
struct BenchSpinner : Component {
    float speed = 30;
    void onFrame() override { node().turnLocal({0, speed * engine().time().deltaTime, 0}); }
};
// A controller that only reads the clock, like most per-frame game code.
struct BenchWatcher : Component {
    double seen = 0;
    Ref<Node> target;
    void onFrame() override {
        if (Node* t = target.get()) seen += t->position().x * engine().time().deltaTime;
    }
};
// A trigger listener, as the parking spots and checkpoints are.
struct BenchZone : Component {
    int enters = 0;
    void onBodyEnter(Collider&) override { ++enters; }
};
// A body driven back and forth through the level.
struct BenchShuttle : Component {
    float t = 0;
    void onPhysicsStep() override {
        t += engine().time().deltaTime;
        if (auto* b = get<RigidBody>()) b->velocity = {(static_cast<int>(t / 4) % 2 ? -10.0f : 10.0f), 0, 0};
    }
};

}  // namespace

REGISTER_COMPONENT(BenchSpinner) { t.field("speed", &BenchSpinner::speed); }
REGISTER_COMPONENT(BenchWatcher) { t.field("target", &BenchWatcher::target); }
REGISTER_COMPONENT(BenchZone) {}
REGISTER_COMPONENT(BenchShuttle) {}

namespace {

// 300 objects (30 groups of 10), 100 per-frame components, 60 colliders of
// which 20 are triggers, 2 moving bodies.
void buildLevel(Engine& en) {
    Node* bus = nullptr;
    for (int g = 0; g < 30; ++g) {
        Node* group = en.createNode("group" + std::to_string(g));
        group->setPosition({static_cast<float>(g) * 4 - 60, 0, 0});
        for (int i = 0; i < 9; ++i) {
            Node* n = en.createNode("prop" + std::to_string(i), group);
            n->setLocalPosition({0, 0, static_cast<float>(i) * 3});
            int k = g * 9 + i;
            if (k % 27 == 0) n->add<MeshRenderer>();
            if (k < 60) n->add<BenchSpinner>();
            else if (k < 100) n->add<BenchWatcher>();
            if (k % 4 == 1 && k < 240) {
                n->add<BoxCollider>([&](BoxCollider& b) { b.isTrigger = (k % 12 == 1); });
                if (k % 12 == 1) n->add<BenchZone>();
            }
        }
    }
    for (int i = 0; i < 2; ++i) {
        bus = en.createNode(i ? "traffic" : "bus");
        bus->setPosition({0, 0, static_cast<float>(i) * 6});
        bus->add<BoxCollider>([](BoxCollider& b) { b.size = {2.5f, 3, 10}; });
        bus->add<RigidBody>();
        bus->add<BenchShuttle>();
    }
    for (BenchWatcher* w : en.findComponents<BenchWatcher>()) w->target = bus;
}

void BM_LevelFrame(benchmark::State& state) {
    Log::setCapacity(1000);
    Engine e;
    e.openScene("bench", buildLevel);
    e.stepFrames(120);
    long before = gAllocations.load();
    for (auto _ : state) e.step(1.0 / 60);
    state.counters["allocsPerFrame"] =
        static_cast<double>(gAllocations.load() - before) / static_cast<double>(state.iterations());
    state.counters["objects"] = static_cast<double>(e.allNodes().size());
    state.counters["colliders"] = static_cast<double>(e.findComponents<Collider>().size());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LevelFrame);

// The same scene while a routine and a delayed call run every frame, and an
// object blinks (hidden and shown) every frame, as lamps do.
struct BenchBlinker : Component {
    Ref<Node> lamp;
    void onFrame() override {
        if (Node* l = lamp.get()) l->setShown(!l->shown());
    }
};
void BM_LevelFrameWithBlinkingLamp(benchmark::State& state) {
    Log::setCapacity(1000);
    Engine e;
    e.openScene("bench", [](Engine& en) {
        buildLevel(en);
        Node* lamp = en.createNode("lamp");
        en.createNode("blinker")->add<BenchBlinker>([lamp](BenchBlinker& b) { b.lamp = lamp; });
    });
    e.stepFrames(120);
    long before = gAllocations.load();
    for (auto _ : state) e.step(1.0 / 60);
    state.counters["allocsPerFrame"] =
        static_cast<double>(gAllocations.load() - before) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LevelFrameWithBlinkingLamp);

std::string bigSceneFile(int objects) {
    std::string s = "{\"scene\": \"Big\", \"objects\": [\n";
    for (int i = 0; i < objects; ++i) {
        std::string id = "o" + std::to_string(i);
        s += "  {\"id\": \"" + id + "\", \"name\": \"Object " + std::to_string(i) + "\"";
        if (i % 10) s += ", \"parent\": \"o" + std::to_string(i - i % 10) + "\"";
        s += ", \"position\": [" + std::to_string(i % 10) + ", 0, " + std::to_string(i / 10) + "]";
        s += ", \"rotation\": [0, " + std::to_string(i % 360) + ", 0], \"components\": [";
        s += "{\"type\": \"MeshRenderer\", \"fields\": {\"material\": \"mat" + std::to_string(i % 7) + "\"}}";
        if (i % 3 == 0) s += ", {\"type\": \"BoxCollider\", \"fields\": {\"size\": [1, 2, 3], \"isTrigger\": false}}";
        if (i % 5 == 0) s += ", {\"type\": \"BenchWatcher\", \"fields\": {\"target\": \"o0\"}}";
        if (i % 7 == 0) s += ", {\"type\": \"BenchSpinner\", \"fields\": {\"speed\": 12.5}}";
        s += "]}";
        s += i + 1 < objects ? ",\n" : "\n";
    }
    s += "]}\n";
    return s;
}

void BM_LoadSceneFile(benchmark::State& state) {
    Log::setCapacity(1000);
    Engine e;
    std::string text = bigSceneFile(static_cast<int>(state.range(0)));
    std::string error;
    for (auto _ : state) {
        // Each load also unloads the previous copy, as a scene change does.
        if (!loadSceneText(e, text, "big.json", error)) state.SkipWithError(error.c_str());
    }
    state.counters["bytes"] = static_cast<double>(text.size());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LoadSceneFile)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
