#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/log.h"
#include "packages/pathfollow.h"
#include "engine/registry.h"
#include "scene/scenefile.h"

using namespace eng;

namespace {
// Records the path events it receives, and can act on the mover from inside one.
struct PathProbe : Component {
    std::vector<std::string> calls;
    Ref<PathMover> mover;
    void Hit(std::string what) { calls.push_back(what); }
    void StopIt() {
        calls.push_back("stop");
        mover->Stop();
    }
    void HideIt() {
        calls.push_back("hide");
        mover->node().hide();
    }
};
REGISTER_COMPONENT(PathProbe) {
    t.op("Hit", &PathProbe::Hit);
    t.op("StopIt", &PathProbe::StopIt);
    t.op("HideIt", &PathProbe::HideIt);
}

constexpr double kFrame = 1.0 / 50;  // 0.02 s: speed 5 covers 0.1 per frame

// A straight path of waypoints 2 apart along +x, and a walker on it.
struct PathWorld {
    Engine e;
    Node* pathNode = nullptr;
    PathContainer* path = nullptr;
    Node* walker = nullptr;
    PathMover* mover = nullptr;
    PathProbe* probe = nullptr;

    explicit PathWorld(const std::function<void(PathMover&)>& setup = {}, int points = 3) {
        e.openScene("paths", [&](Engine& en) {
            probe = en.createNode("probe")->add<PathProbe>();
            pathNode = en.createNode("path");
            for (int i = 0; i < points; ++i) en.createNode("wp" + std::to_string(i), pathNode)->setLocalPosition({2.0f * i, 0, 0});
            path = pathNode->add<PathContainer>();
            walker = en.createNode("walker");
            walker->setPosition({0, 0, -5});
            mover = walker->add<PathMover>([&](PathMover& m) {
                m.path = path;
                if (setup) setup(m);
            });
        });
        probe->mover = mover;
    }
    Binding hit(const std::string& what) { return Binding{Ref<Component>(probe), "Hit", {Arg{what}}}; }
    void frames(int n) { e.stepFrames(n, kFrame); }
};
}  // namespace

TEST(PathMover, WalksTheWaypointsAtItsSpeedFacingAhead) {
    PathWorld w([](PathMover& m) { m.speed = 5; });
    // Shown with a path: put on the first waypoint at once.
    EXPECT_EQ(w.walker->position(), (Vec3{0, 0, 0}));
    EXPECT_TRUE(w.mover->walking());
    w.frames(10);  // 0.2 s at 5 units/s
    EXPECT_NEAR(w.walker->position().x, 1.0f, 1e-4);
    EXPECT_NEAR(w.walker->forward().x, 1.0f, 1e-4);  // faces along +x
    w.frames(35);
    EXPECT_NEAR(w.walker->position().x, 4.0f, 1e-4);
    EXPECT_FALSE(w.mover->walking());
    EXPECT_TRUE(w.mover->finished());
    w.frames(10);
    EXPECT_NEAR(w.walker->position().x, 4.0f, 1e-4);  // stays at the end
}

TEST(PathMover, RaisesWaypointAndEndEventsInOrderOnce) {
    PathWorld w([](PathMover& m) { m.speed = 150; });
    w.mover->waypointEvents = {{2, w.hit("wp2")}, {0, w.hit("wp0")}, {1, w.hit("wp1")}, {1, w.hit("wp1b")}};
    w.mover->onPathEnd = {w.hit("end")};
    w.frames(1);  // 3 units per frame: waypoints 0 and 1 in the first frame
    EXPECT_EQ(w.probe->calls, (std::vector<std::string>{"wp0", "wp1", "wp1b"}));
    w.frames(5);
    EXPECT_EQ(w.probe->calls, (std::vector<std::string>{"wp0", "wp1", "wp1b", "wp2", "end"}));
}

TEST(PathMover, GameTimeDrivesTheWalk) {
    PathWorld w([](PathMover& m) { m.speed = 5; });
    w.e.setTimeScale(0.00001f);
    w.frames(50);
    EXPECT_LT(w.walker->position().x, 0.01f);
    w.e.setTimeScale(1);
    w.frames(10);
    EXPECT_NEAR(w.walker->position().x, 1.0f, 1e-3);
}

TEST(PathMover, PauseUntilResumeTimedPauseAndStop) {
    PathWorld w([](PathMover& m) { m.speed = 5; });
    w.frames(5);  // x = 0.5
    w.mover->Pause(0);
    EXPECT_TRUE(w.mover->paused());
    w.frames(100);
    EXPECT_NEAR(w.walker->position().x, 0.5f, 1e-4);
    w.mover->Resume();
    w.frames(5);
    EXPECT_NEAR(w.walker->position().x, 1.0f, 1e-4);

    w.mover->Pause(0.5f);  // 25 frames
    w.frames(24);
    EXPECT_NEAR(w.walker->position().x, 1.0f, 1e-4);
    w.frames(1 + 5);  // resumes in the frame the pause is over and walks on
    EXPECT_GT(w.walker->position().x, 1.0f);

    w.mover->Stop();
    Vec3 at = w.walker->position();
    w.frames(10);
    EXPECT_EQ(w.walker->position(), at);  // halted in place
    w.mover->Resume();                    // a stop is not a pause
    w.frames(10);
    EXPECT_EQ(w.walker->position(), at);
    w.mover->Pause(0);  // nothing to pause
    EXPECT_FALSE(w.mover->paused());
    w.mover->StartMove();  // reset: from the first waypoint again
    EXPECT_EQ(w.walker->position(), (Vec3{0, 0, 0}));
    EXPECT_EQ(w.mover->targetWaypoint(), 0);
}

TEST(PathMover, DisabledDoesNotMoveAndEnablingStartsAgain) {
    PathWorld w([](PathMover& m) { m.speed = 5; });
    w.frames(10);  // x = 1
    w.mover->setEnabled(false);
    EXPECT_FALSE(w.mover->moving());
    w.frames(10);
    EXPECT_NEAR(w.walker->position().x, 1.0f, 1e-4);
    w.mover->setEnabled(true);  // moveOnShow: from the beginning
    EXPECT_EQ(w.walker->position(), (Vec3{0, 0, 0}));
    w.frames(10);
    EXPECT_NEAR(w.walker->position().x, 1.0f, 1e-4);

    PathWorld still([](PathMover& m) { m.moveOnShow = false; });
    still.frames(10);
    EXPECT_EQ(still.walker->position(), (Vec3{0, 0, -5}));  // waits for StartMove
    still.mover->StartMove();
    EXPECT_EQ(still.walker->position(), (Vec3{0, 0, 0}));
}

TEST(PathMover, MoveToPathWalksToTheFirstWaypoint) {
    PathWorld w([](PathMover& m) {
        m.moveToPath = true;
        m.speed = 5;
    });
    w.mover->waypointEvents = {{0, w.hit("wp0")}};
    EXPECT_EQ(w.walker->position(), (Vec3{0, 0, -5}));
    w.frames(55);  // 5 units: reaches waypoint 0
    EXPECT_EQ(w.probe->calls, (std::vector<std::string>{"wp0"}));
    EXPECT_NEAR(w.walker->position().z, 0.0f, 1e-4);
}

TEST(PathMover, LoopsAndRaisesTheEndEachLap) {
    PathWorld w([](PathMover& m) {
        m.loop = true;
        m.speed = 50;  // 1 unit per frame; a lap 0 -> 2 -> 4 -> 0 is 8 units
    });
    w.mover->onPathEnd = {w.hit("end")};
    w.frames(20);
    EXPECT_TRUE(w.mover->walking());
    EXPECT_EQ(std::count(w.probe->calls.begin(), w.probe->calls.end(), "end"), 3);
}

TEST(PathMover, AnEventThatStopsOrHidesEndsTheFramesWalk) {
    PathWorld w([](PathMover& m) { m.speed = 1000; });  // the whole path in one frame
    w.mover->waypointEvents = {{1, Binding{Ref<Component>(w.probe), "StopIt", {}}}, {1, w.hit("wp1")}, {2, w.hit("wp2")}};
    w.mover->onPathEnd = {w.hit("end")};
    w.frames(3);
    EXPECT_EQ(w.probe->calls, (std::vector<std::string>{"stop", "wp1"}));  // the rest of that waypoint's calls run
    EXPECT_NEAR(w.walker->position().x, 2.0f, 1e-4);

    PathWorld h([](PathMover& m) { m.speed = 1000; });
    h.mover->waypointEvents = {{0, Binding{Ref<Component>(h.probe), "HideIt", {}}}, {1, h.hit("wp1")}};
    h.mover->onPathEnd = {h.hit("end")};
    h.frames(3);
    EXPECT_EQ(h.probe->calls, (std::vector<std::string>{"hide"}));

    // Hidden by an end-of-path call (boarding done): the other end calls still run.
    PathWorld b([](PathMover& m) { m.speed = 1000; });
    b.mover->onPathEnd = {Binding{Ref<Component>(b.probe), "HideIt", {}}, b.hit("coins")};
    b.frames(2);
    EXPECT_EQ(b.probe->calls, (std::vector<std::string>{"hide", "coins"}));
}

TEST(PathMover, ZeroLengthLoopDoesNotHangAFrame) {
    PathWorld w([](PathMover& m) {
        m.loop = true;
        m.speed = 10;
    });
    for (Node* n : w.path->nodes()) n->setLocalPosition({1, 1, 1});
    w.frames(20);  // returns at all
    EXPECT_EQ(w.walker->position(), (Vec3{1, 1, 1}));
}

TEST(PathContainer, ListedWaypointsOrChildrenReadLive) {
    PathWorld w([](PathMover& m) { m.speed = 5; });
    EXPECT_EQ(w.path->count(), 3u);
    // The path rides along with its object (a bus carrying the boarding path).
    w.pathNode->setPosition({0, 0, 10});
    w.frames(1);
    EXPECT_NEAR(w.walker->position().z, 0.1f, 1e-4);  // heads for waypoint 0 where it is now
    Node* last = w.path->nodes().back();
    w.path->waypoints = {Ref<Node>(last)};
    EXPECT_EQ(w.path->nodes(), (std::vector<Node*>{last}));
}

TEST(PathMover, SetPathStartsAMoverShownWithoutOne) {
    Log::clear();
    PathWorld w([](PathMover& m) { m.path.reset(); });
    EXPECT_FALSE(w.mover->walking());
    EXPECT_FALSE(Log::has(LogLevel::Error, "Path mover on \"walker\" has no path to walk"));  // no fault while waiting for one
    w.mover->SetPath(w.path);
    EXPECT_TRUE(w.mover->walking());
    EXPECT_EQ(w.walker->position(), (Vec3{0, 0, 0}));
    w.mover->StartMove();
    w.mover->SetPath(nullptr);
    EXPECT_TRUE(Log::has(LogLevel::Error, "Path mover on \"walker\" has no path to walk"));
}

TEST(PathMover, SceneFilesSetPathsAndEvents) {
    Engine e;
    std::string error;
    const char* text = R"({ "scene": "walk", "objects": [
        { "id": "probe", "components": [ { "type": "PathProbe" } ] },
        { "id": "path", "components": [ { "type": "PathContainer", "fields": { "waypoints": ["p1", "p0"] } } ] },
        { "id": "p0", "parent": "path", "position": [0, 0, 0] },
        { "id": "p1", "parent": "path", "position": [0, 0, 1] },
        { "id": "walker", "components": [ { "type": "PathMover", "fields": {
            "path": "path:PathContainer", "speed": 100, "loop": false,
            "waypointEvents": [ { "waypoint": 1, "target": "probe:PathProbe", "call": "Hit", "args": ["far"] } ],
            "onPathEnd": [ { "target": "probe:PathProbe", "call": "Hit", "args": ["end"] } ] } } ] } ] })";
    ASSERT_TRUE(loadSceneText(e, text, "walk.json", error)) << error;
    e.step(kFrame);
    auto* probe = e.findByName("probe")->get<PathProbe>();
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"far", "end"}));
    EXPECT_EQ(e.findByName("walker")->position(), (Vec3{0, 0, 0}));  // listed order: p1 first, then p0

    // A path event without its waypoint is a broken file.
    const char* broken = R"({ "objects": [ { "id": "w", "components": [ { "type": "PathMover", "fields": {
        "waypointEvents": [ { "target": "w:PathMover", "call": "Stop" } ] } } ] } ] })";
    EXPECT_FALSE(loadSceneText(e, broken, "broken.json", error));
    EXPECT_NE(error.find("a path event needs a \"waypoint\""), std::string::npos) << error;
}
