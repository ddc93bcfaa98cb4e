// Engine overheads against the bare minimum that does the same work, so the
// figures read as ratios whatever the machine:
//  - per-frame callbacks of N components against a loop of N real (indirect)
//    virtual calls over objects of the same size, packed one after another
//    (the goal: within 1.5x at 10,000, 2x at 100,000) and scattered;
//  - resuming N routines that wait a frame against resuming N bare
//    coroutine handles (goal: within 2x at 10,000, 3x at 100,000);
//  - unloading a scene whose N components each run a routine (goal: 30,000
//    in under 10 ms);
//  - the physics step of N moving trigger boxes against a plain grid pair
//    search over the same bounds (goal at 1,000: within 2x).
// Each engine benchmark also times its baseline in the same process and
// reports it as the counters "baseNs" (per frame) and "ratio".

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <coroutine>
#include <cstdint>
#include <memory>
#include <new>
#include <random>
#include <vector>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/registry.h"

// The baseline's classes live outside any anonymous namespace and have two
// overriders, so the compiler cannot see the whole hierarchy and must emit
// the indirect call a real virtual dispatch makes (a class with one
// overrider in an anonymous namespace gets devirtualised into a plain loop).
namespace bench_bare {
struct Base {
    virtual ~Base() = default;
    virtual void tick() = 0;
};
template <std::size_t Size>
struct Ticker : Base {
    std::uint64_t ticks = 0;
    char pad[Size > sizeof(void*) + 8 ? Size - sizeof(void*) - 8 : 1] = {};
    void tick() override { ++ticks; }
};
template <std::size_t Size>
struct OtherTicker : Ticker<Size> {
    void tick() override { this->ticks += 2; }
};
}  // namespace bench_bare

namespace {

using namespace eng;
using Clock = std::chrono::steady_clock;

// Best of several timed rounds of each of `fns`, in ns per call: the least
// disturbed figure, as the benchmark library's own one is over many
// iterations. The rounds alternate between the functions, so that a baseline
// and the engine are timed under the same conditions (the machine is shared,
// and a busy neighbour slows an indirect-call loop by a third).
template <class... F>
std::array<double, sizeof...(F)> bestNs(int calls, F&&... fns) {
    std::array<double, sizeof...(F)> best;
    best.fill(1e300);
    for (int round = 0; round < 15; ++round) {
        std::size_t k = 0;
        auto time = [&](auto& fn) {
            auto t0 = Clock::now();
            for (int i = 0; i < calls; ++i) fn();
            double ns = std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / calls;
            best[k] = std::min(best[k], ns);
            ++k;
        };
        (time(fns), ...);
    }
    return best;
}
int callsFor(std::int64_t n) { return static_cast<int>(std::max<std::int64_t>(3, 2'000'000 / n)); }

// ---------------------------------------------------------------- per-frame callbacks

struct GoalTicker : Component {
    std::uint64_t ticks = 0;
    void onFrame() override { ++ticks; }
};

using BareTicker = bench_bare::Ticker<sizeof(GoalTicker)>;
using BareOther = bench_bare::OtherTicker<sizeof(GoalTicker)>;
static_assert(sizeof(BareTicker) == sizeof(GoalTicker), "the baseline objects have the components' size");

// N baseline objects of the components' size, either packed one after
// another in one block, or each allocated on its own and followed by a
// filler allocation about the size of the object data it lives among, as
// components allocated one by one lie.
struct BareObjects {
    static_assert(sizeof(BareOther) == sizeof(BareTicker));
    std::unique_ptr<unsigned char[]> block;
    std::vector<std::unique_ptr<bench_bare::Base>> owned;
    std::vector<std::unique_ptr<char[]>> filler;
    std::vector<bench_bare::Base*> list;
    explicit BareObjects(std::int64_t n, bool scattered = false) {
        // Which overrider runs is decided at run time, so the call stays indirect.
        volatile bool otherKind = false;
        const bool other = otherKind;
        if (!scattered) {
            static_assert(alignof(BareTicker) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
            block.reset(new unsigned char[sizeof(BareTicker) * static_cast<std::size_t>(n)]);
            for (std::int64_t i = 0; i < n; ++i) {
                void* at = block.get() + sizeof(BareTicker) * static_cast<std::size_t>(i);
                list.push_back(other ? static_cast<bench_bare::Base*>(new (at) BareOther)
                                     : static_cast<bench_bare::Base*>(new (at) BareTicker));
            }
            return;
        }
        for (std::int64_t i = 0; i < n; ++i) {
            if (other)
                owned.push_back(std::make_unique<BareOther>());
            else
                owned.push_back(std::make_unique<BareTicker>());
            list.push_back(owned.back().get());
            filler.push_back(std::make_unique<char[]>(240 + static_cast<std::size_t>(i % 7) * 16));
        }
    }
    ~BareObjects() {
        if (block)
            for (bench_bare::Base* b : list) b->~Base();
    }
    BareObjects(const BareObjects&) = delete;
    BareObjects& operator=(const BareObjects&) = delete;
    [[gnu::noinline]] void frame() {
        for (bench_bare::Base* b : list) b->tick();
    }
};

void buildTickers(Engine& en, std::int64_t n) {
    // Groups of 100, as level props are grouped.
    Node* group = nullptr;
    for (std::int64_t i = 0; i < n; ++i) {
        if (i % 100 == 0) group = en.createNode("group");
        en.createNode("ticker", group)->add<GoalTicker>();
    }
}

void BM_FrameCallbacks(benchmark::State& state) {
    Log::setCapacity(1000);
    const std::int64_t n = state.range(0);
    Engine e;
    e.openScene("tickers", [n](Engine& en) { buildTickers(en, n); });
    e.stepFrames(3);
    for (auto _ : state) e.step(1.0 / 60);
    BareObjects packed(n);
    BareObjects scattered(n, true);
    auto [base, baseScattered, eng] = bestNs(callsFor(n), [&] { packed.frame(); }, [&] { scattered.frame(); },
                                             [&] { e.step(1.0 / 60); });
    state.counters["engineNs"] = eng;
    // The goal's baseline: the same call over packed objects.
    state.counters["baseNs"] = base;
    state.counters["ratio"] = eng / base;
    state.counters["scatteredBaseNs"] = baseScattered;
    state.counters["ratioScattered"] = eng / baseScattered;
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_FrameCallbacks)->Arg(1000)->Arg(10000)->Arg(100000);

void BM_BareVirtualLoop(benchmark::State& state) {
    BareObjects bare(state.range(0), state.range(1) != 0);
    for (auto _ : state) {
        bare.frame();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BareVirtualLoop)->ArgsProduct({{1000, 10000, 100000}, {0, 1}})->ArgNames({"n", "scattered"});

// ---------------------------------------------------------------- routines

struct GoalWaiter : Component {
    std::uint64_t frames = 0;
    Routine EveryFrame() {
        for (;;) {
            ++frames;
            co_await WaitFrame{};
        }
    }
    void onFirstFrame() override { startRoutine(EveryFrame()); }
};

struct BareTask {
    struct promise_type {
        BareTask get_return_object() { return {std::coroutine_handle<promise_type>::from_promise(*this)}; }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() {}
    };
    std::coroutine_handle<promise_type> h;
};
BareTask bareLoop(std::uint64_t& frames) {
    for (;;) {
        ++frames;
        co_await std::suspend_always{};
    }
}

struct BareHandles {
    std::vector<std::uint64_t> counts;
    std::vector<std::coroutine_handle<>> handles;
    explicit BareHandles(std::int64_t n) : counts(static_cast<std::size_t>(n)) {
        for (auto& c : counts) handles.push_back(bareLoop(c).h);
    }
    ~BareHandles() {
        for (auto h : handles) h.destroy();
    }
    void frame() {
        for (auto h : handles) h.resume();
    }
};

void BM_RoutinesWaitingAFrame(benchmark::State& state) {
    Log::setCapacity(1000);
    const std::int64_t n = state.range(0);
    Engine e;
    e.openScene("waiters", [n](Engine& en) {
        Node* group = nullptr;
        for (std::int64_t i = 0; i < n; ++i) {
            if (i % 100 == 0) group = en.createNode("group");
            en.createNode("waiter", group)->add<GoalWaiter>();
        }
    });
    e.stepFrames(3);
    if (e.routineCount() != static_cast<std::size_t>(n)) state.SkipWithError("routines did not start");
    for (auto _ : state) e.step(1.0 / 60);
    BareHandles bare(n);
    auto [base, eng] = bestNs(callsFor(n), [&] { bare.frame(); }, [&] { e.step(1.0 / 60); });
    state.counters["engineNs"] = eng;
    state.counters["baseNs"] = base;
    state.counters["ratio"] = eng / base;
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_RoutinesWaitingAFrame)->Arg(1000)->Arg(10000)->Arg(100000);

void BM_BareCoroutineHandles(benchmark::State& state) {
    BareHandles bare(state.range(0));
    for (auto _ : state) {
        bare.frame();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BareCoroutineHandles)->Arg(1000)->Arg(10000)->Arg(100000);

// Unloading: N components, each with a routine waiting a long time, go with
// their scene. Only the unload is timed.
struct GoalSleeper : Component {
    Routine Sleep() { co_await WaitSeconds{1e6}; }
    void onCreate() override { startRoutine(Sleep()); }
};

void BM_UnloadSceneWithRoutines(benchmark::State& state) {
    Log::setCapacity(1000);
    const std::int64_t n = state.range(0);
    Engine e;
    for (auto _ : state) {
        e.openScene("sleepers", [n](Engine& en) {
            Node* group = nullptr;
            for (std::int64_t i = 0; i < n; ++i) {
                if (i % 100 == 0) group = en.createNode("group");
                en.createNode("sleeper", group)->add<GoalSleeper>();
            }
        });
        e.step(1.0 / 60);
        if (e.routineCount() != static_cast<std::size_t>(n)) state.SkipWithError("routines did not start");
        auto t0 = Clock::now();
        e.openScene("empty", [](Engine&) {});
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
        if (e.routineCount() != 0) state.SkipWithError("routines outlived their scene");
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_UnloadSceneWithRoutines)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(30000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- triggers

// N unit trigger boxes with bodies, scattered over a square that grows with N
// so that each box meets about one other at a time, moving at up to 3 m/s;
// every 2 s the velocities turn back, so the boxes stay inside.
struct Swarm {
    std::vector<Vec3> start, velocity;
    float side = 0;
    explicit Swarm(std::int64_t n) {
        std::mt19937 rng(7);
        side = 3.0f * std::sqrt(static_cast<float>(n));
        std::uniform_real_distribution<float> pos(0, side), high(0, 2), speed(-3, 3);
        for (std::int64_t i = 0; i < n; ++i) {
            start.push_back({pos(rng), high(rng), pos(rng)});
            velocity.push_back({speed(rng), 0, speed(rng)});
        }
    }
};
constexpr int kTurnSteps = 100;  // 2 s of fixed steps
constexpr float kFixed = 0.02f;

struct GoalZone : Component {
    int enters = 0, leaves = 0;
    void onBodyEnter(Collider&) override { ++enters; }
    void onBodyLeave(Collider&) override { ++leaves; }
};

// A plain uniform grid over the known square: cells of 2 m (twice a box),
// counting sort of the boxes by the cells they touch, boxes tested within a
// cell, a pair counted only in the cell holding the corner where the two
// boxes start to overlap.
struct GridSearch {
    float cell = 2;
    int cells = 0;
    std::vector<std::uint32_t> first, slot;
    std::vector<std::uint32_t> entries;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;
    explicit GridSearch(float side) { cells = static_cast<int>(side / cell) + 4; }
    int at(float v) const { return std::clamp(static_cast<int>(std::floor(v / cell)) + 1, 0, cells - 1); }
    void run(const std::vector<Bounds>& b) {
        first.assign(static_cast<std::size_t>(cells * cells) + 1, 0);
        auto each = [&](std::size_t i, auto&& fn) {
            for (int x = at(b[i].min.x), x1 = at(b[i].max.x); x <= x1; ++x)
                for (int z = at(b[i].min.z), z1 = at(b[i].max.z); z <= z1; ++z) fn(x * cells + z);
        };
        for (std::size_t i = 0; i < b.size(); ++i) each(i, [&](int c) { ++first[static_cast<std::size_t>(c) + 1]; });
        for (std::size_t c = 1; c < first.size(); ++c) first[c] += first[c - 1];
        slot.assign(first.begin(), first.end() - 1);
        entries.resize(first.back());
        for (std::size_t i = 0; i < b.size(); ++i)
            each(i, [&](int c) { entries[slot[static_cast<std::size_t>(c)]++] = static_cast<std::uint32_t>(i); });
        pairs.clear();
        for (int c = 0; c < cells * cells; ++c) {
            std::uint32_t s = first[static_cast<std::size_t>(c)], t = first[static_cast<std::size_t>(c) + 1];
            for (std::uint32_t p = s; p < t; ++p)
                for (std::uint32_t q = p + 1; q < t; ++q) {
                    const Bounds &u = b[entries[p]], &v = b[entries[q]];
                    if (!u.overlaps(v)) continue;
                    if (at(std::max(u.min.x, v.min.x)) * cells + at(std::max(u.min.z, v.min.z)) != c) continue;
                    pairs.emplace_back(entries[p], entries[q]);
                }
        }
    }
};

void BM_TriggerBoxes(benchmark::State& state) {
    Log::setCapacity(1000);
    const std::int64_t n = state.range(0);
    Swarm swarm(n);
    Engine e;
    std::vector<RigidBody*> bodies;
    e.openScene("swarm", [&](Engine& en) {
        for (std::int64_t i = 0; i < n; ++i) {
            Node* box = en.createNode("box");
            box->setPosition(swarm.start[static_cast<std::size_t>(i)]);
            box->add<BoxCollider>([](BoxCollider& b) { b.isTrigger = true; });
            bodies.push_back(box->add<RigidBody>(
                [&](RigidBody& r) { r.velocity = swarm.velocity[static_cast<std::size_t>(i)]; }));
            box->add<GoalZone>();
        }
    });
    Physics& physics = e.physics();
    int steps = 0;
    auto engineStep = [&] {
        physics.step(e, kFixed);
        if (++steps % kTurnSteps == 0)
            for (RigidBody* r : bodies) r->velocity = r->velocity * -1.0f;
    };
    for (int i = 0; i < 10; ++i) engineStep();
    for (auto _ : state) engineStep();
    state.counters["overlaps"] = static_cast<double>(physics.overlapCount());

    // The baseline moves the same bounds the same way and searches them.
    std::vector<Bounds> bounds;
    for (RigidBody* r : bodies) bounds.push_back(r->node().get<BoxCollider>()->bounds());
    std::vector<Vec3> vel;
    for (RigidBody* r : bodies) vel.push_back(r->velocity);
    GridSearch grid(swarm.side);
    int gridSteps = 0;
    auto gridStep = [&] {
        for (std::size_t i = 0; i < bounds.size(); ++i) {
            Vec3 d = vel[i] * kFixed;
            bounds[i] = {bounds[i].min + d, bounds[i].max + d};
        }
        grid.run(bounds);
        if (++gridSteps % kTurnSteps == 0)
            for (Vec3& v : vel) v = v * -1.0f;
    };
    int calls = callsFor(n * 10);
    auto [base, eng] = bestNs(calls, gridStep, engineStep);
    state.counters["gridPairs"] = static_cast<double>(grid.pairs.size());
    state.counters["engineNs"] = eng;
    state.counters["baseNs"] = base;
    state.counters["ratio"] = eng / base;
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_TriggerBoxes)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_GridPairSearch(benchmark::State& state) {
    Swarm swarm(state.range(0));
    std::vector<Bounds> bounds;
    for (Vec3 p : swarm.start) bounds.push_back({p - Vec3{0.5f, 0.5f, 0.5f}, p + Vec3{0.5f, 0.5f, 0.5f}});
    GridSearch grid(swarm.side);
    int steps = 0;
    for (auto _ : state) {
        for (std::size_t i = 0; i < bounds.size(); ++i) {
            Vec3 d = swarm.velocity[i] * kFixed;
            bounds[i] = {bounds[i].min + d, bounds[i].max + d};
        }
        grid.run(bounds);
        if (++steps % kTurnSteps == 0)
            for (Vec3& v : swarm.velocity) v = v * -1.0f;
        benchmark::DoNotOptimize(grid.pairs.data());
    }
    state.counters["pairs"] = static_cast<double>(grid.pairs.size());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_GridPairSearch)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

REGISTER_COMPONENT(GoalTicker) {}
REGISTER_COMPONENT(GoalWaiter) {}
REGISTER_COMPONENT(GoalZone) {}
REGISTER_COMPONENT(GoalSleeper) {}
