// Poses: parenting keeps the world pose, look-at, turning about an axis
// through a point, moving towards a point.
#include "engine_world.h"

using namespace eng;
using namespace enginetest;

namespace {
void expectNear(Vec3 a, Vec3 b, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

struct ParentCase {
    const char* name;
    Vec3 position, euler, scale;      // the new parent's local pose
    Vec3 grandEuler, grandScale;      // and its parent's
};

class NodeParenting : public ::testing::TestWithParam<ParentCase> {};
}  // namespace

TEST_P(NodeParenting, KeepsTheWorldPose) {
    const ParentCase& c = GetParam();
    World w;
    Node *grand = nullptr, *parent = nullptr, *obj = nullptr;
    w.open([&](Engine& en) {
        grand = en.createNode("grand");
        grand->setLocalRotation(Quat::euler(c.grandEuler));
        grand->setLocalScale(c.grandScale);
        parent = en.createNode("parent", grand);
        parent->setLocalPosition(c.position);
        parent->setLocalRotation(Quat::euler(c.euler));
        parent->setLocalScale(c.scale);
        obj = en.createNode("obj");
        obj->setPosition({1, 2, 3});
        obj->setRotation(Quat::euler({0, 30, 0}));
    });
    Vec3 fwd = obj->forward();
    obj->setParent(parent);
    EXPECT_EQ(obj->parent(), parent);
    expectNear(obj->position(), {1, 2, 3});
    expectNear(obj->forward(), fwd);
    // And back to a root.
    obj->setParent(nullptr);
    expectNear(obj->position(), {1, 2, 3});
    expectNear(obj->forward(), fwd);
    // Keeping the local pose instead moves it with the parent.
    obj->setParent(parent, false);
    expectNear(obj->localPosition(), {1, 2, 3});
    expectNear(obj->position(), parent->toWorld({1, 2, 3}));
    // setPosition is the inverse of position under any parent chain.
    obj->setPosition({-4, 5, 6});
    expectNear(obj->position(), {-4, 5, 6});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NodeParenting,
    ::testing::Values(ParentCase{"moved", {5, 0, 0}, {}, {1, 1, 1}, {}, {1, 1, 1}},
                      ParentCase{"turned", {5, 0, -2}, {0, 90, 0}, {1, 1, 1}, {}, {1, 1, 1}},
                      ParentCase{"scaled", {1, 1, 1}, {10, 20, 30}, {2, 2, 2}, {}, {1, 1, 1}},
                      ParentCase{"unevenScaleUnderTurnedGrandparent", {1, 2, 3}, {0, 45, 0}, {1, 1, 1},
                                 {0, 30, 0}, {1, 3, 2}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NodePose, ParentingUnderItsOwnDescendantIsRefused) {
    World w;
    Node *a = nullptr, *b = nullptr;
    w.open([&](Engine& en) {
        a = en.createNode("a");
        b = en.createNode("b", a);
    });
    a->setParent(b);
    EXPECT_EQ(a->parent(), nullptr);
    EXPECT_TRUE(Log::has(LogLevel::Error, "Cannot make \"a\" a child of its own descendant"));
}

TEST(NodePose, LookAtTurnsForwardTowardsTheTarget) {
    World w;
    Node* n = nullptr;
    w.open([&](Engine& en) { n = en.createNode("n"); });
    n->setPosition({1, 0, 1});
    for (Vec3 target : {Vec3{1, 0, 5}, Vec3{5, 0, 1}, Vec3{-3, 0, -3}, Vec3{1, 4, 2}}) {
        n->lookAt(target);
        expectNear(n->forward(), (target - Vec3{1, 0, 1}).normalized());
        EXPECT_NEAR(n->right().y, 0, 1e-4);  // stays upright
    }
    Quat before = n->rotation();
    n->lookAt(n->position());  // no direction: no turn
    EXPECT_EQ(n->rotation(), before);
}

TEST(NodePose, TurnAroundMovesAndTurnsAboutTheAxisThroughThePoint) {
    World w;
    Node* n = nullptr;
    w.open([&](Engine& en) { n = en.createNode("n"); });
    n->setPosition({2, 1, 0});
    n->turnAround({1, 0, 0}, Vec3::up(), 90);
    // A quarter turn about the vertical through (1,0,0): +x goes to -z.
    expectNear(n->position(), {1, 1, -1});
    expectNear(n->forward(), {1, 0, 0});  // forward (+z) turned the same way
    n->turnAround({1, 0, 0}, Vec3::up(), -90);
    expectNear(n->position(), {2, 1, 0});
    expectNear(n->forward(), {0, 0, 1});
}

TEST(NodePose, MoveTowardsStepsAtMostTheGivenDistanceAndNeverOvershoots) {
    World w;
    Node* n = nullptr;
    w.open([&](Engine& en) { n = en.createNode("n"); });
    n->moveTowards({0, 0, 10}, 3);
    expectNear(n->position(), {0, 0, 3});
    n->moveTowards({0, 0, 10}, 100);
    expectNear(n->position(), {0, 0, 10});
    n->moveTowards({0, 0, 10}, 1);
    expectNear(n->position(), {0, 0, 10});
}

TEST(NodePose, TurnLocalTurnsAboutTheObjectsOwnAxes) {
    World w;
    Node* n = nullptr;
    w.open([&](Engine& en) { n = en.createNode("n"); });
    n->setRotation(Quat::euler({0, 90, 0}));  // forward is +x
    n->turnLocal({-90, 0, 0});                 // pitch up about its own right axis (-z)
    expectNear(n->forward(), {0, 1, 0});
}
