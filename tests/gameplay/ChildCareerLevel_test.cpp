// A child career level of the older career scenes played frame by frame: two
// school stops (the gauge, the parking pose, the children walking aboard),
// then the drop point that completes the level, pays it and mutes the sound.

#include <gtest/gtest.h>

#include "CareerTestWorld.h"
#include "gameplay/Drop_Point.h"
#include "gameplay/Global_Game_Objects.h"
#include "gameplay/Pick_Children.h"
#include "gameplay/Pick_Children2.h"
#include "gameplay/Player_Bus_Script.h"
#include "packages/pathfollow.h"
#include "engine/render.h"
#include "packages/vehicle.h"

using namespace eng;
using namespace careertest;

namespace {
// Seeds the stored "Level", which counts from 0, so the pay expected at the end uses kLevel + 1 =
// 3. The scene builds three level slots, 0 to 2, so 2 is the highest value that still has a slot
// and a start pose.
constexpr int kLevel = 2;

// The constructor seeds the store and builds the whole level, the stops are chained through their
// Drop_Point links, and the helpers at the end step the engine frame by frame. The node pointers
// refer to objects made by `e`, so nothing here frees them.
struct ChildScene {
    Engine e;
    game::Global_Game_Objects* ggo = nullptr;
    Node *bus = nullptr, *hud = nullptr, *buttons = nullptr, *mainCam = nullptr, *cam2 = nullptr, *complete = nullptr,
         *busUi = nullptr, *zoom = nullptr;
    std::vector<Node*> lamps;
    Animator* door = nullptr;
    Node* stop1 = nullptr;
    Node* stop2 = nullptr;
    Node* dropZone = nullptr;
    UiImage* gauge1 = nullptr;
    UiImage* gauge2 = nullptr;
    Node* parkPose1 = nullptr;
    Node* parkPose2 = nullptr;
    std::vector<Node*> kids1, kids2, leaving;
    UiText* coinsText = nullptr;

    // Builds a child and its two-point path. The mover starts disabled, so the child stands still
    // until something enables it: its stop for a boarding child, the constructor for one that gets
    // off. The two waypoints are placed under the path node before the PathContainer is added to
    // it.
    Node* child(Engine& en, const std::string& name, Vec3 from, Vec3 to, bool shown) {
        Node* c = en.createNode(name);
        c->setPosition(from);
        c->add<Animator>();
        Node* path = en.createNode(name + "Path");
        en.createNode("a", path)->setPosition(from);
        en.createNode("b", path)->setPosition(to);
        c->add<PathMover>([&](PathMover& m) {
            m.path = path->add<PathContainer>();
            m.speed = 3;
            m.setEnabled(false);
        });
        if (!shown) c->hide();
        return c;
    }

    // A school stop of type Stop at z, revealing `next` once its children are aboard.
    template <class Stop>
    Stop* stop(Engine& en, const std::string& name, float z, Node*& trig, UiImage*& gauge, Node*& pose, std::vector<Node*>& kids,
               Node* fade, Node* coins, Node* getCoins, Node* next) {
        // The trigger, gauge, pose and children go back to the caller through the reference
        // parameters, because the test inspects them long after the scene is built.
        trig = makeTrigger(en, name, {0, 0, z}, {8, 4, 2});
        trig->add<MeshRenderer>();
        Node* marker = en.createNode(name + "Parking");
        Node* gaugeNode = en.createNode(name + "Gauge");
        gaugeNode->hide();
        gauge = gaugeNode->add<UiImage>();
        gauge->fillAmount = 0.5f;  // the stop resets it
        // The pose hangs under the trigger, 3 to the side and turned by 10 degrees. The bus drives
        // straight along x = 0 and would not reach it by itself, so finding the bus there later
        // proves that the stop moved it.
        pose = en.createNode(name + "Pose", trig);
        pose->setPosition({3, 0, z + 2});
        pose->setRotation(Quat::euler({0, 10, 0}));
        // Child 0 walks 4 across and 2 along, about 4.5 units; child 1 walks 7 and 2, about 7.3.
        // At equal speed the last one created arrives last, which the path-end hook below relies
        // on. The list must be filled before the stop is added, since the set-up callback copies
        // it into Childs.
        for (int i = 0; i < 2; ++i) kids.push_back(child(en, name + "Kid" + std::to_string(i), {8.0f + 3 * i, 0, z}, {4, 0, z + 2}, true));
        Stop* s = trig->add<Stop>([&](Stop& p) {
            p.Bus_door_anim = door;
            for (Node* k : kids) p.Childs.emplace_back(k);
            p.MainCam = mainCam;
            p.Bus_Cam2 = cam2;
            p.Player_Bus = bus;
            p.Fade = fade;
            p.coinsText = coins;
            p.get_Coins = getCoins;
            p.Drop_Point = next;
            p.parking = marker;
            p.ZoomIn = zoom;
            p.ParkingImage = gauge;
            p.Bus_Parking_Pos = pose;
        });
        // Hooked to the last child alone, so the boarding ends and pays once per stop instead of
        // once per child. This has to follow the creation of the stop, because the bindings refer
        // to that component.
        kids.back()->get<PathMover>()->onPathEnd = {Binding{Ref<Component>(s), "Child_Picked", {}},
                                                     Binding{Ref<Component>(s), "GetcOins", {}}};
        return s;
    }

    ChildScene() {
        // Written before the scene opens, so its scripts find these values from their first read.
        // The two balances start at different amounts, 5 and 100, so a payment into the wrong one
        // would show.
        auto& st = e.store();
        st.writeInt("Mode", 3);
        st.writeInt("Level", kLevel);
        st.writeInt("Vehicle", 0);
        st.writeInt("TotalCoins", 100);
        st.writeInt("coins", 5);
        e.openScene("Career School", [&](Engine& en) {
            makeAds(en);
            makeNarrator(en);
            mainCam = en.createNode("MainCam");
            mainCam->add<Camera>();
            hud = en.createNode("HUD");
            buttons = en.createNode("Buttons");
            busUi = en.createNode("BusUI");
            zoom = en.createNode("ZoomIn");
            zoom->hide();
            Node* fade = en.createNode("Fade");
            fade->hide();
            Node* coins = en.createNode("CoinsText");
            coins->hide();
            Node* getCoins = en.createNode("GetCoins");
            getCoins->hide();
            complete = en.createNode("CompletePanel");
            complete->hide();
            coinsText = en.createNode("coins", complete)->add<UiText>();

            bus = makeBus(en, {0, 0, -20});
            bus->add<VehicleController>();
            door = en.createNode("door", bus)->add<Animator>([](Animator& a) {
                a.states = {animState("BusDoorOpen"), animState("BusDoorClose")};
            });
            cam2 = en.createNode("Cam2", bus);
            cam2->hide();
            for (int i = 0; i < 4; ++i) {
                lamps.push_back(en.createNode("lamp" + std::to_string(i), bus));
                lamps.back()->hide();
            }
            bus->add<game::Player_Bus_Script>([&](game::Player_Bus_Script& p) {
                p.LeftIndicatorLights = {Ref<Node>(lamps[0]), Ref<Node>(lamps[1])};
                p.RightIndicatorLights = {Ref<Node>(lamps[2]), Ref<Node>(lamps[3])};
            });

            dropZone = makeTrigger(en, "DropZone", {0, 0, 120}, {8, 4, 2});
            dropZone->add<MeshRenderer>();
            dropZone->hide();
            Node* dropParking = en.createNode("DropParking");
            // Both walk 8 across and 2 or 3 along, about 8.2 and 8.5 units, so the second one
            // finishes last. That is why Level_Complete hangs on the end of its path.
            for (int i = 0; i < 2; ++i) {
                Node* k = child(en, "Leaver" + std::to_string(i), {2, 0, 120}, {10, 0, 122.0f + i}, false);
                k->get<PathMover>()->setEnabled(true);  // walks off once shown
                leaving.push_back(k);
            }
            auto* drop = dropZone->add<game::Drop_Point>([&](game::Drop_Point& d) {
                d.Bus_Door = door;
                for (Node* k : leaving) d.Drop_Childs.emplace_back(k);
                d.MainCam = mainCam;
                d.Bus_Cam2 = cam2;
                d.Player_Bus = bus;
                d.Fade = fade;
                d.Complete_Penal = complete;
                d.BUS_UI = busUi;
                d.coinsText = coins;
                d.get_Coins = getCoins;
                d.DropParking = dropParking;
                d.ZoomIn = zoom;
                d.total_Coins_Text = coinsText;
            });
            leaving.back()->get<PathMover>()->onPathEnd = {Binding{Ref<Component>(drop), "Level_Complete", {}}};

            // Stop 2 (hidden) is revealed by stop 1; the drop zone by stop 2.
            stop<game::Pick_Children2>(en, "Stop2", 70, stop2, gauge2, parkPose2, kids2, fade, coins, getCoins, dropZone);
            // The chain is built from its end backwards. `next` is passed by value, so stop2 must
            // already be set here; creating Stop1 first would hand it a null pointer and the level
            // would end there.
            stop<game::Pick_Children>(en, "Stop1", 20, stop1, gauge1, parkPose1, kids1, fade, coins, getCoins, stop2);
            stop2->hide();

            std::vector<Ref<Node>> levels, starts, cuts;
            for (int i = 0; i < 3; ++i) {
                levels.emplace_back(en.createNode("Level" + std::to_string(i)));
                levels.back()->hide();
                Node* s = en.createNode("Start" + std::to_string(i));
                // Every start pose equals the place where the bus was created, so the length of
                // the drive does not depend on which slot is used.
                s->setPosition({0, 0, -20});
                starts.emplace_back(s);
                cuts.emplace_back(en.createNode("Cut" + std::to_string(i)));
                cuts.back()->hide();
            }
            Node* panelTexts = en.createNode("Rewards", complete);
            ggo = en.createNode("GameController")->add<game::Global_Game_Objects>([&](game::Global_Game_Objects& g) {
                g.AllEnvironemnt = en.createNode("Environment");
                g.Levels = levels;
                g.StartPosition = starts;
                g.CutscenesObjects = cuts;
                g.HUD = hud;
                g.All_Controller_Btn = buttons;
                g.CompletePenal = complete;
                g.LevelRewardText = en.createNode("lr", panelTexts)->add<UiText>();
                g.BonusRewardText = en.createNode("br", panelTexts)->add<UiText>();
                g.TotalRewardText = en.createNode("tr", panelTexts)->add<UiText>();
                g.CrashChanceText = en.createNode("crash")->add<UiText>();
                g.SchoolBusMat = en.assets().material("SchoolBus");
            });
        });
    }

    // A kinematic body is how these helpers recognise that a stop or the drop point is holding the
    // bus.
    bool frozen() const { return bus->get<RigidBody>()->isKinematic(); }
    bool canDrive() const { return buttons->activeInTree() && !frozen(); }
    bool lampsOn() const {
        for (Node* l : lamps)
            if (!l->shown()) return false;
        return true;
    }
    // Drives towards `to` until held; the seconds it took, or -1.
    double driveUntilHeld(Vec3 to, double limit = 30) {
        // Moves the bus 10 units per second, and only while it may be driven; frames still run
        // when the buttons are hidden, so a missing hand-back ends in -1 after the limit. A bus
        // already held on entry gives 0, so the callers' check for more than 0 rejects that case
        // as well.
        double t = 0;
        while (!frozen()) {
            if (t > limit) return -1;
            if (canDrive()) bus->setPosition(Vec3::moveTowards(bus->position(), to, 10 * static_cast<float>(kFrame)));
            frames(e, 1);
            t += kFrame;
        }
        return t;
    }
    double waitFor(const std::function<bool()>& cond, double limit = 30) {
        // The condition is tested before the first frame, so something already true gives 0 and a
        // timeout gives -1. Asserting a result above 0 therefore also demands that the condition
        // was still false at the call.
        double t = 0;
        while (!cond()) {
            if (t > limit) return -1;
            frames(e, 1);
            t += kFrame;
        }
        return t;
    }
};
}  // namespace

TEST(ChildCareerLevel, TwoStopsAndTheDropPayTheLevelAndMuteTheSound) {
    ChildScene s;
    Log::clear();
    frames(s.e, 1);
    EXPECT_EQ(s.gauge1->fillAmount, 0.0f);
    EXPECT_FALSE(s.buttons->shown());  // the intro's hand-over shows them
    // Shown by hand because canDrive() needs the buttons active; otherwise the bus would stay put
    // and driveUntilHeld() would time out.
    s.buttons->show();

    // Stop 1: held while the gauge fills for 100 frames, lights off until then.
    ASSERT_GT(s.driveUntilHeld({0, 0, 100}), 0);
    EXPECT_FALSE(s.hud->shown());
    EXPECT_FALSE(s.stop1->get<BoxCollider>()->enabled());
    EXPECT_TRUE(s.stop1->get<MeshRenderer>()->enabled());  // a child stop keeps its marker drawn
    EXPECT_TRUE(s.gauge1->node().shown());
    EXPECT_NEAR(s.gauge1->fillAmount, 0.01f, 1e-6);
    // Starts at 1 because the frame in which the bus was held has already made the first step, the
    // 0.01 checked above. Frame 100 fills the gauge and frame 101 hides it.
    int gaugeFrames = 1;
    while (s.gauge1->node().shown() && gaugeFrames < 200) {
        EXPECT_TRUE(s.frozen());
        EXPECT_FALSE(s.lampsOn());
        frames(s.e, 1);
        ++gaugeFrames;
    }
    EXPECT_EQ(gaugeFrames, 101);  // 100 steps of 0.01, then full
    EXPECT_EQ(s.gauge1->fillAmount, 1.0f);
    EXPECT_TRUE(s.lampsOn());
    EXPECT_EQ(s.bus->position(), s.parkPose1->position());
    EXPECT_EQ(s.parkPose1->parent(), nullptr);  // detached before the bus is put there
    EXPECT_FALSE(s.buttons->shown());
    // The main view is switched off through its Camera component while the second one is switched
    // through its node, so the two are checked differently.
    EXPECT_FALSE(s.mainCam->get<Camera>()->enabled());
    EXPECT_TRUE(s.cam2->shown());
    EXPECT_EQ(s.door->currentState(), "BusDoorOpen");
    // The door opens before anyone moves: in the frame that parks the bus the first child's mover
    // is still disabled.
    EXPECT_FALSE(s.kids1[0]->get<PathMover>()->enabled());
    s.waitFor([&] { return s.kids1[0]->get<PathMover>()->walking(); }, 3);
    EXPECT_TRUE(s.kids1[1]->get<Animator>()->flag("Walk"));

    // The last child's arrival ends the boarding and pays 30 "coins".
    ASSERT_GT(s.waitFor([&] { return s.door->currentState() == "BusDoorClose"; }), 0);
    EXPECT_EQ(s.e.store().readInt("coins"), 5 + 30);
    EXPECT_TRUE(s.stop2->shown());
    EXPECT_FALSE(s.kids1[0]->shown());
    // The door closing does not free the bus at once; more than 0.9 s must pass before the buttons
    // are back and the body is no longer kinematic.
    ASSERT_GT(s.waitFor([&] { return s.canDrive(); }), 0.9);
    EXPECT_FALSE(s.lampsOn());
    EXPECT_TRUE(s.hud->shown());
    EXPECT_TRUE(s.mainCam->get<Camera>()->enabled());

    // Stop 2, the plainer one: no lights, buttons left alone, "Here" at each gauge step.
    ASSERT_GT(s.driveUntilHeld({0, 0, 100}), 0);
    ASSERT_GT(s.waitFor([&] { return !s.gauge2->node().shown(); }), 1.9);
    // The log was last cleared at the start of the test, so this count covers both stops. With the
    // wait above, 100 steps in over 1.9 s means at least 0.019 s a step.
    EXPECT_EQ(Log::count("Here"), 100);
    EXPECT_FALSE(s.lampsOn());
    EXPECT_TRUE(s.buttons->shown());
    ASSERT_GT(s.waitFor([&] { return s.canDrive(); }), 0);
    EXPECT_EQ(s.e.store().readInt("coins"), 5 + 30 + 30);
    EXPECT_TRUE(s.dropZone->shown());

    // The drop: door open and lights on, the children get off 3 s later and the walk completes the level.
    const int before = s.e.store().readInt("TotalCoins");
    ASSERT_GT(s.driveUntilHeld({0, 0, 200}), 0);
    // Unlike at stop 1, the lamps are already lit in the frame that holds the bus, with no gauge
    // to wait for.
    EXPECT_TRUE(s.lampsOn());
    EXPECT_FALSE(s.buttons->shown());
    double out = s.waitFor([&] { return s.leaving[0]->shown(); });
    EXPECT_NEAR(out, 3.0, 2 * kFrame);
    EXPECT_TRUE(s.leaving[0]->get<Animator>()->flag("Walk"));
    // The muted listener serves as the sign that Level_Complete has run, so the checks that follow
    // look at the state right after it.
    ASSERT_GT(s.waitFor([&] { return s.e.listener().volume == 0; }), 0);
    EXPECT_EQ(s.e.store().readInt("coins"), 5 + 30 + 30 + 30);
    EXPECT_EQ(s.coinsText->text(), "95");
    // With level index 2 this is 100 + 550 * 3 + 833 = 2583. The text checked above shows the
    // "coins" balance, 5 + 3 * 30 = 95, and not this total.
    EXPECT_EQ(s.e.store().readInt("TotalCoins"), before + 550 * (kLevel + 1) + 833);
    EXPECT_EQ(before, 100);
    EXPECT_FALSE(s.lampsOn());
    EXPECT_EQ(s.door->currentState(), "BusDoorClose");
    // Measured from the moment the sound went off: pay and mute come first, and the panel follows
    // 3 s later, give or take two frames.
    double panel = s.waitFor([&] { return s.complete->shown(); });
    EXPECT_NEAR(panel, 3.0, 2 * kFrame);
    EXPECT_FALSE(s.busUi->shown());
    EXPECT_FALSE(s.leaving[0]->shown());
    EXPECT_TRUE(Log::has("ShowBanner2: TopRight"));
    EXPECT_TRUE(Log::has("ShowBanner: BottomRight"));
    // The bus is never given back, the unlock counter is untouched, and the sound stays off.
    frames(s.e, 200);
    EXPECT_TRUE(s.frozen());
    EXPECT_EQ(s.e.listener().volume, 0.0f);
    EXPECT_EQ(s.e.store().readInt("CareerUnlock"), 0);
    EXPECT_EQ(faults(), "");
}
