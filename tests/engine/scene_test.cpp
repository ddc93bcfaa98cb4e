// The scene list, scene requests, background loads, objects kept across
// loads, and finding objects.
#include "engine_world.h"

using namespace eng;
using namespace enginetest;

using Lines = std::vector<std::string>;

namespace {
// Three listed scenes, each with one probe named after it.
struct SceneWorld : World {
    // Registration order sets the build positions: Splash is 0, Menu 1 and Level 2. Each builder
    // copies the name pointer, which points at a string literal and so stays valid however late
    // the builder runs.
    SceneWorld() {
        for (const char* name : {"Splash", "Menu", "Level"})
            e.addScene(name, [name](Engine& en) { World::probe(en, name, nullptr, {"create", "destroyed"}); });
    }
};
}  // namespace

TEST(EngineScenes, TheListFixesBuildPositionsAndLoadsGoByNameOrPosition) {
    SceneWorld w;
    EXPECT_EQ(w.e.scenePosition("Splash"), 0);
    EXPECT_EQ(w.e.scenePosition("Level"), 2);
    EXPECT_EQ(w.e.scenePosition("Nowhere"), -1);
    // Outside a frame openScene takes effect at once, while loadScene below only leaves a request
    // for the next step.
    ASSERT_TRUE(w.e.openScene(0));
    EXPECT_EQ(w.e.sceneName(), "Splash");
    w.e.loadScene("Level");
    EXPECT_EQ(w.e.sceneName(), "Splash");  // carried out at the start of the next frame
    EXPECT_EQ(w.e.pendingScene(), std::optional<std::string>("Level"));
    w.step();
    EXPECT_EQ(w.e.sceneName(), "Level");
    EXPECT_EQ(w.e.scenePositionNow(), 2);
    w.e.loadScene(1);
    w.step();
    EXPECT_EQ(w.e.sceneName(), "Menu");
    // At each change the old scene's destroyed comes before the new scene's create. Menu is still
    // open, so it has no destroyed line.
    EXPECT_EQ(trace(), (Lines{"Splash.create", "Splash.destroyed", "Level.create", "Level.destroyed", "Menu.create"}));
    // Unknown names and positions are refused with an error and change nothing.
    w.e.loadScene("Nowhere");
    w.e.loadScene(7);
    w.step();
    EXPECT_EQ(w.e.sceneName(), "Menu");
    EXPECT_TRUE(Log::has(LogLevel::Error, "Scene \"Nowhere\" is not in the scene list"));
    EXPECT_TRUE(Log::has(LogLevel::Error, "No scene at build position 7"));
}

TEST(EngineScenes, OfSeveralRequestsInAFrameTheLastWinsAndEachIsLogged) {
    SceneWorld w;
    w.e.openScene("Splash");
    // Drops Splash.create, so the expectation below holds only what the step causes.
    trace().clear();
    w.e.loadScene("Menu");
    w.e.loadScene("Level");
    // Position 1 is Menu, and the log gives that name even though the request was made by number.
    // The first request is logged as requested, each later one as replacing the one before it.
    w.e.loadScene(1);
    w.step();
    EXPECT_EQ(w.e.sceneName(), "Menu");
    EXPECT_EQ(trace(), (Lines{"Splash.destroyed", "Menu.create"}));  // the others are never created
    EXPECT_TRUE(Log::has(LogLevel::Info, "Scene requested: \"Menu\""));
    EXPECT_TRUE(Log::has(LogLevel::Info, "Scene request \"Menu\" replaced by \"Level\""));
    EXPECT_TRUE(Log::has(LogLevel::Info, "Scene request \"Level\" replaced by \"Menu\""));
}

TEST(EngineScenes, BackgroundLoadHoldsAtNinetyPercentUntilActivationIsAllowed) {
    SceneWorld w;
    w.e.openScene("Splash");
    auto load = w.e.loadSceneInBackground("Menu");
    ASSERT_TRUE(load);
    // Without allowActivation more frames do not help: progress stays at 0.9, done stays false and
    // Splash stays open.
    w.step(10);
    EXPECT_FLOAT_EQ(load->progress, 0.9f);
    EXPECT_FALSE(load->done);
    EXPECT_EQ(w.e.sceneName(), "Splash");
    load->allowActivation = true;
    // Setting the flag does nothing by itself; the change of scene needs a step.
    EXPECT_EQ(w.e.sceneName(), "Splash");
    w.step();
    EXPECT_EQ(w.e.sceneName(), "Menu");  // at the start of the next frame
    EXPECT_TRUE(load->done);
    EXPECT_FLOAT_EQ(load->progress, 1);
    // An unlisted name gives null instead of a load to poll, so callers have to test the result.
    EXPECT_EQ(w.e.loadSceneInBackground("Nowhere"), nullptr);
}

TEST(EngineScenes, KeptObjectsSurviveLoadsWithoutBeingCreatedAgain) {
    SceneWorld w;
    Ref<Node> kept;
    w.e.addScene("WithKeeper", [&](Engine& en) {
        // Watching hide as well means that a load which hid the kept object on its way would show
        // up in the trace.
        EngineProbe* k = World::probe(en, "keeper", nullptr, {"create", "destroyed", "hide"});
        World::probe(en, "child", &k->node(), {"create", "destroyed"});
        // Keeping the root keeps its child too: neither traces destroyed in the two loads below,
        // nor create a second time.
        k->node().keepAcrossLoads();
        World::probe(en, "local", nullptr, {"destroyed"});
        kept = Ref<Node>(&k->node());
    });
    w.e.openScene("WithKeeper");
    w.e.loadScene("Menu");
    w.step();
    w.e.loadScene("Level");
    w.step();
    EXPECT_EQ(trace(), (Lines{"keeper.create", "child.create", "local.destroyed", "Menu.create", "Menu.destroyed",
                              "Level.create"}));
    ASSERT_TRUE(kept);
    EXPECT_TRUE(kept->keptAcrossLoads());
    EXPECT_EQ(w.e.findByName("child"), kept->child(0));
    // Only roots can be kept.
    Node* inner = w.e.createNode("inner", kept.get());
    inner->keepAcrossLoads();
    EXPECT_FALSE(inner->keptAcrossLoads());
    EXPECT_TRUE(Log::has(LogLevel::Warning, "Only root objects can be kept across scene loads: inner"));
}

namespace {
// Two empty components, one derived from the other, tell a search by base type from a search by
// the derived type.
struct Marker : Component {};
struct OtherMarker : Marker {};
}  // namespace

TEST(EngineFind, SeesOnlyActiveObjectsInSceneOrder) {
    World w;
    Node *first = nullptr, *second = nullptr, *hiddenOne = nullptr, *keptOne = nullptr;
    w.open([&](Engine& en) {
        hiddenOne = en.createNode("bus");
        hiddenOne->setTag("Player");
        hiddenOne->add<Marker>();
        // Created first but hidden: if searches saw hidden objects, those by name, tag and Marker
        // below would return this one.
        hiddenOne->setShown(false);
        Node* holder = en.createNode("holder");
        // Sits under holder, which was created before the second bus, so it comes first in scene
        // order although it is nested.
        first = en.createNode("bus", holder);
        first->setTag("Player");
        first->add<OtherMarker>();
        second = en.createNode("bus");
        second->setTag("Player");
        second->add<Marker>();
        keptOne = en.createNode("keeper");
        keptOne->setTag("Player");
        keptOne->keepAcrossLoads();
    });
    EXPECT_EQ(w.e.findByName("bus"), first);
    EXPECT_EQ(w.e.findByTag("Player"), first);
    EXPECT_EQ(w.e.findAllByTag("Player"), (std::vector<Node*>{first, second, keptOne}));
    EXPECT_EQ(w.e.findComponent<Marker>(), first->get<Marker>());  // a derived class counts
    EXPECT_EQ(w.e.findComponents<Marker>().size(), 2u);
    EXPECT_EQ(w.e.findComponent<OtherMarker>(), first->get<OtherMarker>());
    // Hiding the parent is enough. The first bus keeps its own shown flag but is no longer active
    // in the tree, so the search by name moves on to the second.
    first->parent()->hide();
    EXPECT_EQ(w.e.findByName("bus"), second);
    EXPECT_EQ(w.e.findComponent<OtherMarker>(), nullptr);
    second->hide();
    EXPECT_EQ(w.e.findByName("bus"), nullptr);
    EXPECT_EQ(w.e.findByTag("Player"), keptOne);  // kept objects are found too
    EXPECT_EQ(w.e.findByName("nobody"), nullptr);
    // Paths find inactive objects too.
    EXPECT_EQ(w.e.findByPath("holder/bus"), first);
}

TEST(EngineScenes, OpeningASceneFromInsideAFrameWaitsForTheNextFrame) {
    SceneWorld w;
    w.e.openScene("Splash");
    w.step();
    auto* p = w.e.findByName("Splash")->get<EngineProbe>();
    // The handler runs in the middle of a frame, where the change can only be queued. True
    // therefore means accepted, not already open.
    p->on["frame"] = [](EngineProbe& self) { EXPECT_TRUE(self.engine().openScene("Menu")); };
    w.step();  // the pass goes on over the old scene unharmed
    EXPECT_EQ(w.e.sceneName(), "Splash");
    w.step();
    EXPECT_EQ(w.e.sceneName(), "Menu");
}

TEST(EngineScenes, ObjectsMadeWhileASceneIsUnloadedGoWithIt) {
    SceneWorld w;
    w.e.addScene("Spawner", [](Engine& en) {
        // The orphan is created during the teardown of its own scene, when destroyed fires, and
        // must not end up in Menu.
        World::probe(en, "spawner", nullptr, {"destroyed"})->on["destroyed"] = [](EngineProbe& self) {
            World::probe(self.engine(), "orphan", nullptr, {"destroyed"});
        };
    });
    w.e.openScene("Spawner");
    w.e.loadScene("Menu");
    w.step();
    EXPECT_EQ(w.e.findByPath("orphan"), nullptr);
    EXPECT_EQ(w.e.allNodes().size(), 1u);  // Menu's own object only
}

TEST(EngineScenes, ACopyMadeWhileASceneIsBuiltIsCreatedWithTheScene) {
    World w;
    w.open([](Engine& en) {
        Node* model = en.createNode("model");
        World::probe(en, "part", model, {"create"});
        World::probe(en, "first", nullptr, {"create"});
        en.copy(*model);
        World::probe(en, "last", nullptr, {"create"});
        // No create runs while the builder does; they follow once it has returned.
        EXPECT_TRUE(trace().empty());
    });
    // The second part.create belongs to the copy of model, which was made between first and last
    // and so is created between them.
    EXPECT_EQ(trace(), (Lines{"part.create", "first.create", "part.create", "last.create"}));
}

TEST(EngineScenes, ReparentingWhileBuildingActivatesByTheFinalTree) {
    World w;
    w.open([](Engine& en) {
        Node* closed = en.createNode("closed");
        closed->setShown(false);
        EngineProbe* p = World::probe(en, "moved", nullptr, {"create"});
        // The object starts as a visible root and moves under a hidden parent before the builder
        // returns. Whether create runs is decided by where it ends up.
        p->node().setParent(closed);
    });
    EXPECT_TRUE(trace().empty());  // under a hidden parent now
    // This is the object's first activation, so the create held back until now runs here.
    w.e.findByPath("closed")->show();
    EXPECT_EQ(trace(), (Lines{"moved.create"}));
}
