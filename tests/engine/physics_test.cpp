// Collider bounds and the trigger enter/leave rules.
#include "engine_world.h"

#include <cmath>
#include <random>

using namespace eng;
using namespace enginetest;

using Lines = std::vector<std::string>;

namespace {
// Builds small scenes in a World, moves objects or steps frames, and checks the world boxes of
// colliders and the enter and leave events they cause. Events reach the shared trace through
// probes whose "only" set filters what is recorded, so a test can compare the whole trace. Scenes
// are made inside open; pointers caught there are used afterwards, and a pair is noticed at the
// next step, not when an object is moved. A random scene is also compared with a plain test of
// every pair.
void expectNear(Vec3 a, Vec3 b, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}
}  // namespace

TEST(ColliderBounds, ReportWorldBoxesThatHoldTheTurnedShape) {
    World w;
    Node *box = nullptr, *child = nullptr, *cap = nullptr;
    w.open([&](Engine& en) {
        box = en.createNode("box");
        box->add<BoxCollider>([](BoxCollider& b) { b.size = {2, 2, 4}; });
        Node* parent = en.createNode("parent");
        parent->setPosition({10, 0, 0});
        parent->setLocalScale({2, 2, 2});
        child = en.createNode("child", parent);
        child->setLocalPosition({1, 0, 0});
        // Size is left at its default of 1 a side, which the parent's scale of 2 doubles.
        child->add<BoxCollider>([](BoxCollider& b) { b.center = {0, 1, 0}; });
        cap = en.createNode("cap");
        cap->add<CapsuleCollider>([](CapsuleCollider& c) {
            c.radius = 0.5f;
            c.height = 3;
            // Direction 2 lays the capsule along z. Height includes the round ends, so the box is
            // 1 by 1 (twice the radius) by 3, not 4.
            c.direction = 2;
        });
    });
    Bounds b = box->get<BoxCollider>()->bounds();
    expectNear(b.min, {-1, -1, -2});
    expectNear(b.max, {1, 1, 2});
    box->setRotation(Quat::euler({0, 90, 0}));  // the long side now along x
    b = box->get<BoxCollider>()->bounds();
    expectNear(b.min, {-2, -1, -1});
    expectNear(b.max, {2, 1, 1});
    box->setRotation(Quat::euler({0, 45, 0}));  // the larger box that holds it
    b = box->get<BoxCollider>()->bounds();
    // Half sizes 1 and 2 each give about 0.7071 of themselves to both x and z at 45 degrees, so e
    // is about 2.121; y is untouched by the turn.
    float e = 3 * std::sqrt(0.5f);  // (1 + 2) / sqrt(2)
    expectNear(b.min, {-e, -1, -e});
    expectNear(b.max, {e, 1, e});
    // Scale and centre follow the object: centre (0,1,0) local -> (12,2,0) world, half size 1.
    b = child->get<BoxCollider>()->bounds();
    expectNear(b.center(), {12, 2, 0});
    expectNear(b.size(), {2, 2, 2});
    b = cap->get<CapsuleCollider>()->bounds();
    expectNear(b.size(), {1, 1, 3});
}

TEST(ColliderBounds, FollowEveryMoveOfTheObjectItsParentsAndTheShape) {
    World w;
    Node *grand = nullptr, *parent = nullptr;
    BoxCollider* box = nullptr;
    w.open([&](Engine& en) {
        grand = en.createNode("grand");
        parent = en.createNode("parent", grand);
        box = en.createNode("box", parent)->add<BoxCollider>();
    });
    // One change to the scene and the world box expected after it, with the changes before it
    // still in force.
    struct Move {
        const char* name;
        std::function<void()> act;
        Vec3 center, size;
    };
    // The order matters, as the moves add up. With the parent scaled by 2 and the grandparent
    // turned 90 degrees about y, local (1,0,0) becomes (0,0,-2), hence the centre (5,0,-2). Size
    // (1,1,3) doubles to (2,2,6) and the turn swaps x and z, giving (6,2,2). Reparenting with
    // false keeps the local values: position (1,0,0) plus centre (0,1,0) gives (1,1,0), and the
    // size is unscaled again.
    std::vector<Move> moves = {
        {"grandparent moves", [&] { grand->setPosition({5, 0, 0}); }, {5, 0, 0}, {1, 1, 1}},
        {"parent scales", [&] { parent->setLocalScale({2, 2, 2}); }, {5, 0, 0}, {2, 2, 2}},
        {"grandparent turns", [&] { grand->turnLocal({0, 90, 0}); }, {5, 0, 0}, {2, 2, 2}},
        {"object moves", [&] { box->node().setLocalPosition({1, 0, 0}); }, {5, 0, -2}, {2, 2, 2}},
        {"shape grows", [&] { box->size = {1, 1, 3}; }, {5, 0, -2}, {6, 2, 2}},
        {"centre shifts", [&] { box->center = {0, 1, 0}; }, {5, 2, -2}, {6, 2, 2}},
        {"reparented", [&] { box->node().setParent(nullptr, false); }, {1, 1, 0}, {1, 1, 3}},
    };
    // Read once before the first move, so that move too has to replace a box already worked out.
    box->bounds();  // cached from here on
    for (auto& m : moves) {
        SCOPED_TRACE(m.name);
        m.act();
        expectNear(box->bounds().center(), m.center);
        expectNear(box->bounds().size(), m.size);
    }
}

namespace {
// Two objects: "zone" at the origin and "mover" 5 to the left, moved in by
// hand; each has a collider and a probe, and maybe a rigid body.
struct TriggerCase {
    const char* name;
    // A body on the zone is made kinematic by TriggerWorld; moverKinematic counts only when
    // moverBody is set.
    bool zoneTrigger, zoneBody, moverTrigger, moverBody, moverKinematic;
    // Whether both objects should hear the enter and the leave.
    bool reported;
};

// Builds the two objects from one case and runs a frame with them apart, so any enter seen later
// comes from moveTo. Both boxes are 1 wide, so they overlap while the mover's x is within 1 of the
// origin.
struct TriggerWorld : World {
    Node *zone = nullptr, *mover = nullptr;
    TriggerWorld(const TriggerCase& c) {
        frame = 0.02;
        open([&](Engine& en) {
            zone = en.createNode("zone");
            zone->add<BoxCollider>([&](BoxCollider& b) { b.isTrigger = c.zoneTrigger; });
            if (c.zoneBody) zone->add<RigidBody>([](RigidBody& r) { r.setKinematic(true); });
            zone->add<EngineProbe>([](EngineProbe& p) {
                p.label = "zone";
                // Recorded as "zone.enter:mover" and "zone.leave:mover"; other events of the probe
                // stay out of the trace.
                p.only = {"enter:mover", "leave:mover"};
            });
            mover = en.createNode("mover");
            mover->setPosition({-5, 0, 0});
            mover->add<BoxCollider>([&](BoxCollider& b) { b.isTrigger = c.moverTrigger; });
            if (c.moverBody) mover->add<RigidBody>([&](RigidBody& r) { r.setKinematic(c.moverKinematic); });
            mover->add<EngineProbe>([](EngineProbe& p) {
                p.label = "mover";
                p.only = {"enter:zone", "leave:zone"};
            });
        });
        step();
    }
    void moveTo(float x) {
        // Placed directly rather than by velocity; the frame that follows is what compares the new
        // position with the old pairs.
        mover->setPosition({x, 0, 0});
        step();
    }
};

class TriggerRules : public ::testing::TestWithParam<TriggerCase> {};
}  // namespace

TEST_P(TriggerRules, NeedATriggerAndARigidBody) {
    const TriggerCase& c = GetParam();
    TriggerWorld w(c);
    w.moveTo(0);
    w.moveTo(0.2f);  // still inside: nothing new
    // The mover now spans 4.5 to 5.5, well clear of the zone's edge at 0.5.
    w.moveTo(5);
    // Both objects hear it; which one first is not fixed.
    if (c.reported) {
        // ASSERT rather than EXPECT, because the slices below would run past the end of a trace
        // with fewer than two entries.
        ASSERT_EQ(trace().size(), 4u);
        // Sets leave the order within a pair of events open, while the split at 2 still demands
        // both enters before both leaves.
        EXPECT_EQ((std::set<std::string>(trace().begin(), trace().begin() + 2)),
                  (std::set<std::string>{"zone.enter:mover", "mover.enter:zone"}));
        EXPECT_EQ((std::set<std::string>(trace().begin() + 2, trace().end())),
                  (std::set<std::string>{"zone.leave:mover", "mover.leave:zone"}));
    } else {
        EXPECT_TRUE(trace().empty());
    }
}

// An event needs a trigger on at least one side and a body on at least one side; it does not
// matter which side has which, nor whether the body is kinematic. The names become part of the
// test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, TriggerRules,
    ::testing::Values(TriggerCase{"triggerAndBody", true, false, false, true, false, true},
                      TriggerCase{"kinematicBodyCounts", true, false, false, true, true, true},
                      TriggerCase{"bodyOnTheTriggerSide", true, true, false, false, false, true},
                      TriggerCase{"bothTriggersOneBody", true, false, true, true, false, true},
                      TriggerCase{"noTrigger", false, false, false, true, false, false},
                      TriggerCase{"noBody", true, false, false, false, false, false},
                      TriggerCase{"triggersWithoutBodies", true, false, true, false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TriggerRules, SwitchingOffReportsNoLeaveAndComingBackEntersAgain) {
    // The zone is the trigger and the mover has the body, as in triggerAndBody; the name stays
    // empty because no test name is made from it.
    TriggerCase c{"", true, false, false, true, false, true};
    struct Act {
        const char* name;
        std::function<void(TriggerWorld&)> off, on;
    };
    std::vector<Act> acts = {
        {"collider", [](TriggerWorld& w) { w.mover->get<BoxCollider>()->setEnabled(false); },
         [](TriggerWorld& w) { w.mover->get<BoxCollider>()->setEnabled(true); }},
        {"zoneCollider", [](TriggerWorld& w) { w.zone->get<BoxCollider>()->setEnabled(false); },
         [](TriggerWorld& w) { w.zone->get<BoxCollider>()->setEnabled(true); }},
        {"object", [](TriggerWorld& w) { w.zone->hide(); }, [](TriggerWorld& w) { w.zone->show(); }},
    };
    for (auto& a : acts) {
        SCOPED_TRACE(a.name);
        // A new world for each way of switching off, so no pair is carried over from the one
        // before.
        TriggerWorld w(c);
        w.moveTo(0);
        trace().clear();
        a.off(w);
        w.step(3);
        EXPECT_TRUE(trace().empty());  // no leave
        // The overlap was dropped without a leave while one side was off, so the same unmoved pair
        // counts as new and enters again.
        a.on(w);
        w.step();
        EXPECT_EQ(std::set<std::string>(trace().begin(), trace().end()),
                  (std::set<std::string>{"zone.enter:mover", "mover.enter:zone"}));
        // The set above would hide an event reported twice; the size does not.
        EXPECT_EQ(trace().size(), 2u);
    }
}

TEST(TriggerRules, EventsReachDisabledComponentsAndTheBodysObject) {
    World w;
    w.frame = 0.02;
    Node *zone = nullptr, *bus = nullptr;
    w.open([&](Engine& en) {
        zone = en.createNode("zone");
        zone->add<BoxCollider>([](BoxCollider& b) { b.isTrigger = true; });
        World::probe(en, "zoneProbe", nullptr, {"enter:wheel"})->setEnabled(false);
        // The probe was made without a parent, so its object is the last root. It becomes a child
        // of the zone that has no collider of its own.
        en.roots().back()->setParent(zone);
        zone->add<EngineProbe>([](EngineProbe& p) {
            p.label = "zoneOff";
            p.only = {"enter:wheel"};
            p.setEnabled(false);
        });
        bus = en.createNode("bus");
        bus->setPosition({-5, 0, 0});
        bus->add<RigidBody>();
        bus->add<EngineProbe>([](EngineProbe& p) {
            p.label = "bus";
            p.only = {"enter:zone"};
        });
        // The collider sits on the child and the body on the bus. The zone is told of "wheel", the
        // collider's object, while the bus hears of the zone through its body.
        Node* wheel = en.createNode("wheel", bus);
        wheel->add<BoxCollider>();
    });
    w.step();
    bus->setPosition({0, 0, 0});
    w.step();
    // The zone's disabled probe hears it; the child object without a collider does not;
    // the bus's object hears what its child collider met.
    EXPECT_EQ(std::set<std::string>(trace().begin(), trace().end()),
              (std::set<std::string>{"zoneOff.enter:wheel", "bus.enter:zone"}));
    EXPECT_EQ(trace().size(), 2u);
}

TEST(RigidBody, MovesByItsVelocityUnlessKinematicAndKinematicStopsItDead) {
    World w;
    w.frame = 0.02;
    RigidBody* body = nullptr;
    w.open([&](Engine& en) {
        body = en.createNode("body")->add<RigidBody>([](RigidBody& r) { r.velocity = {0, 0, 10}; });
    });
    // Ten frames of 0.02 s at 10 units a second give z = 2.
    w.step(10);  // 0.2 s
    EXPECT_NEAR(body->node().position().z, 2.0f, 1e-3);
    body->setKinematic(true);
    // Turning kinematic clears the velocity, so it has to be set again below to show that it is
    // then ignored.
    EXPECT_EQ(body->velocity, (Vec3{}));
    body->velocity = {0, 0, 10};  // physics does not move a kinematic body
    w.step(10);
    EXPECT_NEAR(body->node().position().z, 2.0f, 1e-3);
}

TEST(TriggerPairs, MatchWhatATestOfEveryPairFinds) {
    // Mixed sizes, a level-wide zone and a box far away, some parts of one body.
    World w;
    w.frame = 0.02;
    std::vector<Collider*> all;
    w.open([&](Engine& en) {
        // A fixed seed repeats the same layout, so a failure at some step can be run again.
        std::mt19937 rng(3);
        std::uniform_real_distribution<float> pos(-30, 30), size(0.1f, 4), speed(-8, 8);
        for (int i = 0; i < 300; ++i) {
            Node* n = en.createNode("box");
            // Heights are squeezed to between -3 and 3, which makes far more boxes overlap than a
            // full cube of positions would.
            n->setPosition({pos(rng), pos(rng) * 0.1f, pos(rng)});
            auto* b = n->add<BoxCollider>([&](BoxCollider& c) {
                c.size = {size(rng), size(rng), size(rng)};
                c.isTrigger = i % 3 == 0;
            });
            all.push_back(b);
            if (i % 4 == 0) n->add<RigidBody>([&](RigidBody& r) { r.velocity = {speed(rng), 0, speed(rng)}; });
            // A part under an object with a body belongs to that body (i = 0, 20, 40 and so on);
            // under the other objects it has none.
            if (i % 10 == 0) all.push_back(en.createNode("part", n)->add<BoxCollider>());
        }
        Node* zone = en.createNode("zone");
        all.push_back(zone->add<BoxCollider>([](BoxCollider& c) {
            c.size = {500, 4, 500};
            c.isTrigger = true;
        }));
        Node* far = en.createNode("far");
        // The zone reaches only 250 along x, so this box meets nothing, but the pair search still
        // has to cope with so distant a position.
        far->setPosition({1e7f, 0, 0});
        far->add<RigidBody>();
        all.push_back(far->add<BoxCollider>());
    });
    for (int s = 0; s < 30; ++s) {
        w.step();
        std::size_t expected = 0;
        for (std::size_t i = 0; i < all.size(); ++i)
            for (std::size_t j = i + 1; j < all.size(); ++j) {
                Collider *a = all[i], *b = all[j];
                // Equal bodies rule out two parts of one body and also two colliders that both
                // have none, the same rule the TriggerRules cases check.
                if ((a->isTrigger || b->isTrigger) && a->body() != b->body() && a->bounds().overlaps(b->bounds()))
                    ++expected;
            }
        ASSERT_EQ(w.e.physics().overlapCount(), expected) << "step " << s;
    }
}

TEST(TriggerPairs, EnterInSceneOrderWhateverThePositions) {
    World w;
    w.frame = 0.02;
    std::vector<Node*> movers;
    w.open([&](Engine& en) {
        Node* zone = en.createNode("zone");
        zone->add<BoxCollider>([](BoxCollider& b) {
            b.isTrigger = true;
            b.size = {20, 2, 20};
        });
        zone->add<EngineProbe>([](EngineProbe& p) { p.label = "zone"; p.only = {"enter:c", "enter:a", "enter:b"}; });
        // Made in an order that is neither alphabetical nor that of the positions given below,
        // where x alone would put a first, then b, then c.
        for (const char* name : {"c", "a", "b"}) {
            Node* m = en.createNode(name);
            m->setPosition({-50, 0, 0});
            m->add<BoxCollider>();
            m->add<RigidBody>();
            movers.push_back(m);
        }
    });
    w.step();
    movers[0]->setPosition({8, 0, 8});
    movers[1]->setPosition({-8, 0, -8});
    movers[2]->setPosition({0, 0, 0});
    w.step();
    // Compared as a list, not a set, because the order is what is tested.
    EXPECT_EQ(trace(), (Lines{"zone.enter:c", "zone.enter:a", "zone.enter:b"}));
}

TEST(TriggerRules, TheGroundTakesNoPartInThem) {
    World w;
    w.frame = 0.02;
    w.open([&](Engine& en) {
        Node* ground = en.createNode("ground");
        ground->add<PlaneCollider>();
        ground->add<EngineProbe>([](EngineProbe& p) {
            p.label = "ground";
            p.only = {"enter:zone", "leave:zone"};
        });
        Node* zone = en.createNode("zone");
        zone->add<BoxCollider>([](BoxCollider& b) { b.isTrigger = true; });
        // The zone has both a trigger and a body and overlaps the ground, so only the ground's
        // being a plane can keep the pair out.
        zone->add<RigidBody>([](RigidBody& r) { r.setKinematic(true); });
        zone->add<EngineProbe>([](EngineProbe& p) {
            p.label = "zone";
            p.only = {"enter:ground", "leave:ground"};
        });
    });
    w.step(5);
    EXPECT_TRUE(trace().empty());
    EXPECT_EQ(w.e.physics().overlapCount(), 0u);
}
