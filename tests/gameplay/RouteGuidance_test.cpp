/*
 * Plays the pieces that guide a bus along its route, each in a small scene of its own:
 * checkpoints, direction arrows, gates, a traffic light and a bridge camera. Most tests move the
 * bus into a trigger box with moveTo, let a counted number of frames pass and read back what is
 * shown, enabled, playing or gone. The traffic light has no trigger and starts when its node is
 * shown. Time scale matters throughout: the gate's wait follows game time, while the light's
 * sequence follows real time.
 */
#include <gtest/gtest.h>

#include "CareerTestWorld.h"
#include "gameplay/Bridge_Cam_Height.h"
#include "gameplay/CheckPoint_Trigger.h"
#include "gameplay/Direction_Arrow.h"
#include "gameplay/GetCheckPointPosition.h"
#include "gameplay/Open_School_Gate.h"
#include "gameplay/Traffic_Signal_Wait.h"
#include "gameplay/WaitForOpenGate.h"
#include "engine/audio.h"
#include "engine/log.h"
#include "packages/vehicle.h"

using namespace eng;
using namespace careertest;

namespace {
// A chain of three checkpoints along +z: the first shown, the last a "Last" one.
struct Checkpoints {
    Engine e;
    Node* bus = nullptr;
    Node* other = nullptr;
    Node* cp[3] = {};
    AudioSource* pick = nullptr;
    AudioSource* shared = nullptr;
    explicit Checkpoints(bool withSharedSound) {
        e.openScene("route", [&](Engine& en) {
            bus = makeBus(en);
            // Built like the bus but with another tag, which is what tells the two apart; it is
            // parked off the z axis, clear of the chain.
            other = makeBus(en, {50, 0, -50}, "Untagged");
            // Without the shared sound this pointer stays null, so tests that pass false must not
            // read it.
            if (withSharedSound) shared = en.createNode("CheckPoint_Sound")->add<AudioSource>();
            pick = en.createNode("pickSound")->add<AudioSource>();
            for (int i = 0; i < 3; ++i) cp[i] = makeTrigger(en, "cp" + std::to_string(i), {0, 0, 20.0f * i});
            // A second loop is needed because each checkpoint stores a pointer to the next; in the
            // first loop cp[i + 1] would still be null.
            for (int i = 0; i < 3; ++i) {
                cp[i]->add<game::CheckPoint_Trigger>([&](game::CheckPoint_Trigger& c) {
                    if (i < 2) c.Next_check = cp[i + 1];
                    if (i == 0) c.AuidoPick = &pick->node();
                    c.Last = i == 2;
                });
                if (i > 0) cp[i]->hide();
            }
        });
        frames(e, 1);
    }
    // Searches by name and by path instead of reading cp[i], since that pointer may no longer be
    // valid once the checkpoint has been removed.
    bool gone(int i) { return e.findByName("cp" + std::to_string(i)) == nullptr && !e.findByPath("cp" + std::to_string(i)); }
};
}  // namespace

TEST(CheckPoint_Trigger, ChainRevealsTheNextAndDisappears) {
    Checkpoints c(true);
    moveTo(c.e, c.other, {0, 0, 0});  // not the bus: nothing
    EXPECT_FALSE(c.gone(0));
    EXPECT_FALSE(c.cp[1]->shown());
    // The other vehicle leaves again, so the changes that follow are due to the bus alone, and its
    // later move to z = 40 is a fresh arrival.
    moveTo(c.e, c.other, {50, 0, -50});

    moveTo(c.e, c.bus, {0, 0, 0});
    EXPECT_TRUE(c.gone(0));
    EXPECT_TRUE(c.cp[1]->shown());
    EXPECT_EQ(c.pick->playCount(), 1);
    EXPECT_EQ(c.shared->playCount(), 1);
    moveTo(c.e, c.bus, {0, 0, 20});
    EXPECT_TRUE(c.gone(1));
    EXPECT_TRUE(c.cp[2]->shown());
    EXPECT_EQ(c.shared->playCount(), 2);
    EXPECT_EQ(c.pick->playCount(), 1);  // the second has no sound of its own

    // The last one goes when anything drives in, an AI vehicle included, silently.
    moveTo(c.e, c.other, {0, 0, 40});
    EXPECT_TRUE(c.gone(2));
    EXPECT_EQ(c.shared->playCount(), 2);
}

TEST(CheckPoint_Trigger, WithoutTheSharedSoundTheCheckpointStays) {
    Checkpoints c(false);
    // Emptied after the scene is built, so the error found below comes from the arrival.
    Log::clear();
    moveTo(c.e, c.bus, {0, 0, 0});
    EXPECT_TRUE(Log::has(LogLevel::Error, "Missing reference: \"CheckPoint_Sound\" audio source"));
    // Removal comes last: revealing the next checkpoint and playing the own sound are done before
    // the shared sound is needed, so the fault stops the checkpoint from going but undoes neither.
    EXPECT_FALSE(c.gone(0));
    EXPECT_TRUE(c.cp[1]->shown());  // revealed before the fault
    EXPECT_EQ(c.pick->playCount(), 1);
}

TEST(GetCheckPointPosition, ArrowPointsAtTheCurrentCheckpointToTheEnd) {
    Engine e;
    Node *bus = nullptr, *arrow = nullptr, *a = nullptr, *b = nullptr;
    e.openScene("pointed", [&](Engine& en) {
        bus = makeBus(en);
        arrow = en.createNode("arrow");
        a = makeTrigger(en, "a", {20, 0, 0});
        b = makeTrigger(en, "b", {0, 0, 20});
        b->hide();
        a->add<game::GetCheckPointPosition>([&](game::GetCheckPointPosition& g) {
            g.DirectionArrow = arrow;
            g.NextCheck = b;
        });
        // NextCheck stays unset here, which marks the end of the route: reaching b removes the
        // arrow along with b.
        b->add<game::GetCheckPointPosition>([&](game::GetCheckPointPosition& g) { g.DirectionArrow = arrow; });
    });
    frames(e, 1);
    // The arrow stands at the origin and a lies at x = 20, so facing it means a forward vector of
    // (1, 0, 0); for b at z = 20 it is (0, 0, 1).
    EXPECT_NEAR(arrow->forward().x, 1.0f, 1e-4);
    moveTo(e, bus, {20, 0, 0});
    EXPECT_TRUE(b->shown());
    EXPECT_EQ(e.findByName("a"), nullptr);
    // Once shown, b needs a frame of its own to turn the arrow.
    frames(e, 1);
    EXPECT_NEAR(arrow->forward().z, 1.0f, 1e-4);
    moveTo(e, bus, {0, 0, 20});
    EXPECT_EQ(e.findByName("b"), nullptr);
    EXPECT_EQ(e.findByName("arrow"), nullptr);  // the route is finished
}

TEST(Direction_Arrow, HandsOnToTheNextTargetAndFlashesForTwoSeconds) {
    Engine e;
    Node *bus = nullptr, *arrow = nullptr, *look = nullptr, *flash = nullptr, *t1 = nullptr, *t2 = nullptr, *t3 = nullptr;
    e.openScene("arrows", [&](Engine& en) {
        bus = makeBus(en);
        arrow = en.createNode("arrow");
        look = en.createNode("look");
        flash = en.createNode("flash");
        flash->hide();
        t1 = makeTrigger(en, "t1", {20, 0, 0});
        t2 = makeTrigger(en, "t2", {0, 0, 30});
        t3 = en.createNode("t3");
        // t3 lies towards -x, so an arrow handed on one target too far would not face +z as the
        // checks expect.
        t3->setPosition({-5, 0, 0});
        t2->hide();
        t3->hide();
        // t1 hands on to t2 and t2 to t3, both sharing one arrow, look marker and flash image. t3
        // carries no script and is just an end point.
        for (const auto& link : {std::pair{t1, t2}, std::pair{t2, t3}})
            link.first->add<game::Direction_Arrow>([&](game::Direction_Arrow& d) {
                d.Arrow = arrow;
                d.Next_Direction = link.second;
                d.Look = look;
                d.Flash_Img = flash;
            });
    });
    frames(e, 1);
    EXPECT_EQ(look->position(), (Vec3{20, 0, 0}));
    EXPECT_NEAR(arrow->forward().x, 1.0f, 1e-4);

    moveTo(e, bus, {20, 0, 0});
    // A passed target is hidden, not removed, so t1 can still be read here, unlike a passed
    // checkpoint.
    EXPECT_FALSE(t1->shown());
    EXPECT_TRUE(t2->shown());
    EXPECT_EQ(look->position(), (Vec3{0, 0, 30}));
    EXPECT_NEAR(arrow->forward().z, 1.0f, 1e-4);
    EXPECT_TRUE(flash->shown());
    // At 0.02 s a frame, 98 frames make 1.96 s, just short of the two seconds; the next two frames
    // reach it.
    frames(e, 98);
    EXPECT_TRUE(flash->shown());
    frames(e, 2);  // 2 s of game time, although t1 is hidden
    EXPECT_FALSE(flash->shown());
    EXPECT_NEAR(arrow->forward().z, 1.0f, 1e-4);  // t2 turns it now
}

TEST(WaitForOpenGate, OpensHalfASecondAfterTheBusArrivesOnce) {
    Engine e;
    Node *bus = nullptr, *sign = nullptr, *gate = nullptr;
    Animator* door = nullptr;
    e.openScene("gate", [&](Engine& en) {
        bus = makeBus(en);
        sign = en.createNode("wait");
        sign->hide();
        door = en.createNode("door")->add<Animator>();
        door->setEnabled(false);
        gate = makeTrigger(en, "gate", {0, 0, 0});
        gate->add<game::WaitForOpenGate>([&](game::WaitForOpenGate& w) {
            w.WaitPng = sign;
            w.DoorOpen = door;
        });
    });
    frames(e, 1);
    Log::clear();
    moveTo(e, bus, {0, 0, 0});
    EXPECT_TRUE(Log::has("OpenGate"));
    // The collider goes off on arrival, before the wait is over, so the bus cannot trigger the
    // gate a second time.
    EXPECT_FALSE(gate->get<BoxCollider>()->enabled());
    EXPECT_TRUE(sign->shown());
    // 24 frames of 0.02 s are 0.48 s, so the door is still waiting; the 25th completes the half
    // second.
    frames(e, 24);
    EXPECT_FALSE(door->enabled());
    frames(e, 1);
    EXPECT_TRUE(door->enabled());
    EXPECT_FALSE(sign->shown());
    EXPECT_FALSE(gate->get<game::WaitForOpenGate>()->enabled());
}

TEST(WaitForOpenGate, APauseStretchesTheWait) {
    Engine e;
    Node *bus = nullptr, *sign = nullptr;
    Animator* door = nullptr;
    e.openScene("gate", [&](Engine& en) {
        bus = makeBus(en);
        sign = en.createNode("wait");
        door = en.createNode("door")->add<Animator>();
        door->setEnabled(false);
        makeTrigger(en, "gate", {0, 0, 0})->add<game::WaitForOpenGate>([&](game::WaitForOpenGate& w) {
            w.WaitPng = sign;
            w.DoorOpen = door;
        });
    });
    moveTo(e, bus, {0, 0, 0});
    // Slowed only after the arrival, so the wait is already running. Two real seconds then add
    // just 0.00002 s of game time, far below the 0.5 s needed.
    e.setTimeScale(0.00001f);
    e.stepSeconds(2, kFrame);
    EXPECT_FALSE(door->enabled());
    EXPECT_TRUE(sign->shown());
}

TEST(Open_School_Gate, EveryArrivalSwitchesTheGateAnimatorOn) {
    Engine e;
    Node* bus = nullptr;
    Animator* gate = nullptr;
    e.openScene("school", [&](Engine& en) {
        bus = makeBus(en);
        Node* g = makeTrigger(en, "gate", {0, 0, 0});
        // The animator sits on the same node as the script, which is given no reference to it.
        gate = g->add<Animator>();
        gate->setEnabled(false);
        g->add<game::Open_School_Gate>();
    });
    for (int i = 0; i < 2; ++i) {
        moveTo(e, bus, {0, 0, 0});
        EXPECT_TRUE(gate->enabled());
        // Switched off by hand, so the second round can pass only if the new arrival switches it
        // on again. The bus must also leave the box first, or there would be no new arrival.
        gate->setEnabled(false);
        moveTo(e, bus, {0, 0, -50});
    }
}

namespace {
struct TrafficLight {
    Engine e;
    Node *controls = nullptr, *r1 = nullptr, *r2 = nullptr, *y = nullptr, *g = nullptr, *light = nullptr;
    TrafficLight() {
        e.openScene("signal", [&](Engine& en) {
            controls = en.createNode("controls");
            r1 = en.createNode("r1");
            r2 = en.createNode("r2");
            y = en.createNode("y");
            g = en.createNode("g");
            g->hide();
            light = en.createNode("light");
            // Hidden before the script is added, so the sequence waits until a test shows the node
            // and the times count from that moment.
            light->hide();
            light->add<game::Traffic_Signal_Wait>([&](game::Traffic_Signal_Wait& t) {
                t.All_Controls = controls;
                t.RedLight1 = r1;
                t.RedLight2 = r2;
                t.YellowLight = y;
                t.GreenLight = g;
            });
        });
        frames(e, 1);
    }
    // Gives the lamps as four characters in fixed order, red, red, yellow, green, with a dash for
    // one that is off. The starting state is "RRY-", as only green is hidden.
    std::string lamps() const {
        return std::string(r1->shown() ? "R" : "-") + (r2->shown() ? "R" : "-") + (y->shown() ? "Y" : "-") + (g->shown() ? "G" : "-");
    }
};
}  // namespace

TEST(Traffic_Signal_Wait, RunsInRealTimeWhileTheGameIsPaused) {
    TrafficLight t;
    t.e.setTimeScale(0.00001f);
    t.light->show();
    struct Step {
        double at;  // real seconds since shown
        const char* lamps;
        bool controls;
        bool lightShown;
    };
    // The changes fall at 1, 2, 3 and 4.5 s. The first and last are checked just before and just
    // after, as with 0.98 and 1.02. At 4.5 s the controls return and the light's node hides, but
    // the green lamp stays on.
    const Step steps[] = {
        {0.98, "RRY-", true, true},  {1.02, "RR--", false, true}, {2.02, "--Y-", false, true},
        {3.02, "---G", false, true}, {4.46, "---G", false, true}, {4.52, "---G", true, false},
    };
    double now = 0;
    for (const Step& s : steps) {
        // Each row steps by the difference from the row before, such as 1.02 - 0.98 = 0.04 s, so
        // the times must rise.
        t.e.stepSeconds(s.at - now, kFrame);
        now = s.at;
        SCOPED_TRACE(s.at);
        EXPECT_EQ(t.lamps(), s.lamps);
        EXPECT_EQ(t.controls->shown(), s.controls);
        EXPECT_EQ(t.light->shown(), s.lightShown);
    }
}

TEST(Traffic_Signal_Wait, ShownAgainMidwayStartsOverFromStepOne) {
    TrafficLight t;
    t.light->show();
    t.e.stepSeconds(1.5, kFrame);
    EXPECT_EQ(t.lamps(), "RR--");
    t.light->hide();
    t.light->show();
    // Tells a restart from a resumed run: the old sequence would now be at 1.5 + 0.9 = 2.4 s and
    // show "--Y-", while the new one is at 0.9 s and has not touched the lamps.
    t.e.stepSeconds(0.9, kFrame);
    EXPECT_EQ(t.lamps(), "RR--");  // step 1 changes nothing
    // The first run took the controls away at 1 s, and neither hiding the light nor starting over
    // gives them back; only the end of a full run does.
    EXPECT_FALSE(t.controls->shown());
    t.e.stepSeconds(0.2, kFrame);
    EXPECT_EQ(t.lamps(), "RR--");  // step 2 again
    // Brings the second run to 0.9 + 0.2 + 3.5 = 4.6 s, past its end at 4.5 s.
    t.e.stepSeconds(3.5, kFrame);
    EXPECT_TRUE(t.controls->shown());
    EXPECT_FALSE(t.light->shown());
}

TEST(Bridge_Cam_Height, UnderAndOutLeavesTheCameraAtTen) {
    Engine e;
    Node* bus = nullptr;
    FollowCamera* cam = nullptr;
    e.openScene("bridge", [&](Engine& en) {
        bus = makeBus(en);
        // Starts at 7, which is neither value the script sets, so both checks prove a write.
        // Leaving sets a fixed 10 and does not bring back the height from before the bridge.
        cam = en.createNode("cam")->add<FollowCamera>([](FollowCamera& f) { f.height = 7; });
        makeTrigger(en, "bridge", {0, 0, 0})->add<game::Bridge_Cam_Height>([&](game::Bridge_Cam_Height& b) { b.followCamera = cam; });
    });
    moveTo(e, bus, {0, 0, 0});
    EXPECT_EQ(cam->height, 4);
    moveTo(e, bus, {0, 0, -50});
    EXPECT_EQ(cam->height, 10);
}
