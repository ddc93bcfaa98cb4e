// One frame runs its eleven steps in order; time, input and physics steps
// follow the frame's duration and the time scale.
#include "engine_world.h"

#include <cmath>

using namespace eng;
using namespace enginetest;

namespace {

Routine frameThenEndOfFrame(EngineProbe* p) {
    co_await WaitFrame{};
    p->rec("routine");
    co_await WaitEndOfFrame{};
    p->rec("endOfFrame");
}

}  // namespace

TEST(EngineFrame, RunsItsStepsInOrder) {
    World w;
    w.frame = 0.02;  // exactly one physics step per frame
    EngineProbe* k = nullptr;
    EngineProbe* b = nullptr;
    Node* bus = nullptr;
    w.e.addScene("A", [&](Engine& en) {
        World::probe(en, "a");
        k = World::probe(en, "k");
        k->node().keepAcrossLoads();
        Node* trig = en.createNode("trig");
        trig->add<BoxCollider>([](BoxCollider& c) { c.isTrigger = true; });
        trig->add<EngineProbe>([](EngineProbe& p) {
            p.label = "trig";
            p.only = {"enter:bus"};
        });
        trig->keepAcrossLoads();
        bus = en.createNode("bus");
        bus->setPosition({-1.5f, 0, 0});
        bus->add<BoxCollider>();
        bus->add<RigidBody>();
        bus->keepAcrossLoads();
    });
    w.e.addScene("B", [&](Engine& en) { b = World::probe(en, "b"); });
    ASSERT_TRUE(w.e.openScene("A"));
    w.step(2);

    // Made between frames: a routine waiting a frame, a call due now, a key
    // tap, a scene request — all for the next frame.
    k->startRoutine(frameThenEndOfFrame(k));
    k->callLater("Ping", 0);
    w.e.input().tapKey(Key::Space);
    w.e.loadScene("B");
    double before = w.e.time().gameTime;
    k->on["physics"] = [&](EngineProbe& self) {
        Engine& e = self.engine();
        self.rec(std::string("clock:") + (std::abs(e.time().gameTime - (before + 0.02)) < 1e-6 ? "advanced" : "not"));
        self.rec(std::string("key:") + (e.input().keyWentDown(Key::Space) ? "down" : "up"));
        bus->get<RigidBody>()->velocity = {50, 0, 0};  // into the trigger within this step
    };
    k->on["frame"] = [&](EngineProbe& self) {
        self.on.erase("frame");
        World::probe(self.engine(), "late1");
        b->node().destroy();
    };
    w.e.onDraw = [](Engine&) { trace().push_back("draw"); };
    // b's first frame sees this frame's input.
    w.e.addFrameHook(&w, [&] {
        b->on["first"] = [](EngineProbe& self) {
            self.rec(std::string("key:") + (self.engine().input().keyWentDown(Key::Space) ? "down" : "up"));
        };
    });

    trace().clear();
    w.step();
    std::vector<std::string> want = {
        // 1. the request: the old scene goes (kept objects stay), the new one is created
        "a.hide", "a.destroyed", "b.create", "b.show",
        // 2.-3. clocks, then the physics step: its callbacks, body motion, trigger enters
        "k.physics", "k.clock:advanced", "k.key:up", "trig.enter:bus",
        // 4.-5. input is current; first-frame callbacks
        "b.first", "b.key:down",
        // 6. per-frame in scene order; what is made during the pass is not visited
        "b.frame", "k.frame", "late1.create", "late1.show",
        // 7. routines, then delayed calls
        "k.routine", "k.Ping",
        // 8. first frames of what became ready, then late callbacks
        "late1.first", "b.late", "late1.late", "k.late",
        // 9. destructions
        "b.hide", "b.destroyed",
        // 10. drawing, overlay
        "draw", "late1.overlay", "k.overlay",
        // 11. end-of-frame waits
        "k.endOfFrame"};
    EXPECT_EQ(trace(), want);
}

TEST(EngineFrame, AnAxisTakesEffectNextFrameAndStaysUntilSetAgain) {
    World w;
    w.open([](Engine&) {});
    Input& in = w.e.input();
    in.setAxis(Axis::Steer, -0.4f);
    EXPECT_EQ(in.axis(Axis::Steer), 0.0f);  // queued until the next frame
    w.step();
    EXPECT_FLOAT_EQ(in.axis(Axis::Steer), -0.4f);
    w.step();
    EXPECT_FLOAT_EQ(in.axis(Axis::Steer), -0.4f);
    struct Case { float in, out; };
    for (Case c : {Case{3, 1}, Case{-7, -1}, Case{std::nanf(""), 0}, Case{0, 0}}) {
        in.setAxis(Axis::Steer, c.in);
        w.step();
        EXPECT_EQ(in.axis(Axis::Steer), c.out) << c.in;
    }
}

TEST(EngineFrame, InputWentDownHoldsForExactlyOneFrame) {
    World w;
    w.open([](Engine&) {});
    Input& in = w.e.input();
    in.tapKey(Key::Escape);
    EXPECT_FALSE(in.keyWentDown(Key::Escape));  // queued until the next frame
    w.step();
    EXPECT_TRUE(in.keyWentDown(Key::Escape));
    w.step();
    EXPECT_FALSE(in.keyWentDown(Key::Escape));
    EXPECT_FALSE(in.keyHeld(Key::Escape));

    in.pressKey(Key::N);
    w.step();
    EXPECT_TRUE(in.keyWentDown(Key::N));
    w.step();
    EXPECT_FALSE(in.keyWentDown(Key::N));
    EXPECT_TRUE(in.keyHeld(Key::N));

    in.setTouches({Touch{1, {10, 10}, {}, TouchPhase::Began}});
    w.step();
    EXPECT_TRUE(in.primaryWentDown());
    w.step();
    EXPECT_FALSE(in.primaryWentDown());
    ASSERT_EQ(in.touchCount(), 1);
    EXPECT_EQ(in.touches()[0].phase, TouchPhase::Stationary);
    in.setTouches({Touch{1, {10, 10}, {}, TouchPhase::Ended}});
    w.step();
    EXPECT_EQ(in.touchCount(), 1);
    w.step();
    EXPECT_EQ(in.touchCount(), 0);  // a lifted finger is gone the frame after
}

// ---- time ----

struct ClockCase {
    const char* name;
    float scale;
    double frame;
    int frames;
    double gameTime, realTime;
};

class EngineTime : public ::testing::TestWithParam<ClockCase> {};

TEST_P(EngineTime, GameTimeIsScaledRealTimeCappedPerFrame) {
    const ClockCase& c = GetParam();
    World w;
    w.open([](Engine&) {});
    EXPECT_FLOAT_EQ(w.e.timeScale(), 1);  // starts at 1
    w.e.setTimeScale(c.scale);
    w.e.stepFrames(c.frames, c.frame);
    EXPECT_NEAR(w.e.time().gameTime, c.gameTime, 1e-6);  // the cap is a float
    EXPECT_NEAR(w.e.time().realTime, c.realTime, 1e-9);
    EXPECT_LE(w.e.time().deltaTime, 1.0f / 3.0f + 1e-7f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EngineTime,
    ::testing::Values(ClockCase{"normal", 1, 0.1, 10, 1.0, 1.0}, ClockCase{"half", 0.5f, 0.1, 10, 0.5, 1.0},
                      ClockCase{"crawl", 0.00001f, 0.1, 10, 1.0 * 0.00001f, 1.0},
                      ClockCase{"longFrameCapped", 1, 1.0, 3, 1.0, 3.0},
                      ClockCase{"fastCappedToo", 4, 0.25, 4, 4.0 / 3.0, 1.0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EngineTime, CrawlingTimeNeverStopsAndRunsNoPhysicsSteps) {
    World w;
    EngineProbe* p = nullptr;
    w.open([&](Engine& en) { p = World::probe(en, "p", nullptr, {"physics"}); });
    w.step();
    trace().clear();
    w.e.setTimeScale(0.00001f);
    double g = w.e.time().gameTime;
    w.step(600);
    EXPECT_GT(w.e.time().gameTime, g);  // crawls
    EXPECT_EQ(traced("p.physics"), 0);
    w.e.setTimeScale(1);
    w.e.stepFrames(50, 0.02);
    EXPECT_EQ(traced("p.physics"), 50);  // one fixed step per 0.02 s of game time
}
