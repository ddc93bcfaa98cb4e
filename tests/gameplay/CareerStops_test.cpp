/*
 * Drives a bus into passenger stops and checks boarding, leaving, payment and level unlocking.
 * SoldierStops builds a pick-up at the origin and a drop at z = 40 with one soldier each; moveTo
 * brings the bus there, and the tests then call methods such as GetcOins or Soldiers_Droped
 * themselves instead of waiting for a soldier to finish walking. The store holds coins, mode and
 * unlock state, and the timed parts are stepped through at 0.02 s per frame. The children's stop
 * has a scene of its own but borrows the soldier builder.
 */
#include <gtest/gtest.h>

#include <limits>

#include "CareerTestWorld.h"
#include "gameplay/Bus_Colliders.h"
#include "gameplay/Drop_Soldiers.h"
#include "gameplay/Game_Manager.h"
#include "gameplay/Global_Game_Objects.h"
#include "gameplay/Player_Bus_Script.h"
#include "gameplay/Pick_Children.h"
#include "gameplay/Pick_Soldiers.h"
#include "packages/pathfollow.h"
#include "engine/render.h"

using namespace eng;
using namespace careertest;

namespace {
// A bus with its career holder, a soldier stop and a soldier drop, one soldier each.
struct SoldierStops {
    Engine e;
    Node *bus = nullptr, *other = nullptr, *cam = nullptr, *dropMarker = nullptr, *complete = nullptr;
    Animator* busSide = nullptr;
    game::Pick_Soldiers* pick = nullptr;
    game::Drop_Soldiers* drop = nullptr;
    game::Game_Manager* gm = nullptr;

    // Builds a walker with a collider, an animator and a two-point path one unit long. It is
    // static so that the children's test can use it without creating a SoldierStops.
    static Node* soldier(Engine& en, const std::string& name) {
        Node* s = en.createNode(name);
        s->add<CapsuleCollider>();
        s->add<Animator>();
        Node* path = en.createNode(name + "Path");
        en.createNode("a", path);
        en.createNode("b", path)->setPosition({0, 0, 1});
        s->add<PathMover>([&](PathMover& m) {
            m.path = path->add<PathContainer>();
            // Starts switched off, so the walker stays put until a stop turns the mover on.
            m.setEnabled(false);
        });
        return s;
    }

    // Passing false leaves out the Game_Manager, and gm then stays null.
    explicit SoldierStops(bool withManager = true) {
        e.openScene("soldiers", [&](Engine& en) {
            makeAds(en);
            makeNarrator(en);
            cam = en.createNode("MainCam");
            cam->add<Camera>();
            bus = makeBus(en);
            bus->add<Animator>();
            Node* c2 = en.createNode("Cam2", bus);
            c2->add<Camera>();
            Node* path = en.createNode("BusPath");
            bus->add<game::Bus_Colliders>([&](game::Bus_Colliders& b) {
                b.BusPath = path;
                b.BusPathPosition = bus;
                b.Cam2 = c2;
            });
            // Parked 30 units to the side, clear of both triggers, until a test moves it.
            other = makeBus(en, {30, 0, -50}, "Untagged");
            // A second animator besides the one on the bus itself; the repeat visit has to set its
            // flag on both.
            busSide = en.createNode("busSide")->add<Animator>();
            Node* s1 = soldier(en, "boarder");
            Node* pickNode = makeTrigger(en, "pick", {0, 0, 0});
            pickNode->add<MeshRenderer>();
            pick = pickNode->add<game::Pick_Soldiers>([&](game::Pick_Soldiers& p) {
                p.Bus_anim = busSide;
                p.Soldiers = {Ref<Node>(s1)};
                p.MainCam = cam;
                p.Fade = en.createNode("fade");
                p.coinsText = en.createNode("coinsText");
                p.get_Coins = en.createNode("getCoins");
                p.Drop_Point = en.createNode("dropTarget");
            });
            Node* s2 = soldier(en, "leaver");
            // The leaving soldier is out of sight while still on the bus.
            s2->hide();
            Node* dropNode = makeTrigger(en, "drop", {0, 0, 40});
            dropNode->add<MeshRenderer>();
            dropMarker = en.createNode("dropMarker");
            complete = en.createNode("complete");
            complete->hide();
            drop = dropNode->add<game::Drop_Soldiers>([&](game::Drop_Soldiers& d) {
                d.Soldiers = {Ref<Node>(s2)};
                d.MainCam = cam;
                d.DestroyCam = en.createNode("destroyCam");
                d.Fade = en.createNode("fade2");
                d.coinsText = en.createNode("coinsText2");
                d.get_Coins = en.createNode("getCoins2");
                d.Drop_Point = dropMarker;
                d.CompletePenal = complete;
            });
            if (withManager) gm = en.createNode("gm")->add<game::Game_Manager>();
        });
        frames(e, 1);
    }
};
}  // namespace

TEST(Pick_Soldiers, OnlyThePlayersBusStopsThere) {
    SoldierStops w;
    moveTo(w.e, w.other, {0, 0, 0});
    EXPECT_TRUE(w.pick->get<BoxCollider>()->enabled());
    // A stop holds a bus by making its body kinematic, so this one must still be free to move.
    EXPECT_FALSE(w.other->get<RigidBody>()->isKinematic());
    moveTo(w.e, w.bus, {0, 0, 0});
    // The trigger is switched off on arrival, so the same visit cannot start the stop twice.
    EXPECT_FALSE(w.pick->get<BoxCollider>()->enabled());
    EXPECT_TRUE(w.bus->get<RigidBody>()->isKinematic());
}

TEST(Pick_Soldiers, RepeatedArrivalAfterTheCoinsSetsPick2OnBothAnimators) {
    SoldierStops w;
    moveTo(w.e, w.bus, {0, 0, 0});
    // A first visit leaves the flag unset; only a return after payment sets it.
    EXPECT_FALSE(w.busSide->flag("Pick2"));
    EXPECT_FALSE(w.bus->get<Animator>()->flag("Pick2"));
    w.pick->GetcOins();
    // 160 frames of 0.02 s are 3.2 s.
    frames(w.e, 160);  // the coin display is over: the stop counts as paid
    EXPECT_EQ(w.pick->Bus_Iteration, 1);
    // The scene switches the stop on again and the bus comes back.
    moveTo(w.e, w.bus, {0, 0, -50});
    // The first arrival switched this collider off. The bus was moved away beforehand so that
    // coming back counts as a new entry.
    w.pick->get<BoxCollider>()->setEnabled(true);
    moveTo(w.e, w.bus, {0, 0, 0});
    EXPECT_TRUE(w.busSide->flag("Pick2"));
    EXPECT_TRUE(w.bus->get<Animator>()->flag("Pick2"));
}

TEST(Pick_Soldiers, GetcOinsPaysEachTimeItIsCalledUpToTheLimit) {
    SoldierStops w;
    w.e.store().writeInt("TotalCoins", 2);
    w.pick->GetcOins();
    w.pick->GetcOins();
    // Each call pays 499, so 2 + 998 = 1000; the drop's call below uses the same amount and makes
    // it 1499.
    EXPECT_EQ(w.e.store().readInt("TotalCoins"), 2 + 2 * 499);
    w.drop->GetcOins();
    EXPECT_EQ(w.e.store().readInt("TotalCoins"), 2 + 3 * 499);
    const int max = std::numeric_limits<std::int32_t>::max();
    // Leaves room for only 100 more coins, so paying 499 would go 399 past the largest 32-bit
    // value.
    w.e.store().writeInt("TotalCoins", max - 100);
    w.drop->GetcOins();
    EXPECT_EQ(w.e.store().readInt("TotalCoins"), max);  // held at the limit, not wrapped
}

TEST(Drop_Soldiers, CareerUnlockRisesOnlyInCareerMode) {
    struct Case {
        int mode, unlockBefore, unlockAfter;
    };
    // With Level at 4, an unlock of 4 rises to 5 in mode 3, while a 6 that is already ahead is not
    // lowered. Modes 2 and 0 leave the value alone.
    for (Case c : {Case{3, 4, 5}, Case{3, 6, 6}, Case{2, 4, 4}, Case{0, 4, 4}}) {
        SCOPED_TRACE(c.mode);
        SoldierStops w;
        auto& st = w.e.store();
        // Written after the scene has opened, so the drop must pick these values up when it runs
        // and not at start-up.
        st.writeInt("Mode", c.mode);
        st.writeInt("Level", 4);
        st.writeInt("CareerUnlock", c.unlockBefore);
        moveTo(w.e, w.bus, {0, 0, 40});
        w.drop->Soldiers_Droped();
        frames(w.e, 1);
        // 550 * 5 = 2750 coins, already stored one frame after the soldiers are off.
        EXPECT_EQ(st.readInt("TotalCoins"), 550 * 5);  // paid in every mode
        EXPECT_FALSE(w.dropMarker->shown());
        // Three more seconds bring the unlock and the closing panel, which come later than the
        // payment.
        frames(w.e, 150);
        EXPECT_EQ(st.readInt("CareerUnlock"), c.unlockAfter);
        EXPECT_TRUE(w.complete->shown());
    }
}

TEST(Drop_Soldiers, WithoutALevelControllerTheDropStillEnds) {
    SoldierStops w(false);
    Log::clear();
    moveTo(w.e, w.bus, {0, 0, 40});
    w.drop->Soldiers_Droped();
    frames(w.e, 160);
    EXPECT_TRUE(Log::has(LogLevel::Error, "Missing reference: Game_Manager instance"));
    // Without the manager nothing is paid, yet the closing panel must still appear so that the
    // player is not left stuck.
    EXPECT_EQ(w.e.store().readInt("TotalCoins"), 0);
    EXPECT_TRUE(w.complete->shown());
}

TEST(Pick_Children, WithIsDropTheChildrenAppearAndStayFrozenAfterBoarding) {
    Engine e;
    Node *bus = nullptr, *kid = nullptr;
    game::Pick_Children* stop = nullptr;
    e.openScene("school", [&](Engine& en) {
        makeAds(en);
        en.createNode("ggo")->add<game::Global_Game_Objects>([&](game::Global_Game_Objects& g) {
            g.All_Controller_Btn = en.createNode("buttons");
        });
        bus = makeBus(en);
        en.createNode("lights")->add<game::Player_Bus_Script>();
        kid = SoldierStops::soldier(en, "kid");
        // Hidden at first, so the check after the door opens shows that IsDrop made the child
        // appear.
        kid->hide();
        Node* gauge = en.createNode("gauge");
        stop = makeTrigger(en, "stop", {0, 0, 0})->add<game::Pick_Children>([&](game::Pick_Children& p) {
            p.Bus_door_anim = en.createNode("door")->add<Animator>();
            p.Childs = {Ref<Node>(kid)};
            p.MainCam = en.createNode("cam");
            p.MainCam->add<Camera>();
            p.Bus_Cam2 = en.createNode("cam2");
            p.Player_Bus = bus;
            p.Fade = en.createNode("fade");
            p.Drop_Point = en.createNode("next");
            p.parking = en.createNode("parking");
            p.ZoomIn = en.createNode("zoom");
            p.ParkingImage = gauge->add<UiImage>();
            p.Bus_Parking_Pos = en.createNode("pose");
            p.IsDrop = true;
        });
    });
    frames(e, 1);
    moveTo(e, bus, {0, 0, 0});
    // 100 frames are 2 s for the gauge; the 101st of the second part goes one frame past the 2 s
    // wait, so the check does not fall on its edge.
    frames(e, 100 + 101);  // the gauge, then 2 s with the door open
    EXPECT_TRUE(kid->shown());
    EXPECT_TRUE(kid->get<PathMover>()->enabled());
    // Called directly, in place of the child reaching the end of its path.
    stop->Child_Picked();
    EXPECT_TRUE(kid->shown());
    // The child stays visible but its mover and animator are off, so it neither walks nor plays
    // on.
    EXPECT_FALSE(kid->get<PathMover>()->enabled());
    EXPECT_FALSE(kid->get<Animator>()->enabled());
    // 51 frames are just over one second, after which the bus body is no longer kinematic and can
    // drive on.
    frames(e, 51);
    EXPECT_FALSE(bus->get<RigidBody>()->isKinematic());
}
