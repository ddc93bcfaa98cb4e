/*
 * Runs traffic and crossing components in small scenes: a bus is moved into trigger boxes, and the
 * tests watch the effect on a path-following vehicle, its wheels and the barrier animators. Two
 * helper structs build the scenes and step one frame, so start-up work is done before a test acts.
 * Several tests leave a reference empty and check which steps still happened and which were
 * skipped, so the order of steps inside the components is part of what is pinned down.
 */
#include <gtest/gtest.h>

#include "CareerTestWorld.h"
#include "dressing/AI_Vehicle_Tyre_Rotate.h"
#include "gameplay/AI_Crossing_Vehicle_Parking.h"
#include "gameplay/AI_Traffic_Sensor.h"
#include "gameplay/Active_Object_Spline.h"
#include "gameplay/Soldier_Find_Bus_Path.h"
#include "gameplay/Wait_For_Traffic_Cross.h"
#include "packages/animation.h"
#include "engine/log.h"
#include "packages/pathfollow.h"
#include "scene/scenefile.h"

using namespace eng;
using namespace careertest;
using game::AI_Crossing_Vehicle_Parking;
using game::AI_Vehicle_Tyre_Rotate;

namespace {
// Barrier, Berrier and BerrierClose are three separate state names, and the tests expect each in
// exactly this spelling. Correcting one here alone would break the match with the components.
Animator* makeBarrier(Engine& e, const std::string& name) {
    return e.createNode(name)->add<Animator>([](Animator& a) {
        a.states = {animState("Idle"), animState("Barrier"), animState("Berrier"), animState("BerrierClose")};
        a.defaultState = "Idle";
    });
}

// A traffic vehicle on a path along +x, with two spinning wheels and one
// wheel on a hidden child (not one of its tyres).
struct Traffic {
    Engine e;
    Node* bus = nullptr;
    Node* vehicle = nullptr;
    PathMover* mover = nullptr;
    AI_Crossing_Vehicle_Parking* parking = nullptr;
    std::vector<AI_Vehicle_Tyre_Rotate*> wheels;
    AI_Vehicle_Tyre_Rotate* spare = nullptr;
    Animator* open = nullptr;
    Animator* close = nullptr;

    // The wheels are created before the parking component, which collects them when it is shown.
    // The closing barrier starts disabled so that a test can see it being enabled. With
    // moverOnVehicle false, mover stays null, and a test built that way must not use it.
    explicit Traffic(bool moverOnVehicle = true, bool moverEnabled = true) {
        e.openScene("traffic", [&](Engine& en) {
            bus = makeBus(en);
            Node* path = en.createNode("road");
            for (int i = 0; i < 3; ++i) en.createNode("p" + std::to_string(i), path)->setLocalPosition({100.0f + 10 * i, 0, 0});
            open = makeBarrier(en, "gateOpen");
            close = makeBarrier(en, "gateClose");
            close->setEnabled(false);
            vehicle = en.createNode("car");
            for (int i = 0; i < 2; ++i)
                wheels.push_back(en.createNode("wheel" + std::to_string(i), vehicle)->add<AI_Vehicle_Tyre_Rotate>(
                    [](AI_Vehicle_Tyre_Rotate& t) { t.IsRotate = true; }));
            Node* hiddenWheel = en.createNode("spare", vehicle);
            hiddenWheel->hide();
            spare = hiddenWheel->add<AI_Vehicle_Tyre_Rotate>();
            if (moverOnVehicle)
                mover = vehicle->add<PathMover>([&](PathMover& m) {
                    m.path = path->add<PathContainer>();
                    m.speed = 5;
                    m.setEnabled(moverEnabled);
                });
            parking = vehicle->add<AI_Crossing_Vehicle_Parking>([&](AI_Crossing_Vehicle_Parking& p) {
                p.GateOpen = {Ref<Animator>(open)};
                p.GeteClose = {Ref<Animator>(close)};
            });
        });
        frames(e, 1);
    }
    bool wheelsOn() const { return wheels[0]->enabled() && wheels[1]->enabled(); }
    // Not the negation of wheelsOn: with just one wheel running both return false, so a half-done
    // switch fails either check.
    bool wheelsOff() const { return !wheels[0]->enabled() && !wheels[1]->enabled(); }
};
}  // namespace

TEST(AI_Crossing_Vehicle_Parking, TyresAreTheActiveWheelsAndInstanceIsTheLastCreated) {
    Traffic t;
    ASSERT_EQ(t.parking->Tyres.size(), 2u);
    EXPECT_EQ(t.parking->Tyres[0].get(), t.wheels[0]);
    EXPECT_EQ(AI_Crossing_Vehicle_Parking::_instance.get(), t.parking);
    // Shown again with the spare wheel on: the list is taken afresh.
    t.spare->node().show();
    // The list is rebuilt when the vehicle is shown, so it has to be hidden first. Two wheels and
    // the spare make three.
    t.vehicle->hide();
    t.vehicle->show();
    EXPECT_EQ(t.parking->Tyres.size(), 3u);
}

TEST(AI_Crossing_Vehicle_Parking, SceneFilesMayListTyresUntilTheVehicleIsShown) {
    Engine e;
    std::string error;
    // The car is written as hidden because showing it would replace the authored list at once. The
    // listed tyre lies outside the car, so it cannot be mistaken for one the car collected itself.
    const char* text = R"({ "scene": "traffic", "objects": [
        { "id": "car", "shown": false, "components": [
            { "type": "AI_Crossing_Vehicle_Parking", "fields": { "Tyres": ["spare:AI_Vehicle_Tyre_Rotate"] } } ] },
        { "id": "wheel", "parent": "car", "components": [ { "type": "AI_Vehicle_Tyre_Rotate" } ] },
        { "id": "spare", "components": [ { "type": "AI_Vehicle_Tyre_Rotate" } ] } ] })";
    ASSERT_TRUE(loadSceneText(e, text, "traffic.json", error)) << error;
    e.step(kFrame);
    Node* car = e.findByPath("car");
    ASSERT_NE(car, nullptr);
    auto* v = car->get<AI_Crossing_Vehicle_Parking>();
    ASSERT_EQ(v->Tyres.size(), 1u);
    EXPECT_EQ(v->Tyres[0].get(), e.findByName("spare")->get<AI_Vehicle_Tyre_Rotate>());
    car->show();  // its own wheels replace the authored list
    ASSERT_EQ(v->Tyres.size(), 1u);
    // The size is 1 before and after, so only the identity of the entry proves the replacement.
    EXPECT_EQ(v->Tyres[0].get(), car->child(0)->get<AI_Vehicle_Tyre_Rotate>());
}

TEST(AI_Crossing_Vehicle_Parking, ParkedStopsTheVehicleStillsWheelsAndSwapsBarriers) {
    Traffic t;
    frames(t.e, 10);
    Vec3 at = t.vehicle->position();
    t.parking->vehicle_Parked();
    EXPECT_FALSE(t.mover->walking());
    EXPECT_TRUE(t.wheelsOff());
    // The opening barrier was restarted (its default state) and then opened.
    EXPECT_EQ(t.open->history(), (std::vector<std::string>{"Idle", "Idle", "Barrier"}));
    EXPECT_TRUE(t.close->enabled());
    EXPECT_EQ(t.close->currentState(), "BerrierClose");
    frames(t.e, 10);
    EXPECT_EQ(t.vehicle->position(), at);
}

TEST(AI_Crossing_Vehicle_Parking, CalledFromAPathEventAndPauseSpline) {
    Traffic t;
    // Waypoint 1 stands at x = 110. Without the event the car would go on towards 120, so finding
    // it at 110 after more than the 2 s the trip needs shows that the event stopped it there.
    t.mover->waypointEvents = {{1, Binding{Ref<Component>(t.parking), "vehicle_Parked", {}}}};
    frames(t.e, 150);  // 10 units at 5 per second
    EXPECT_FALSE(t.mover->walking());
    EXPECT_NEAR(t.vehicle->position().x, 110.0f, 1e-3);
    EXPECT_EQ(t.close->currentState(), "BerrierClose");

    Traffic p;
    // Called by name, as the path event above does, so the name is tested as well as the effect.
    EXPECT_TRUE(invoke(*p.parking, "PauseSpline"));
    EXPECT_TRUE(p.mover->paused());
}

TEST(AI_Crossing_Vehicle_Parking, MissingMoverOrBarrierLogsAndSkipsTheRest) {
    Traffic t(false);
    Log::clear();
    t.parking->vehicle_Parked();
    t.parking->PauseSpline();
    // One entry from each call. The mover is looked up before anything is changed, so the wheels
    // keep running and the closing barrier stays disabled.
    EXPECT_EQ(Log::count("Missing reference: AI_Crossing_Vehicle_Parking: path mover"), 2);
    EXPECT_TRUE(t.wheelsOn());
    EXPECT_FALSE(t.close->enabled());

    Traffic g;
    // The valid barrier comes first in the list and is opened before the empty entry ends the
    // call. The closing barriers are handled later and are not reached.
    g.parking->GateOpen.push_back(Ref<Animator>());  // an empty slot in the scene
    Log::clear();
    g.parking->vehicle_Parked();
    EXPECT_TRUE(Log::has(LogLevel::Error, "Missing reference: AI_Crossing_Vehicle_Parking.GateOpen entry"));
    EXPECT_EQ(g.open->currentState(), "Barrier");
    EXPECT_FALSE(g.close->enabled());  // after the fault: skipped
}

TEST(AI_Traffic_Sensor, HoldsTheVehicleWhileTheBusStandsInItEveryTime) {
    Traffic w;
    Node* sensor = makeTrigger(w.e, "sensor", {0, 0, 0});
    sensor->add<game::AI_Traffic_Sensor>([&](game::AI_Traffic_Sensor& s) { s.AI_Vehicle = w.parking; });
    // A second body marked Untagged enters the same box first and must be ignored.
    Node* other = makeBus(w.e, {0, 0, -50}, "Untagged");
    Log::clear();
    moveTo(w.e, other, {0, 0, 0});
    EXPECT_FALSE(w.mover->paused());
    EXPECT_FALSE(Log::has("Stop Ai Vehicle"));
    // Repeating the visit shows that the sensor is not used up by the first one. The 20 frames
    // spent inside add no log lines, so three rounds give exactly three of each message.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        moveTo(w.e, w.bus, {0, 0, 0});
        EXPECT_TRUE(w.mover->paused());
        EXPECT_TRUE(w.wheelsOff());
        float x = w.vehicle->position().x;
        frames(w.e, 20);
        EXPECT_EQ(w.vehicle->position().x, x);
        moveTo(w.e, w.bus, {0, 0, -50});
        EXPECT_FALSE(w.mover->paused());
        EXPECT_TRUE(w.wheelsOn());
        frames(w.e, 5);
        EXPECT_GT(w.vehicle->position().x, x);
    }
    EXPECT_EQ(Log::count("Stop Ai Vehicle"), 3);
    EXPECT_EQ(Log::count("Play Ai Vehicle"), 3);
}

TEST(AI_Traffic_Sensor, MissingVehicleLogsAnError) {
    Traffic w;
    Node* sensor = makeTrigger(w.e, "sensor", {0, 0, 0});
    sensor->add<game::AI_Traffic_Sensor>();
    Log::clear();
    moveTo(w.e, w.bus, {0, 0, 0});
    moveTo(w.e, w.bus, {0, 0, -50});
    // Entering and leaving each need the vehicle, so one visit gives two errors.
    EXPECT_EQ(Log::count("Missing reference: AI_Traffic_Sensor.AI_Vehicle"), 2);
}

TEST(Active_Object_Spline, StartsTheWaitingVehicleOnceWhenTheBusArrives) {
    // The mover is built disabled, so the car waits. Its wheels are built running, and it is the
    // trigger component that stills them during the first frame.
    Traffic t(true, false);
    Node* trig = makeTrigger(t.e, "start", {0, 0, 0});
    trig->add<game::Active_Object_Spline>([&](game::Active_Object_Spline& a) { a.Spline_Object = t.vehicle; });
    frames(t.e, 1);
    EXPECT_TRUE(t.wheelsOff());
    EXPECT_FALSE(t.mover->walking());
    moveTo(t.e, t.bus, {0, 0, 0});
    EXPECT_TRUE(t.mover->enabled());
    EXPECT_TRUE(t.mover->walking());
    EXPECT_TRUE(t.wheelsOn());
    EXPECT_EQ(t.e.findByName("start"), nullptr);  // destroyed: fires once
}

TEST(Active_Object_Spline, MissingVehicleIsAnErrorAndTheTriggerStays) {
    Traffic t;
    Node* trig = makeTrigger(t.e, "start", {0, 0, 0});
    trig->add<game::Active_Object_Spline>();
    Log::clear();
    frames(t.e, 1);
    moveTo(t.e, t.bus, {0, 0, 0});
    // One error comes at start-up, when the wheels would be stilled, and one when the bus arrives.
    // The failed arrival ends before the trigger is destroyed.
    EXPECT_EQ(Log::count("Missing reference: Active_Object_Spline.Spline_Object"), 2);
    EXPECT_NE(t.e.findByName("start"), nullptr);
}

TEST(Soldier_Find_Bus_Path, TakesTheScenesFirstPathContainer) {
    Engine e;
    PathContainer* first = nullptr;
    PathMover* m = nullptr;
    e.openScene("soldiers", [&](Engine& en) {
        Node* busPath = en.createNode("busPath");
        en.createNode("step", busPath)->setPosition({3, 0, 0});
        en.createNode("door", busPath)->setPosition({6, 0, 0});
        // Created before the container on the other node, which makes it the first one found.
        first = busPath->add<PathContainer>();
        en.createNode("other")->add<PathContainer>();
        Node* group = en.createNode("soldiers");
        m = group->add<PathMover>();
        group->add<game::Soldier_Find_Bus_Path>();
    });
    frames(e, 1);
    EXPECT_EQ(m->path.get(), first);
    EXPECT_TRUE(m->walking());  // shown without a path, started once it got one

    Engine none;
    game::Soldier_Find_Bus_Path* f = nullptr;
    none.openScene("no paths", [&](Engine& en) { f = en.createNode("soldiers")->add<game::Soldier_Find_Bus_Path>(); });
    Log::clear();
    frames(none, 1);
    EXPECT_FALSE(f->Bus_Path);
    // A scene without paths is accepted in silence: the reference stays empty and nothing is
    // logged, unlike the missing references in the tests above.
    EXPECT_TRUE(Log::lines().empty());
}

namespace {
// A trigger at the origin with a sign, two barriers and one car around it. The sign is hidden and
// the barriers and the car's mover are disabled at first, so a change seen later comes from the
// crossing component.
struct Crossing {
    Engine e;
    Node* bus = nullptr;
    Node* sign = nullptr;
    Animator* open = nullptr;
    Animator* close = nullptr;
    PathMover* car = nullptr;
    game::Wait_For_Traffic_Cross* cross = nullptr;
    // A false flag leaves the matching field of the crossing unset. The object itself is still
    // created, so a test can check that it was left alone.
    explicit Crossing(bool withOpen = true, bool withCars = true, bool withSign = true) {
        e.openScene("crossing", [&](Engine& en) {
            bus = makeBus(en);
            sign = en.createNode("wait");
            sign->hide();
            open = makeBarrier(en, "open");
            open->setEnabled(false);
            close = makeBarrier(en, "close");
            close->setEnabled(false);
            Node* road = en.createNode("road");
            en.createNode("a", road)->setPosition({50, 0, 0});
            en.createNode("b", road)->setPosition({60, 0, 0});
            car = en.createNode("car")->add<PathMover>([&](PathMover& m) {
                m.path = road->add<PathContainer>();
                m.setEnabled(false);
            });
            cross = makeTrigger(en, "crossing", {0, 0, 0})->add<game::Wait_For_Traffic_Cross>([&](game::Wait_For_Traffic_Cross& w) {
                if (withSign) w.WaitPng = sign;
                if (withOpen) w.GateOpen = {Ref<Animator>(open)};
                w.GateClose = {Ref<Animator>(close)};
                if (withCars) w.AIVehicles = {Ref<PathMover>(car)};
            });
        });
        frames(e, 1);
    }
};
}  // namespace

TEST(Wait_For_Traffic_Cross, HoldsTheBusOnceAndSetsTheTrafficGoing) {
    Crossing c;
    EXPECT_TRUE(c.close->enabled());
    EXPECT_EQ(c.close->currentState(), "Berrier");  // raised at the start
    c.bus->get<RigidBody>()->velocity = {0, 0, 10};
    moveTo(c.e, c.bus, {0, 0, 0});
    EXPECT_EQ(c.bus->get<RigidBody>()->velocity, (Vec3{}));  // stopped dead ...
    EXPECT_FALSE(c.bus->get<RigidBody>()->isKinematic());   // ... and free to drive again
    EXPECT_TRUE(c.sign->shown());
    EXPECT_EQ(c.open->currentState(), "Berrier");
    EXPECT_EQ(c.close->currentState(), "BerrierClose");
    EXPECT_TRUE(c.car->walking());
    EXPECT_FALSE(c.cross->get<BoxCollider>()->enabled());

    // Out and in again: nothing more happens.
    c.sign->hide();
    moveTo(c.e, c.bus, {0, 0, -50});
    moveTo(c.e, c.bus, {0, 0, 0});
    EXPECT_FALSE(c.sign->shown());
}

TEST(Wait_For_Traffic_Cross, EmptyListsStillShowTheSignAndCloseTheCrossing) {
    Crossing c(false, false);
    moveTo(c.e, c.bus, {0, 0, 0});
    EXPECT_TRUE(c.sign->shown());
    EXPECT_EQ(c.close->currentState(), "BerrierClose");
    // The car exists but is not in the list, so it stays put. Empty lists are passed over without
    // ending the call, and the collider is still switched off.
    EXPECT_FALSE(c.car->walking());
    EXPECT_FALSE(c.cross->get<BoxCollider>()->enabled());
}

TEST(Wait_For_Traffic_Cross, MissingSignIsAnErrorAndTheRestIsSkipped) {
    Crossing c(true, true, false);
    Log::clear();
    moveTo(c.e, c.bus, {0, 0, 0});
    EXPECT_TRUE(Log::has(LogLevel::Error, "Missing reference: Wait_For_Traffic_Cross.WaitPng"));
    // The sign is needed before the cars are started and the collider is switched off, so its
    // absence leaves both undone and the trigger is not used up.
    EXPECT_FALSE(c.car->walking());
    EXPECT_TRUE(c.cross->get<BoxCollider>()->enabled());
}
