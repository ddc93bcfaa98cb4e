// Timed routines (the five waits and when a routine ends) and delayed calls
// by name.
#include "engine_world.h"

using namespace eng;
using namespace enginetest;

using Lines = std::vector<std::string>;

namespace {

// Drives timed routines and delayed calls on probes and compares the trace with the exact lines
// expected. startRoutine runs a routine up to its first wait inside the call; later frames resume
// it, and its end, by return or by being stopped, destroys its locals. The tests cover each wait,
// the ways a routine ends, nested routines and the reuse of ended places, then calls made later by
// operation name. routineCount shows that no ended routine stays behind.
enum class Kind { Game, Real, Frame, EndOfFrame };

// Records "start", waits once, records "resumed@<frame>" with the frame it resumed in.
Routine waitOnce(EngineProbe* p, Kind kind, double seconds) {
    p->rec("start");
    switch (kind) {
        case Kind::Game: co_await WaitSeconds{seconds}; break;
        case Kind::Real: co_await WaitRealSeconds{seconds}; break;
        case Kind::Frame: co_await WaitFrame{}; break;
        case Kind::EndOfFrame: co_await WaitEndOfFrame{}; break;
    }
    // The frame is read after the wait, so the text tells when the routine resumed rather than
    // when it began.
    p->rec("resumed@" + std::to_string(p->engine().time().frame));
}

struct WaitCase {
    const char* name;
    Kind kind;
    double seconds;
    // Time scale set before the routine starts; it slows game seconds but not real ones.
    float scale;
    std::uint64_t resumesIn;  // frames of 0.1 s after the start, which happens between frames
};

class RoutineWait : public ::testing::TestWithParam<WaitCase> {};

// Notes on the guard: a local whose destructor records that the routine unwound.
struct Unwind {
    EngineProbe* p;
    // Uses p, so the component must still exist when the routine's locals are destroyed, also when
    // it is being removed.
    ~Unwind() { p->rec("unwound"); }
};

// The guard lives across both waits, so "unwound" follows "step3" on a normal end and comes
// without it when the routine is stopped early.
Routine twoSteps(EngineProbe* p) {
    Unwind u{p};
    p->rec("step1");
    co_await WaitFrame{};
    p->rec("step2");
    co_await WaitFrame{};
    p->rec("step3");
}

}  // namespace

TEST_P(RoutineWait, ResumesInTheFirstFrameTheClockHasAdvancedEnough) {
    const WaitCase& c = GetParam();
    World w;
    w.frame = 0.1;
    EngineProbe* p = nullptr;
    w.open([&](Engine& en) {
        // Lets through the start and a resume in any of the six frames, so a wrong frame shows up
        // in the trace instead of being filtered out.
        std::set<std::string> only{"start"};
        for (int f = 1; f <= 6; ++f) only.insert("resumed@" + std::to_string(f));
        p = World::probe(en, "p", nullptr, only);
    });
    w.e.setTimeScale(c.scale);
    trace().clear();
    p->startRoutine(waitOnce(p, c.kind, c.seconds));
    EXPECT_EQ(trace(), (Lines{"p.start"}));  // the first step runs inside the call
    // One frame more than the slowest case needs, which also shows that the routine does not
    // resume twice.
    w.step(6);
    EXPECT_EQ(trace(), (Lines{"p.start", "p.resumed@" + std::to_string(c.resumesIn)}));
}

// At 0.1 s a frame, 0.25 s is passed in frame 3 (0.3), while 0.2 s is met exactly in frame 2. At
// half scale a frame adds 0.05 s of game time, so 0.25 s takes 5 frames. Zero and negative waits
// still last until the next frame.
INSTANTIATE_TEST_SUITE_P(
    Cases, RoutineWait,
    ::testing::Values(WaitCase{"gameSeconds", Kind::Game, 0.25, 1, 3}, WaitCase{"gameSecondsExact", Kind::Game, 0.2, 1, 2},
                      WaitCase{"zeroLastsToNextFrame", Kind::Game, 0, 1, 1},
                      WaitCase{"negativeIsZero", Kind::Game, -1, 1, 1},
                      WaitCase{"gameSecondsHalfScale", Kind::Game, 0.25, 0.5f, 5},
                      WaitCase{"realSecondsIgnoreScale", Kind::Real, 0.25, 0.00001f, 3},
                      WaitCase{"oneFrame", Kind::Frame, 0, 1, 1}, WaitCase{"endOfFrame", Kind::EndOfFrame, 0, 1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Routine, GameTimeWaitsCrawlWhenTheScaleIsNearZero) {
    World w;
    EngineProbe* p = nullptr;
    w.open([&](Engine& en) { p = World::probe(en, "p"); });
    w.e.setTimeScale(0.00001f);
    p->startRoutine(waitOnce(p, Kind::Game, 0.5));
    trace().clear();
    // 30 real seconds at this scale are only 0.0003 s of game time, so the wait of 0.5 s is hardly
    // begun. After the scale returns to 1, 0.6 s is enough to finish it.
    w.e.stepSeconds(30);
    EXPECT_EQ(w.e.routineCount(), 1u);
    w.e.setTimeScale(1);
    w.e.stepSeconds(0.6);
    EXPECT_EQ(w.e.routineCount(), 0u);
}

// How a routine ends: the first column acts after the first step.
struct EndCase {
    const char* name;
    // Gets the world, the probe and the routine's handle, and runs between frames, while the
    // routine is at its first wait.
    std::function<void(World&, EngineProbe*, RoutineHandle)> act;
    Lines after;  // what the routine records from then on, over three frames
};

class RoutineEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(RoutineEnd, EndsWithItsOwnerAndUnwinds) {
    const EndCase& c = GetParam();
    World w;
    EngineProbe* p = nullptr;
    w.open([&](Engine& en) {
        // The parent is there for the case that hides the probe from above.
        Node* parent = en.createNode("parent");
        p = World::probe(en, "p", parent, {"step1", "step2", "step3", "unwound"});
    });
    RoutineHandle h = p->startRoutine(twoSteps(p));
    EXPECT_TRUE(p->routineRunning(h));
    // Drops "step1", which startRoutine has already recorded, so the expected lines begin with
    // what act causes.
    trace().clear();
    c.act(w, p, h);
    // Two frames finish an untouched routine; the third shows that nothing follows its end.
    w.step(3);
    EXPECT_EQ(trace(), c.after);
    EXPECT_EQ(w.e.routineCount(), 0u);
}

// Stopping, removing the component and hiding the object or its parent end the routine before it
// resumes, so only the guard speaks. Disabling the component does not end it: it runs to step3 as
// if left alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, RoutineEnd,
    ::testing::Values(
        EndCase{"returns", [](World&, EngineProbe*, RoutineHandle) {}, {"p.step2", "p.step3", "p.unwound"}},
        EndCase{"stopped", [](World&, EngineProbe* p, RoutineHandle h) { p->stopRoutine(h); }, {"p.unwound"}},
        EndCase{"allStopped", [](World&, EngineProbe* p, RoutineHandle) { p->stopAllRoutines(); }, {"p.unwound"}},
        EndCase{"componentRemoved", [](World&, EngineProbe* p, RoutineHandle) { p->remove(); }, {"p.unwound"}},
        // Destruction takes effect at step 9: the routine pass of that frame still runs.
        EndCase{"objectDestroyed", [](World&, EngineProbe* p, RoutineHandle) { p->node().destroy(); },
                {"p.step2", "p.unwound"}},
        EndCase{"objectHidden", [](World&, EngineProbe* p, RoutineHandle) { p->node().hide(); }, {"p.unwound"}},
        EndCase{"parentHidden", [](World&, EngineProbe* p, RoutineHandle) { p->node().parent()->hide(); }, {"p.unwound"}},
        EndCase{"merelyDisabled", [](World&, EngineProbe* p, RoutineHandle) { p->setEnabled(false); },
                {"p.step2", "p.step3", "p.unwound"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Routine, StartingOnAnInactiveObjectLogsAnErrorAndDoesNothing) {
    World w;
    EngineProbe* p = nullptr;
    w.open([&](Engine& en) { p = World::probe(en, "sleeper", nullptr, {"step1"}); });
    // Hidden before the start, so the routine is refused instead of being stopped.
    p->node().hide();
    trace().clear();
    // Calling twoSteps only makes the routine; its body waits for startRoutine to run it, which is
    // why a refusal records nothing.
    RoutineHandle h = p->startRoutine(twoSteps(p));
    EXPECT_FALSE(h);
    EXPECT_TRUE(trace().empty());  // not even the first step
    EXPECT_TRUE(Log::has(LogLevel::Error, "Routine not started: object \"sleeper\" is not active"));
    EXPECT_EQ(w.e.routineCount(), 0u);
}

TEST(Routine, NestedRoutineRunsAtOnceAndTheParentGoesOnInTheSameFrame) {
    World w;
    EngineProbe* p = nullptr;
    w.open([&](Engine& en) { p = World::probe(en, "p", nullptr, {"late"}); });
    auto inner = [](EngineProbe* self, bool waits) -> Routine {
        // Written straight to the trace, since rec would drop it: the probe's filter lets only
        // "late" through.
        trace().push_back("p.inner.first@" + std::to_string(self->engine().time().frame));
        if (waits) co_await WaitFrame{};
        trace().push_back("p.inner.end@" + std::to_string(self->engine().time().frame));
    };
    // The captured inner belongs to this lambda object, not to the routine it makes, so the lambda
    // must outlive the routines started from it.
    auto outer = [inner](EngineProbe* self, bool waits) -> Routine {
        trace().push_back("p.outer.before");
        co_await inner(self, waits);
        trace().push_back("p.outer.after@" + std::to_string(self->engine().time().frame));
    };
    w.step();  // frame 1
    trace().clear();
    p->startRoutine(outer(p, false));  // between frames 1 and 2
    // With no wait inside, the whole chain finishes within startRoutine, still in frame 1.
    EXPECT_EQ(trace(), (Lines{"p.outer.before", "p.inner.first@1", "p.inner.end@1", "p.outer.after@1"}));
    trace().clear();
    p->startRoutine(outer(p, true));
    w.step();  // frame 2: the inner one ends in the routine pass, the outer goes on before late work
    EXPECT_EQ(trace(), (Lines{"p.outer.before", "p.inner.first@1", "p.inner.end@2", "p.outer.after@2", "p.late"}));
    EXPECT_EQ(w.e.routineCount(), 0u);
}

TEST(Routine, HidingStopsANestedChainAndItsLocalsUnwind) {
    World w;
    EngineProbe* p = nullptr;
    w.open([&](Engine& en) { p = World::probe(en, "p", nullptr, {"step1", "step2", "unwound", "after"}); });
    auto outer = [](EngineProbe* self) -> Routine {
        // A second guard, in the outer routine, so that unwinding the whole chain records
        // "unwound" twice.
        Unwind u{self};
        co_await twoSteps(self);
        self->rec("after");
    };
    p->startRoutine(outer(p));
    p->node().hide();
    // Showing the object again does not revive the routines; the three frames after it would
    // otherwise record step2 and "after".
    p->node().show();
    w.step(3);
    EXPECT_EQ(trace(), (Lines{"p.step1", "p.unwound", "p.unwound"}));
}

namespace {
// Never returns by itself: it ticks once at the start and once a frame until it is stopped.
Routine ticking(EngineProbe* p) {
    for (;;) {
        p->rec("tick");
        co_await WaitFrame{};
    }
}
}  // namespace

TEST(Routine, StoppingOneComponentsRoutinesLeavesTheOthersAndOldHandlesStayEnded) {
    World w;
    EngineProbe *a = nullptr, *b = nullptr;
    w.open([&](Engine& en) {
        a = World::probe(en, "a", nullptr, {"tick"});
        b = World::probe(en, "b", nullptr, {"tick"});
    });
    // b's routine is started between a's two, so stopping all of a's has to pass over one that
    // belongs to another component.
    RoutineHandle a1 = a->startRoutine(ticking(a)), b1 = b->startRoutine(ticking(b)), a2 = a->startRoutine(ticking(a));
    a->stopAllRoutines();
    EXPECT_FALSE(a->routineRunning(a1));
    EXPECT_FALSE(a->routineRunning(a2));
    EXPECT_TRUE(b->routineRunning(b1));
    w.step(2);
    EXPECT_EQ(traced("a.tick"), 2);  // their first steps only
    // One tick at the start and one in each of the two frames.
    EXPECT_EQ(traced("b.tick"), 3);
    // The ended routines' places are taken again; their handles still name nothing.
    RoutineHandle a3 = a->startRoutine(ticking(a)), a4 = a->startRoutine(ticking(a));
    // A handle must differ from an older one even when the place is the same, or stopping a1 below
    // would end a new routine.
    EXPECT_FALSE(a3 == a1 || a3 == a2 || a4 == a1 || a4 == a2);
    a->stopRoutine(a1);
    a->stopRoutine(a2);
    EXPECT_TRUE(a->routineRunning(a3));
    EXPECT_TRUE(a->routineRunning(a4));
    // a3, a4 and b1.
    EXPECT_EQ(w.e.routineCount(), 3u);
}

// ---- delayed calls ----

TEST(DelayedCall, RunsAfterItsGameTimeEvenWhenDisabledOrHidden) {
    World w;
    w.frame = 0.1;
    EngineProbe *p = nullptr, *q = nullptr, *r = nullptr;
    w.open([&](Engine& en) {
        p = World::probe(en, "p", nullptr, {"Ping"});
        q = World::probe(en, "q", nullptr, {"Ping"});
        r = World::probe(en, "r", nullptr, {"Ping"});
    });
    p->callLater("Ping", 0.25);
    q->callLater("Ping", -5);  // counts as 0: the next frame
    // Asked for last but due before p's call: 0.15 s is passed in frame 2, 0.25 s in frame 3.
    r->callLater("Ping", 0.15);
    q->setEnabled(false);
    // Hiding would end a routine; a delayed call stays due.
    r->node().hide();
    w.step();
    EXPECT_EQ(trace(), (Lines{"q.Ping"}));
    w.step();
    EXPECT_EQ(trace(), (Lines{"q.Ping", "r.Ping"}));
    w.step();
    EXPECT_EQ(trace(), (Lines{"q.Ping", "r.Ping", "p.Ping"}));
    w.step(5);
    EXPECT_EQ(trace().size(), 3u);  // once each
}

TEST(DelayedCall, NeverRunsOnceTheComponentIsGoneOrCancelled) {
    World w;
    EngineProbe *p = nullptr, *q = nullptr, *r = nullptr;
    w.open([&](Engine& en) {
        p = World::probe(en, "p", nullptr, {"Ping"});
        q = World::probe(en, "q", nullptr, {"Ping"});
        r = World::probe(en, "r", nullptr, {"Ping", "Mark:x"});
    });
    p->callLater("Ping", 0.1);
    q->callLater("Ping", 0.1);
    r->callLater("Ping", 0.1);
    r->callLater("Mark", 0.1);  // an operation with an argument cannot be called by a delayed call
    // Three ways to lose a waiting call: the component is removed, its object is destroyed, or the
    // call is cancelled by name.
    p->remove();
    q->node().destroy();
    r->cancelCalls("Ping");
    w.e.stepSeconds(1);
    EXPECT_TRUE(trace().empty());
    EXPECT_TRUE(Log::has(LogLevel::Error, "Call of EngineProbe.Mark refused: takes 1 argument(s), got 0"));
}

TEST(DelayedCall, CallsDueInOneFrameRunInTheOrderTheyFallDue) {
    World w;
    EngineProbe *p = nullptr, *q = nullptr;
    w.open([&](Engine& en) {
        p = World::probe(en, "p", nullptr, {"Ping"});
        q = World::probe(en, "q", nullptr, {"Ping"});
    });
    // Asked for first but due last, so running the calls in the order they were made would fail
    // the check.
    p->callLater("Ping", 0.3);
    q->callLater("Ping", 0.1);
    w.e.step(1.0);  // both fall due in this frame
    EXPECT_EQ(trace(), (Lines{"q.Ping", "p.Ping"}));
}
