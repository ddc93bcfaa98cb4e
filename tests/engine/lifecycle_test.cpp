// Creation, shown and hidden callbacks, first frames, removal and deferred
// destruction, and the callbacks outside the per-frame passes.
#include "engine_world.h"

using namespace eng;
using namespace enginetest;

using Lines = std::vector<std::string>;

namespace {
// Leaves out the per-frame events, so a trace filtered with it lists only changes of state.
const std::set<std::string> kStates = {"create", "show", "hide", "destroyed"};
}

TEST(EngineLifecycle, SceneCreationRunsAfterTheWholeSceneExistsInSceneOrder) {
    World w;
    w.open([&](Engine& en) {
        Node* a = en.createNode("A");
        a->add<EngineProbe>([](EngineProbe& p) { p.label = "A1"; p.only = kStates; });
        // The setup function runs before the callbacks, so this probe is already disabled when it
        // is created and gets no "show".
        a->add<EngineProbe>([](EngineProbe& p) { p.label = "A2"; p.only = kStates; p.setEnabled(false); });
        World::probe(en, "child", a, kStates);
        Node* hidden = en.createNode("hidden", a);
        hidden->setShown(false);
        World::probe(en, "underHidden", hidden, kStates);
        World::probe(en, "B", nullptr, kStates);
        EXPECT_TRUE(trace().empty());  // nothing while building
    });
    // Depth-first; per component creation then shown; a disabled one is
    // created but not shown; under a hidden object nothing yet.
    EXPECT_EQ(trace(), (Lines{"A1.create", "A1.show", "A2.create", "child.create", "child.show", "B.create", "B.show"}));
    trace().clear();
    // The callbacks come from within show() itself; no frame is stepped between the call and the
    // check.
    w.e.findByPath("A/hidden")->show();
    EXPECT_EQ(trace(), (Lines{"underHidden.create", "underHidden.show"}));
}

TEST(EngineLifecycle, ShowingAndHidingPropagateToActiveDescendants) {
    World w;
    Node *root = nullptr, *mid = nullptr, *off = nullptr;
    w.open([&](Engine& en) {
        root = &World::probe(en, "root", nullptr, kStates)->node();
        mid = &World::probe(en, "mid", root, kStates)->node();
        World::probe(en, "leaf", mid, kStates);
        off = &World::probe(en, "off", root, kStates)->node();
        // Hidden while the scene is still being built, before any callback has run, so this probe
        // has not had its "create" either.
        off->setShown(false);
    });
    trace().clear();
    root->hide();
    // Parents are told before their children, and one call on the root reaches each active probe
    // below it.
    EXPECT_EQ(trace(), (Lines{"root.hide", "mid.hide", "leaf.hide"}));
    EXPECT_FALSE(mid->activeInTree());
    EXPECT_TRUE(mid->shown());  // its own flag is untouched
    trace().clear();
    root->show();
    // "off" keeps its own hidden flag; it was never created.
    EXPECT_EQ(trace(), (Lines{"root.show", "mid.show", "leaf.show"}));
    trace().clear();
    mid->hide();
    mid->hide();  // already hidden: nothing again
    EXPECT_EQ(trace(), (Lines{"mid.hide", "leaf.hide"}));
}

TEST(EngineLifecycle, DisablingStopsPerFrameWorkButNotRoutinesOrDelayedCalls) {
    World w;
    EngineProbe* p = nullptr;
    w.open([&](Engine& en) { p = World::probe(en, "p", nullptr, {"hide", "show", "frame", "late", "Ping", "tick"}); });
    w.step();
    // The probe is passed as a parameter because a coroutine keeps its parameters in its own
    // frame. A capture would live in the temporary lambda, which is gone by the time the routine
    // resumes.
    p->startRoutine([](EngineProbe* self) -> Routine {
        for (;;) {
            co_await WaitFrame{};
            self->rec("tick");
        }
    }(p));
    // 0.05 s is three frames of 1/60 s. The four frames stepped below leave one to spare, so
    // rounding cannot push the call past the check.
    p->callLater("Ping", 0.05);
    trace().clear();
    p->setEnabled(false);
    EXPECT_EQ(trace(), (Lines{"p.hide"}));
    EXPECT_FALSE(p->activeAndEnabled());
    w.step(4);
    EXPECT_EQ(traced("p.frame"), 0);
    EXPECT_EQ(traced("p.late"), 0);
    // One tick per frame, just as if the component were enabled.
    EXPECT_EQ(traced("p.tick"), 4);
    EXPECT_EQ(traced("p.Ping"), 1);
    trace().clear();
    p->setEnabled(true);
    EXPECT_EQ(trace(), (Lines{"p.show"}));
    w.step();
    EXPECT_EQ(traced("p.frame"), 1);
}

TEST(EngineLifecycle, FirstFrameOnceBeforeTheFirstPerFrameCall) {
    World w;
    EngineProbe* p = nullptr;
    w.open([&](Engine& en) {
        p = World::probe(en, "p", nullptr, {"first", "frame"});
        // Disabled before the scene starts, so its first frame is still owed when it is enabled
        // further down.
        World::probe(en, "off", nullptr, {"first"})->setEnabled(false);
    });
    w.step(2);
    EXPECT_EQ(trace(), (Lines{"p.first", "p.frame", "p.frame"}));
    // Hidden and shown again: no second first frame.
    trace().clear();
    // Both calls fall between two frames, and neither resets the record that the first frame has
    // been given.
    p->node().hide();
    p->node().show();
    w.step();
    EXPECT_EQ(trace(), (Lines{"p.frame"}));
    // A disabled component starts when first enabled.
    trace().clear();
    w.e.findByName("off")->get<EngineProbe>()->setEnabled(true);
    w.step();
    EXPECT_EQ(traced("off.first"), 1);
}

TEST(EngineLifecycle, RemovingHidesAtOnceAndDestroysAtTheEndOfTheFrame) {
    World w;
    EngineProbe* p = nullptr;
    EngineProbe* q = nullptr;
    w.open([&](Engine& en) {
        p = World::probe(en, "p", nullptr, {"hide", "destroyed", "late", "Ping"});
        // A second probe on the same node serves two ends: it looks at p from inside the frame,
        // and it is what a lookup by type should find once p is removed.
        q = p->node().add<EngineProbe>([](EngineProbe& x) { x.label = "q"; x.only = {"late"}; });
    });
    w.step();
    // The handle turns false when its component is destroyed, so it can be tested after the raw
    // pointer has become invalid.
    Ref<EngineProbe> ref(p);
    // Due in the very next frame, while p is still in memory, so it is the removal that cancels it
    // and not the destruction.
    p->callLater("Ping", 0);
    trace().clear();
    // The late callbacks run before the destructions of the same frame, which makes this the place
    // to see p still alive. The probe records its event before it runs the action, hence "q.late"
    // comes first.
    q->on["late"] = [&](EngineProbe&) { trace().push_back(ref ? "p still there" : "p gone"); };
    p->remove();
    // Hiding happens inside remove(), before any frame. p also listens for "late", and the absence
    // of that line in the next trace shows that a removed component gets no more per-frame calls.
    EXPECT_EQ(trace(), (Lines{"p.hide"}));
    EXPECT_EQ(q->node().get<EngineProbe>(), q);  // a removed component is no longer found
    trace().clear();
    w.step();
    // Still in memory during the frame (late: handle alive), destroyed in step 9,
    // and its delayed call never ran.
    EXPECT_EQ(trace(), (Lines{"q.late", "p still there", "p.destroyed"}));
    EXPECT_FALSE(ref);
}

TEST(EngineLifecycle, DestroyingAnObjectTakesItsChildrenAtStepNine) {
    World w;
    Node* parent = nullptr;
    w.open([&](Engine& en) {
        parent = &World::probe(en, "parent", nullptr, {"hide", "destroyed", "late"})->node();
        World::probe(en, "child", parent, {"hide", "destroyed"});
        World::probe(en, "other", nullptr, {"late"});
    });
    w.step();
    // Only the parent is destroyed by name; this handle shows that the child goes with it.
    Ref<Node> child(parent->child(0));
    trace().clear();
    parent->destroy();
    parent->destroy();  // twice is once
    EXPECT_TRUE(parent->destroyPending());
    EXPECT_EQ(w.e.findByName("child"), child.get());  // still there until step 9
    w.step();
    // Unlike remove() on a component, destroy() on a node does not hide at once: the parent still
    // gets its late callback. The whole subtree is then hidden, parent first, before anything in
    // it is destroyed.
    EXPECT_EQ(trace(), (Lines{"parent.late", "other.late", "parent.hide", "child.hide", "parent.destroyed",
                              "child.destroyed"}));
    EXPECT_FALSE(child);
    EXPECT_EQ(w.e.findByName("parent"), nullptr);
}

TEST(EngineLifecycle, OverlayAndResumeReachActiveEnabledComponentsOnly) {
    World w;
    w.open([&](Engine& en) {
        World::probe(en, "on", nullptr, {"overlay", "resume"});
        // One probe is disabled itself and the next sits on a hidden node, so both ways of being
        // inactive are covered.
        World::probe(en, "disabled", nullptr, {"overlay", "resume"})->setEnabled(false);
        World::probe(en, "hidden", nullptr, {"overlay", "resume"})->node().setShown(false);
    });
    w.step();
    EXPECT_EQ(trace(), (Lines{"on.overlay"}));
    trace().clear();
    // The signal is only noted here and delivered in the next frame, ahead of the overlay.
    w.e.app().signalResume();
    w.step();
    EXPECT_EQ(trace(), (Lines{"on.resume", "on.overlay"}));
    trace().clear();
    w.step();
    EXPECT_EQ(trace(), (Lines{"on.overlay"}));  // once per return from the background
}

TEST(EngineLifecycle, ComponentAddedToAnActiveObjectIsCreatedAtOnce) {
    World w;
    Node* n = nullptr;
    w.open([&](Engine& en) { n = en.createNode("n"); });
    EngineProbe* p = n->add<EngineProbe>([](EngineProbe& x) {
        x.label = "p";
        x.only = kStates;
        EXPECT_TRUE(trace().empty());  // fields are set before the callbacks
    });
    // No frame was stepped, so both callbacks ran inside add(), after the setup function had
    // filled in the label and the filter they use.
    EXPECT_EQ(trace(), (Lines{"p.create", "p.show"}));
    EXPECT_TRUE(p->activeAndEnabled());
}
