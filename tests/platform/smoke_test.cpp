/*
 * Drives a small scene through the engine with a component that writes its callbacks to a shared
 * string vector, then compares that vector with the expected order. A single test runs straight
 * through: lifecycle, then a nested routine and a delayed call, then a body crossing a trigger,
 * then hiding. Later stages build on the state left by earlier ones, so the log is cleared between
 * them and their order matters.
 */
#include <gtest/gtest.h>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/registry.h"

using namespace eng;

namespace {
struct Probe : Component {
    std::vector<std::string>* out = nullptr;
    std::string tag;
    void onCreate() override { out->push_back(tag + ".create"); }
    void onShow() override { out->push_back(tag + ".show"); }
    void onHide() override { out->push_back(tag + ".hide"); }
    void onFirstFrame() override { out->push_back(tag + ".first"); }
    void onFrame() override { out->push_back(tag + ".frame"); }
    void onBodyEnter(Collider&) override { out->push_back(tag + ".enter"); }
    void onBodyLeave(Collider&) override { out->push_back(tag + ".leave"); }
    void Ping() { out->push_back(tag + ".ping"); }
    Routine Seq() {
        out->push_back(tag + ".r0");
        co_await WaitSeconds{1};
        out->push_back(tag + ".r1");
        co_await Inner();
        out->push_back(tag + ".r3");
    }
    Routine Inner() {
        out->push_back(tag + ".i0");
        co_await WaitFrame{};
        out->push_back(tag + ".i1");
    }
};
// Registers Ping under its string name, which is how callLater("Ping", 0.5) reaches it.
REGISTER_COMPONENT(Probe) { t.op("Ping", &Probe::Ping); }
}  // namespace

TEST(Smoke, LifecycleRoutinesCallsTriggers) {
    std::vector<std::string> log;
    Engine e;
    Probe* p = nullptr;
    Node* trig = nullptr;
    Node* bus = nullptr;
    e.openScene("t", [&](Engine& en) {
        Node* a = en.createNode("a");
        // The set-up lambda fills out before onCreate runs, which would otherwise write through a
        // null pointer. The log is still empty after add, so the callbacks do not run inside add
        // itself.
        p = a->add<Probe>([&](Probe& x) { x.out = &log; x.tag = "a"; });
        EXPECT_TRUE(log.empty());
        trig = en.createNode("trig");
        trig->add<BoxCollider>([](BoxCollider& b) { b.isTrigger = true; b.size = {2, 2, 2}; });
        trig->add<Probe>([&](Probe& x) { x.out = &log; x.tag = "t"; });
        trig->setPosition({10, 0, 0});
        bus = en.createNode("bus");
        bus->add<BoxCollider>();
        bus->add<RigidBody>();
    });
    // Nodes come up one at a time: a is created and shown before t is created.
    EXPECT_EQ(log, (std::vector<std::string>{"a.create", "a.show", "t.create", "t.show"}));
    log.clear();
    e.step(1.0 / 60);
    EXPECT_EQ(log, (std::vector<std::string>{"a.first", "t.first", "a.frame", "t.frame"}));
    log.clear();
    p->startRoutine(p->Seq());
    p->callLater("Ping", 0.5);
    EXPECT_EQ(log, (std::vector<std::string>{"a.r0"}));
    log.clear();
    for (int i = 0; i < 60; ++i) e.step(1.0 / 60);
    // 1 s of game time has passed after 60 frames: r1 and i0 ran.
    int pings = 0, r1 = 0, i0 = 0;
    for (auto& s : log) pings += s == "a.ping", r1 += s == "a.r1", i0 += s == "a.i0";
    EXPECT_EQ(pings, 1);
    EXPECT_EQ(r1, 1);
    EXPECT_EQ(i0, 1);
    log.clear();
    e.step(1.0 / 60);
    // the nested routine ends and the parent resumes in the same frame
    EXPECT_NE(std::find(log.begin(), log.end(), "a.i1"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "a.r3"), log.end());
    EXPECT_EQ(e.routineCount(), 0u);

    log.clear();
    bus->get<RigidBody>()->velocity = {100, 0, 0};
    e.stepFrames(6);
    // leaves adds up over both loops, because the fast body may already be out of the trigger
    // within the first six frames.
    int enters = 0, leaves = 0;
    for (auto& s : log) enters += s == "t.enter", leaves += s == "t.leave";
    EXPECT_EQ(enters, 1);
    log.clear();
    e.stepFrames(10);
    for (auto& s : log) leaves += s == "t.leave";
    EXPECT_EQ(leaves, 1);

    log.clear();
    p->node().hide();
    EXPECT_EQ(log, (std::vector<std::string>{"a.hide"}));
}
